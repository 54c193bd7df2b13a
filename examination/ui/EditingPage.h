// The page "Edição": the analysed frames and their correction. The cell editing work fills it; for now it
// holds its picture and its "Avançar" button.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class TEditingPage : public QWidget {
    Q_OBJECT
public:
    explicit TEditingPage(QWidget* parent = nullptr);

    // Empties the enlarged picture; it is filled again when a frame is picked from the list.
    void ClearPicture();

    QLabel* imgProcess;
    QPushButton* btnAvanc3;
};
