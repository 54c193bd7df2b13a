#include "EditingPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TEditingPage::TEditingPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tbsImgProcess"));
    imgProcess = new QLabel(this);
    imgProcess->setObjectName(QStringLiteral("imgProcess"));
    btnAvanc3 = new QPushButton(QStringLiteral("Avançar"), this);
    btnAvanc3->setObjectName(QStringLiteral("btnAvanc3"));
    btnAvanc3->setEnabled(false);
    auto* page = new QVBoxLayout(this);
    page->addWidget(imgProcess, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnAvanc3);
    page->addLayout(bottom);
}

void TEditingPage::ClearPicture() { imgProcess->clear(); }
