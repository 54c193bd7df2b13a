#include "CapturedFramesPage.h"

#include "FrameInformation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* Value(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

TCapturedFramesPage::TCapturedFramesPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tbsCapturedFrames"));
    lblImgActual = Value(this, "lblImgActual");
    lblImgActual->setText(FrameCounterText(0, 0));
    imgActual = Value(this, "imgActual");
    imgActual->setFixedSize(640, 480);
    imgActual->setFrameShape(QFrame::Box);
    lblInfoId = Value(this, "lblInfoId");
    lblInfoArea = Value(this, "lblInfoArea");
    lblInfoDimension = Value(this, "lblInfoDimension");
    lblInfoPach = Value(this, "lblInfoPach");
    lblInfoFix = Value(this, "lblInfoFix");
    btnAvanc2 = new QPushButton(QStringLiteral("Avançar"), this);
    btnAvanc2->setObjectName(QStringLiteral("btnAvanc2"));
    btnAvanc2->setEnabled(false);
    btnSaveImg = new QPushButton(QStringLiteral("salvar img"), this);
    btnSaveImg->setObjectName(QStringLiteral("btnSaveImg"));
    btnSaveImg->setVisible(false);
    spbLoadImg = new QToolButton(this);
    spbLoadImg->setObjectName(QStringLiteral("spbLoadImg"));
    spbLoadImg->setText(QStringLiteral("..."));
    spbLoadImg->setVisible(false);

    auto* info = new QHBoxLayout;
    const std::pair<const char*, QLabel*> fields[] = {
        {"ID:", lblInfoId},
        {"Área sel. (mm²):", lblInfoArea},
        {"Dimensão sel. (l x h - mm):", lblInfoDimension},
        {"Paquimetria (µm):", lblInfoPach},
        {"Fix:", lblInfoFix},
    };
    for (const auto& [caption, value] : fields) {
        info->addWidget(new QLabel(QString::fromUtf8(caption), this));
        info->addWidget(value);
        info->addSpacing(12);
    }
    info->addStretch();
    auto* page = new QVBoxLayout(this);
    page->addWidget(lblImgActual);
    page->addWidget(imgActual);
    page->addLayout(info);
    page->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnSaveImg);
    bottom->addWidget(spbLoadImg);
    bottom->addStretch();
    bottom->addWidget(btnAvanc2);
    page->addLayout(bottom);
}

void TCapturedFramesPage::ShowFrame(const QImage& frame, const QString& counter, const TFrameInformation& info)
{
    lblImgActual->setText(counter);
    if (frame.isNull())
        imgActual->clear();
    else
        imgActual->setPixmap(QPixmap::fromImage(frame));
    lblInfoId->setText(info.Id);
    lblInfoArea->setText(info.Area);
    lblInfoDimension->setText(info.Dimension);
    lblInfoPach->setText(info.Pachymetry);
    lblInfoFix->setText(info.Fixation);
}
