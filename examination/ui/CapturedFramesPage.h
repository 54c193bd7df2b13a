// The page "Imagens capturadas": the walk through the captured frames (buttons, small views, keys, go-to
// field), the region selection and pachymetry drag over the current frame, the detection sensitivity, the
// analysis on release, the counter and the information line. Mouse and keys go to the selection and
// navigation logic; the analysis steps are those of TExamAnalysis.
#pragma once

#include "FrameNavigation.h"
#include "RegionSelection.h"
#include "Sensitivity.h"

#include <QImage>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TExamAnalysis;
class TExamSession;
class TFrameView;
struct TFrameInformation;
struct TSelectionOutcome;

class TFrameScorer;

class TCapturedFramesPage : public QWidget {
    Q_OBJECT
public:
    explicit TCapturedFramesPage(QWidget* parent = nullptr);

    // The session whose frames the page shows and the analysis it runs; both outlive the page.
    void Attach(TExamSession& session, TExamAnalysis& analysis);
    // The focus figures of the frames, which the page shows and ranks by; it outlives the page.
    void AttachScorer(TFrameScorer& scorer);
    // "Analisar as melhores": the bestFrames sharpest frames not analysed yet are analysed over a region of
    // the predefined size centred where their cells are clearest (and so put in use); the sharpest is shown.
    // Returns the frames analysed.
    int AnalyseSharpest(int bestFrames);

    // The page becomes visible: the first frame is current and shown with its analysis, if any.
    void Enter();
    // The frames were discarded: no current frame, empty views.
    void Reset();
    // The frame just added by hand becomes current.
    void ShowLastFrame();
    // The current frame, or -1.
    int CurrentFrame() const { return FNavigation.CurrentFrame(); }
    // The page's keys: arrows left, right, up and down as "Imagem Anterior", "Próxima Imagem", "Última
    // Imagem" and "Primeira Imagem". False for any other key.
    bool KeyDown(int key);

    const TRegionSelection& Selection() const { return FSelection; }
    const TFrameNavigation& Navigation() const { return FNavigation; }

    // Handlers of the design.
    void imgActualMouseDown(Qt::MouseButton button, QPoint position);
    void imgActualMouseMove(QPoint position, Qt::MouseButtons buttons);
    void imgActualMouseUp(Qt::MouseButton button, QPoint position);
    void imgPreviousClick();
    void imgNextClick();
    void spbGoToFirstFrameClick();
    void spbPreviousClick();
    void spbNextClick();
    void spbGoToLastFrameClick();
    void edtGoToImg2Change(const QString& text);
    void spbHighSensibilityClick();
    void spbNormalSensibilityClick();
    void spbLowSensibilityClick();
    void btnPredefinedYesClick();
    void btnPredefinedNoClick();
    void chkTracedBordersClick(bool checked);

    TFrameView* imgActual;
    TFrameView* imgPrevious;
    TFrameView* imgNext;
    QLabel* lblImgActual;
    QLabel* lblInfoId;
    QLabel* lblInfoArea;
    QLabel* lblInfoDimension;
    QLabel* lblInfoPach;
    QLabel* lblInfoFix;
    QToolButton* spbGoToFirstFrame;
    QToolButton* spbGoToPreviousFrame;
    QToolButton* spbGoToNextFrame;
    QToolButton* spbGoToLastFrame;
    QLineEdit* edtGoToImg2;
    QToolButton* spbHighSensibility;
    QToolButton* spbNormalSensibility;
    QToolButton* spbLowSensibility;
    QLabel* lblSensibilityInfo;
    QToolButton* btnPredefinedYes;
    QLabel* lblQuality;              // "Nitidez: 7,3 (2ª de 5)" of the current frame
    QToolButton* spbNextSharpest;    // "Próxima mais nítida"
    QToolButton* spbAnalyseSharpest; // "Analisar as melhores"
    QToolButton* btnPredefinedNo;
    QCheckBox* chkTracedBorders; // "Bordas traçadas", shared with "Edição"
    QPushButton* btnAvanc2;
    QPushButton* btnSaveImg; // hidden
    QToolButton* spbLoadImg; // hidden

signals:
    // A left or right release over the frame view (with or without frames): btnAvanc2 is enabled.
    void SelectionReleased();
    // A selection gave an analysis: the tab "Edição" shows.
    void FrameAnalysed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HasFrames() const;
    int FrameCount() const;
    // After a successful step: the analysis drawn again, the counter, the information line, the sensitivity.
    void Navigated(TNavigation result);
    void ShowCurrent();
    // The current frame's picture afresh in the large view (no overlay).
    void ShowFramePicture();
    // The analysis just drawn in the large view, with the traced borders when they are chosen.
    void ShowAnalysisPicture();
    void ShowInformation();
    void AfterAnalysis(const TSelectionOutcome& outcome);
    void ChooseSensitivity(TSensitivityLevel level);
    void PressSensitivityButton(TSensitivityLevel level);
    void ShowPressedExplanation();
    QToolButton* SensitivityButton(TSensitivityLevel level) const;
    void ShowQuality();
    void spbNextSharpestClick();
    void spbAnalyseSharpestClick();

    TExamSession* FSession = nullptr;
    TExamAnalysis* FAnalysis = nullptr;
    TFrameScorer* FScorer = nullptr;
    TRegionSelection FSelection;
    TFrameNavigation FNavigation;
    QButtonGroup* FSensitivityGroup;
    QList<QGroupBox*> FGroups;
    QImage FAnalysisPicture; // the analysis in the large view without the traced borders; null for a bare frame
};
