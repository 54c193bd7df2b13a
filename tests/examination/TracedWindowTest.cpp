// The traced figures in the examination window: the frame analysed for the report is also traced along its
// borders, the results page shows "Por bordas" beside the tessellation's figures, the save stores them and the
// record read back gives the same, and the report prints them only when the clinic asks for it.
#include "CapturedFramesPage.h"
#include "EditingPage.h"
#include "ExamWindowFixture.h"
#include "PdfText.h"
#include "TracedBorders.h"
#include "TracedCells.h"
#include "UDExamination.h"

#include <QPainter>
#include <QTemporaryDir>

namespace {

// Cyan: no other drawing of the pages uses it (the centres and a pachymetry line are yellow).
const QRgb kShownBorder = qRgb(0, 255, 255);

int BorderPixels(const QImage& picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) == kShownBorder;
    return count;
}

class TracedWindowTest : public ResultsWindowTest {
protected:
    // The shown part of frame i from `origin` on as `plain` holds it, with the borders DrawTracedBorders paints
    // for the frame's markers as they stand: the picture a page must show with "Bordas traçadas" on.
    QImage WithBorders(int i, const QImage& plain, QPoint origin)
    {
        const TBFrameBuffer& buffer = FWindow->Session().FrameBuffer();
        const TTracedCells traced = TraceCells(buffer.GreyImage(i), buffer.GetMatrix(i)->Markers(), buffer.GetRegion(i),
                                               IniSettings->GetPixelToMM());
        EXPECT_EQ(traced.Status, TTracedStatus::Traced);
        QImage frame(kFrameWidth, kFrameHeight, QImage::Format_RGB888);
        frame.fill(Qt::black);
        {
            QPainter canvas(&frame);
            canvas.drawImage(origin, plain);
        }
        DrawTracedBorders({frame.bits(), kRgbFrameBytes}, traced, TRgbColour{0, 255, 255});
        return frame.copy(QRect(origin, plain.size())).convertToFormat(QImage::Format_RGB32);
    }
    TCapturedFramesPage* FramesPage() { return FWindow->findChild<TCapturedFramesPage*>(); }
    TEditingPage* EditingPage() { return FWindow->findChild<TEditingPage*>(); }
};

TEST_F(TracedWindowTest, TracedBordersOnEditingShowOverTheCutOutWhereTheyWereTracedAndLeaveTheFrameAlone)
{
    Open();
    AnalysedFrame();
    TEditingPage* page = EditingPage();
    ASSERT_NE(page, nullptr);
    page->Enter();
    ASSERT_EQ(page->ShownFrame(), 0);
    QCheckBox* box = page->chkTracedBorders;
    EXPECT_EQ(box->objectName(), QStringLiteral("chkTracedBorders"));
    EXPECT_FALSE(box->isChecked()) << "off when the window opens";
    const TBFrameBuffer& buffer = FWindow->Session().FrameBuffer();
    const TFrameRecord& frame = buffer.Frame(0);
    const QImage crop = frame.CropImage;
    const QImage processed = frame.ProcessedImage;
    const std::optional<TTracedFigures> figures = frame.Traced;
    const TRegion r = buffer.GetRegion(0);
    auto* plot = Find<TFrameView>("imgFrameToPlot");
    ASSERT_EQ(plot->Picture(), processed.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(BorderPixels(plot->Picture()), 0);

    box->setChecked(true);
    const QImage expected = WithBorders(0, processed, QPoint(r.Left, r.Top));
    EXPECT_GT(BorderPixels(expected), 500) << "the cells of the region are outlined";
    EXPECT_EQ(plot->Picture(), expected);
    EXPECT_EQ(BorderPixels(plot->Picture()), BorderPixels(expected));
    EXPECT_EQ(frame.CropImage, crop);
    EXPECT_EQ(frame.ProcessedImage, processed);
    EXPECT_EQ(frame.Traced, figures);

    // A redraw with the box on leaves the report's pictures as they were without it.
    page->Enter();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(frame.CropImage, crop);
    EXPECT_EQ(frame.ProcessedImage, processed);
    EXPECT_EQ(plot->Picture(), expected);

    // An edit moves the markers: the borders shown are traced again from them.
    const int markers = buffer.GetMatrix(0)->MarkerCount();
    page->imgFrameToPlotMouseDown(Qt::LeftButton, QPoint(200, 300), Qt::NoModifier);
    ASSERT_EQ(buffer.GetMatrix(0)->MarkerCount(), markers + 1);
    EXPECT_EQ(plot->Picture(), WithBorders(0, buffer.Frame(0).ProcessedImage, QPoint(r.Left, r.Top)));
    EXPECT_EQ(BorderPixels(buffer.Frame(0).ProcessedImage.convertToFormat(QImage::Format_RGB32)), 0);

    box->setChecked(false);
    EXPECT_EQ(plot->Picture(), buffer.Frame(0).ProcessedImage.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(BorderPixels(plot->Picture()), 0);
    EXPECT_TRUE(FDialogs->Shown().empty()) << FDialogs->LastText().toStdString();
}

TEST_F(TracedWindowTest, TracedBordersOnCapturedFramesShowOverTheAnalysedFrameOnlyAndTheChoiceIsShared)
{
    Open();
    AnalysedFrame();
    TBFrameBuffer& buffer = FWindow->Session().FrameBuffer();
    // A second frame, never analysed.
    ASSERT_TRUE(buffer.AddFrame(EndotheliumFrame(), {}, -3.0, {}, {}, 100, 0));
    TCapturedFramesPage* page = FramesPage();
    ASSERT_NE(page, nullptr);
    page->Enter();
    ASSERT_EQ(page->CurrentFrame(), 0);
    auto* box = page->chkTracedBorders;
    EXPECT_EQ(box->objectName(), QStringLiteral("chkTracedBorders"));
    EXPECT_FALSE(box->isChecked());
    auto* view = Find<TFrameView>("imgActual");
    const QImage plain = view->Picture();
    ASSERT_EQ(plain, FWindow->Analysis().View().convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(BorderPixels(plain), 0);
    const QImage crop = buffer.Frame(0).CropImage;
    const QImage processed = buffer.Frame(0).ProcessedImage;

    box->setChecked(true);
    const QImage expected = WithBorders(0, plain, QPoint(0, 0));
    EXPECT_GT(BorderPixels(expected), 500);
    EXPECT_EQ(view->Picture(), expected);
    EXPECT_EQ(buffer.Frame(0).CropImage, crop);
    EXPECT_EQ(buffer.Frame(0).ProcessedImage, processed);

    // The frame without a tessellation is shown as it is, with no message.
    page->spbNextClick();
    ASSERT_EQ(page->CurrentFrame(), 1);
    EXPECT_EQ(view->Picture(), buffer.Frame(1).Image.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(BorderPixels(view->Picture()), 0);
    EXPECT_EQ(FWindow->Analysis().Shown(1, buffer.Frame(1).Image), buffer.Frame(1).Image);

    // Back to the analysed frame: drawn again for review, the borders on top and the cut-outs as without them.
    page->spbPreviousClick();
    ASSERT_EQ(page->CurrentFrame(), 0);
    EXPECT_EQ(view->Picture(), expected);
    EXPECT_EQ(buffer.Frame(0).CropImage, crop);
    EXPECT_EQ(buffer.Frame(0).ProcessedImage, processed);

    // One choice for both pages.
    EditingPage()->Enter();
    EXPECT_TRUE(EditingPage()->chkTracedBorders->isChecked());
    EditingPage()->chkTracedBorders->setChecked(false);
    page->Enter();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(view->Picture(), plain);
    EXPECT_EQ(BorderPixels(view->Picture()), 0);
    EXPECT_TRUE(FDialogs->Shown().empty()) << FDialogs->LastText().toStdString();
}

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
        const QString pdf =
            QDir(folder.path())
                .filePath(ReportFileName(QStringLiteral("Maria da Silva"), stored.Olho, stored.Data, stored.Hora));
        const QString text = PdfText(pdf);
        ASSERT_FALSE(text.isEmpty()) << FDialogs->LastText().toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Por bordas")), printed) << text.toStdString();
    }
}

} // namespace
