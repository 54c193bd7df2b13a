// The page "Resultados": diagnosis and observations with their remaining-character counters, and the
// commands that save, print and start the other eye. The results work adds the figures and charts.
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QToolButton;

class TResultsPage : public QWidget {
    Q_OBJECT
public:
    // Characters each of the two texts may hold.
    static constexpr int kTextLimit = 245;

    explicit TResultsPage(QWidget* parent = nullptr);

    // Cuts the memo's text to the limit (keeping the cursor) and shows how many characters remain.
    static void LimitText(QPlainTextEdit* memo, QLabel* counter);

    QPlainTextEdit* memDiag;
    QPlainTextEdit* memOBS;
    QLabel* lblDiagLength;
    QLabel* lblOBSLength;
    QToolButton* spb_Save_Exame;
    QToolButton* spbPrintPreview;
    QToolButton* spbOutroOlho;
};
