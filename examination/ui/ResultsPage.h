// The page "Resultados": diagnosis and observations with their remaining-character counters, and the
// commands that save, print and start the other eye. The results work adds the figures and charts.
#pragma once

#include "ExamResults.h"

#include <QDate>
#include <QImage>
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

    // "Gerar relatório": shows the examination's results, computed over the frames in use, with the two
    // cut-outs of the frame chosen for the report and the patient's date of birth (invalid when the header
    // holds none); filled by the results page.
    void ShowResults(const TExamResults& results, const QImage& cropImage, const QImage& processedImage,
                     const QDate& birthDate);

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
