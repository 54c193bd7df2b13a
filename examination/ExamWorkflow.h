// Which pages, "Avançar" buttons and commands of the examination window are shown or enabled, as plain
// values, and how each step of the examination changes them. The window only copies these onto its controls.
#pragma once

#include <QString>
#include <array>

// Page indexes of the examination window.
enum TExamPage : int { pgCapture = 0, pgCapturedFrames = 1, pgImgProcess = 2, pgResults = 3 };

struct TWorkflowState {
    std::array<bool, 4> TabVisible{};   // the tab of each page
    std::array<bool, 3> AdvanceEnabled{}; // btnAvanc1..3
    int ActivePage = pgCapture;
    bool SaveVisible = true;
    bool SaveEnabled = true;
    bool PrintEnabled = false;
    bool OtherEyeEnabled = false;
    bool TextsReadOnly = false; // diagnosis and observations
    QString CaptureTabCaption = QStringLiteral("Captura");

    bool operator==(const TWorkflowState&) const = default;
};

namespace ExamWorkflow {

// A new window: the "Captura" page alone, every "Avançar" disabled. In review mode the "Resultados" page
// alone, "Salvar" hidden, the texts read-only and the first page captioned "DATABASE".
TWorkflowState Initial(bool review);

// A capture was asked for (single or continuous, even with the buffer full): the tab "Imagens capturadas"
// shows and the first "Avançar" is enabled.
TWorkflowState CaptureStarted(TWorkflowState state);

// The eye buttons were clicked (whatever the answer): the tabs of pages 1 and 2 are hidden, and with them
// the "Avançar" that leads to page 2.
TWorkflowState EyeClicked(TWorkflowState state);

// "Reiniciar captura" discarded the frames: the "Avançar" buttons disabled, the tabs of pages 1 to 3 hidden.
TWorkflowState CaptureDiscarded(TWorkflowState state);

// "Outro olho": back to the "Captura" page alone with an empty capture, "Salvar" enabled, "Outro olho" and
// "Imprimir" disabled.
TWorkflowState OtherEye(TWorkflowState state);

// A selection was released on "Imagens capturadas" (with or without a region): btnAvanc2 is enabled when
// the tab "Edição" shows, that is when there is an analysed frame to edit.
TWorkflowState SelectionReleased(TWorkflowState state);

// A selected region gave an analysis: the tab "Edição" shows and btnAvanc2 is enabled.
TWorkflowState FrameAnalysed(TWorkflowState state);

// "Gerar relatório" produced the results: the tab "Resultados" shows and btnAvanc3 is enabled.
TWorkflowState ReportGenerated(TWorkflowState state);

// A save ended: the "Resultados" page alone and active, "Imprimir" and "Outro olho" enabled. "Salvar" is
// disabled after a success and stays enabled after a failure, so the examination can be saved again.
TWorkflowState SaveFinished(TWorkflowState state, bool saved);

// The page to show after a tab of the state was hidden: the active page while its tab shows, otherwise the
// first page whose tab shows.
int VisiblePage(const TWorkflowState& state);

} // namespace ExamWorkflow

// The caption of the continuous-capture button: "Parar" while continuous capture runs, otherwise
// "Automática" for the capture type "AUTO" and "Sequencial" for any other.
QString ContinuousCaption(const QString& captureType, bool running);
