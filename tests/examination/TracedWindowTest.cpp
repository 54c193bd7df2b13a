// The traced figures in the examination window: the frame analysed for the report is also traced along its
// borders, the results page shows "Por bordas" beside the tessellation's figures, the save stores them and the
// record read back gives the same, and the report prints them only when the clinic asks for it.
#include "ExamWindowFixture.h"
#include "PdfText.h"
#include "UDExamination.h"

#include <QTemporaryDir>

namespace {

class TracedWindowTest : public ResultsWindowTest {};

TEST_F(TracedWindowTest, TracedTheResultsShowStoreAndPrintTheBordersFiguresBesideTheDesignsOwn)
{
    for (const bool printed : {true, false}) {
        Settings.Set("ANALYSIS", "tracedFigures", printed ? QStringLiteral("1") : QStringLiteral("0"));
        delete FWindow;
        Open();
        AnalysedFrame();
        const TFrameRecord& frame = FWindow->Session().FrameBuffer().Frame(0);
        ASSERT_TRUE(frame.Traced.has_value()) << "the analysed frame is traced too";
        // The tessellation's figures are the same whether the frame is traced or not.
        const TCellFigures design = frame.Figures;
        TBFrameBuffer& buffer = FWindow->Session().FrameBuffer();
        const TDistMatrix& matrix = *buffer.GetMatrix(0);
        ASSERT_TRUE(buffer.BCalculateStatistics(0, matrix.MarkerCount(), IniSettings->GetPixelToMM(), matrix.Cells(),
                                                buffer.GetRegion(0)));
        EXPECT_EQ(buffer.Frame(0).Figures, design);

        FWindow->spbGenerateReportClick();
        const QString shown = Find<QLabel>("lblTracedValue")->text();
        EXPECT_TRUE(shown.contains(QStringLiteral("cel/mm²")) && shown.contains(QStringLiteral("hexagonais")))
            << shown.toStdString();
        FWindow->spb_Save_ExameClick();
        const std::int32_t id = FWindow->Session().Exam().ID;
        ASSERT_GT(id, 0) << FDialogs->LastText().toStdString();
        FSaved.push_back(id);
        const TExame& stored = FWindow->Session().Exam();
        ASSERT_TRUE(stored.Bordas.has_value());
        EXPECT_EQ(Find<QLabel>("lblTracedValue")->text(), shown) << "the page shows the record as stored";
        TExame loaded;
        ASSERT_TRUE(TDExamination(*FModule).LoadExamination(id, loaded));
        ASSERT_TRUE(loaded.Bordas.has_value());
        EXPECT_EQ(loaded.Bordas->CellCount, stored.Bordas->CellCount);
        EXPECT_DOUBLE_EQ(loaded.Bordas->Density, stored.Bordas->Density);
        EXPECT_DOUBLE_EQ(loaded.Bordas->AreaCV, stored.Bordas->AreaCV);
        EXPECT_DOUBLE_EQ(loaded.Bordas->HexagonalPercent, stored.Bordas->HexagonalPercent);
        EXPECT_DOUBLE_EQ(loaded.Bordas->MeanArea, stored.Bordas->MeanArea);
        EXPECT_EQ(loaded.Figures, stored.Figures);

        QTemporaryDir folder;
        FDialogs->AnswerPath(folder.path());
        FWindow->spbSavePDFClick();
        const QString pdf = QDir(folder.path()).filePath(
            ReportFileName(QStringLiteral("Maria da Silva"), stored.Olho, stored.Data, stored.Hora));
        const QString text = PdfText(pdf);
        ASSERT_FALSE(text.isEmpty()) << FDialogs->LastText().toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Por bordas")), printed) << text.toStdString();
    }
}

} // namespace
