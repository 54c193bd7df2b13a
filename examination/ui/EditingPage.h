// The page "Edição": the list of analysed frames with its indicator, the enlarged view of the chosen frame
// where clicks add and delete cells, its results panel, the display and transparency choices with the side
// colour legend, restore, use in the results, the frame for the report and "Gerar relatório". Every edit and
// redraw is one operation of TExamAnalysis; the page shows what it leaves.
#pragma once

#include "CellEditHistory.h"
#include "CellEditor.h"

#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QToolButton;
class TExamAnalysis;
class TExamSession;
class TFrameView;

class TEditingPage : public QWidget {
    Q_OBJECT
public:
    explicit TEditingPage(QWidget* parent = nullptr);

    // The session whose frames the page lists and the analysis it edits with; both outlive the page.
    void Attach(TExamSession& session, TExamAnalysis& analysis);

    // The page becomes active (or "Avançar" leads to it): the list is built when it is not, the report
    // buttons, transparency bar and legend follow the state, and the shown frame is drawn again.
    void Enter();
    // Empties the enlarged picture; it is filled again when a frame is picked from the list.
    void ClearPicture();
    // The frames were discarded: the list and the shown frame go.
    void Reset();
    // The shown frame's picture, figures and use shown again as the session holds them, without a redraw.
    void RefreshShownFrame();

    // The frame in the enlarged view, or -1.
    int ShownFrame() const { return FShownFrame; }
    // The frames listed, in frame order.
    const std::vector<int>& ListedFrames() const { return FListed; }
    // The thumbnail of frame i, or null.
    TFrameView* Thumbnail(int i) const;

    // Handlers of the design.
    void ThumbnailClick(int frame);
    void spbCellsBWClick();
    void spbCellsColorClick();
    void spbCellCenterClick();
    void spbCellEdgeClick();
    void spbCellAllClick();
    void TranspBarChange(int position);
    void chkTracedBordersClick(bool checked);
    void spbRestoreCellClick();
    void spbUndoEditClick();
    void spbRedoEditClick();
    void spbUseItClick();
    void spbDontUseItClick();
    void spbPrintItClick();
    void spbDontPrintItClick();
    void imgFrameToPlotMouseDown(Qt::MouseButton button, QPoint position, Qt::KeyboardModifiers modifiers);

    QScrollArea* scbImages;
    QFrame* shpSelected; // the indicator behind the chosen thumbnail
    QScrollArea* pnlFrameToPlot;
    TFrameView* imgFrameToPlot;
    QToolButton* spbCellsBW;
    QToolButton* spbCellsColor;
    QToolButton* spbCellCenter;
    QToolButton* spbCellEdge;
    QToolButton* spbCellAll;
    QSlider* TranspBar;
    QWidget* pnlLegend;
    QCheckBox* chkTracedBorders; // "Bordas traçadas", shared with "Imagens capturadas"
    QToolButton* spbAddCell;
    QToolButton* spbDeleteCell;
    QToolButton* spbRestoreCell;
    QToolButton* spbUndoEdit; // "Desfazer", Ctrl+Z: the last edit of the shown frame
    QToolButton* spbRedoEdit; // "Refazer", Ctrl+Y
    QToolButton* spbUseIt;
    QToolButton* spbDontUseIt;
    QToolButton* spbPrintIt;
    QToolButton* spbDontPrintIt;
    QToolButton* spbGenerateReport;
    QPushButton* btnAvanc3;
    // The values of the panel "Resultados desta imagem".
    QLabel* lblCellCount;
    QLabel* lblAnalysedArea;
    QLabel* lblDensity;
    QLabel* lblAreaSD;
    QLabel* lblMinArea;
    QLabel* lblMeanArea;
    QLabel* lblMaxArea;
    QLabel* lblHexagonal;
    QLabel* lblAreaCV;
    QLabel* lblPachymetry;
    QLabel* lblBackInUse; // shown when a redraw put a frame set aside with "Não usar" back in use

signals:
    // "Gerar relatório" was pressed.
    void GenerateReportRequested();

private:
    void BuildList();
    void ClearList();
    // The enlarged view, the panel, the indicator and the use and print buttons of the shown frame.
    void ShowFrame(int frame);
    void RefreshEnlargedView();
    void RefreshPanel();
    void MoveIndicator();
    void ShowReportButtons();
    void ShowDisplayHelpers();
    // The shown frame drawn again with the display chosen (back in use), and shown.
    void Redisplay();
    TEditTool Tool() const;

    TExamSession* FSession = nullptr;
    TExamAnalysis* FAnalysis = nullptr;
    std::unique_ptr<TCellEditHistory> FHistory;
    QWidget* FListPanel;
    std::vector<int> FListed;
    std::vector<TFrameView*> FThumbnails;
    int FShownFrame = -1;
};
