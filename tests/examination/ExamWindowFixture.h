// The examination window's test fixture: the window offscreen over scripted cameras and a scripted instrument,
// on a real database holding one patient, with scripted dialogs; and the same with one analysed frame chosen for
// the report, cleaning up the pictures of the examinations a test saved.
#pragma once

#include "AnalysisDriver.h"
#include "AnalysisOverlay.h"
#include "CameraTestSupport.h"
#include "CaptureController.h"
#include "ExamAnalysis.h"
#include "ExamLink.h"
#include "ExaminationStore.h"
#include "FakeSerialPort.h"
#include "FrameView.h"
#include "GreyFrames.h"
#include "InstrumentProtocol.h"
#include "InstrumentSim.h"
#include "LinkFolder.h"
#include "PatientAge.h"
#include "PdfText.h"
#include "ProgramFolder.h"
#include "QtPrinters.h"
#include "RecordingShell.h"
#include "ReportContent.h"
#include "ResultsPage.h"
#include "ScriptedDialogs.h"
#include "ScriptedVideoSource.h"
#include "SynthEndothelium.h"
#include "TestDatabase.h"
#include "UBCom.h"
#include "UBVideoGrabber_Espec_C.h"
#include "UfrmDataModule.h"
#include "UfrmExame.h"
#include "UfrmReport.h"
#include "VideoSourceFactory.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <random>


inline const QImage kFrame = GreyFrame(120, 40);

// The instrument on an in-process port: it answers every command as a healthy instrument does (or as the
// test tells it), and keeps the commands in the order received.
struct TScriptedInstrument {
    QStringList Commands;
    QString Version = QStringLiteral("01.00 15/03/2010");
    bool FailOpen = false;
    bool Throw = false;
    bool Silent = false; // answers nothing but the end command, as an instrument switched off mid-start
    std::function<void(const QString&)> OnCommand;

    std::unique_ptr<TSerial> MakeLink()
    {
        auto port = std::make_unique<TFakeSerialPort>();
        port->FailOpen = FailOpen;
        port->Respond = [this](const QByteArray& frame) {
            const QString command = TSerial::Unscramble(frame.left(frame.size() - 1));
            Commands << command;
            if (OnCommand)
                OnCommand(command);
            if (Throw)
                throw std::runtime_error("porta serial perdida");
            if (Silent && command != QLatin1String("S000"))
                return QByteArray();
            const std::string reply = command == QLatin1String("V000") ? (Version + QStringLiteral("<F>")).toStdString()
                                                                       : std::string("R000000");
            return QByteArray::fromStdString(InstrumentProtocol::Scramble(reply, Random).bytes);
        };
        return std::make_unique<TSerial>(std::move(port));
    }

    std::mt19937 Random{11};
};

class ExaminationWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FDatabase = new TTestDatabase;
        FDatabase->Execute({QStringLiteral("insert into PACIENTE (PAC_PRONTUARIO, PAC_NOME, PAC_SEXO, PAC_NASCIMENTO) "
                                           "values (4321, 'Maria da Silva', 'F', '1980-06-15')"),
                            QStringLiteral("insert into MEDICO (MED_ID, MED_NOME, MED_CRM) "
                                           "values (3, 'Ana Souza', 'CRM 1234')")});
    }
    static void TearDownTestSuite()
    {
        delete FDatabase;
        FDatabase = nullptr;
    }

    ExaminationWindowTest()
        : FCameras([this](TCameraRole role) {
              auto source = std::make_unique<TScriptedVideoSource>();
              source->Ranges = FRanges;
              (role == TCameraRole::Main ? FMainSource : FAuxSource) = source.get();
              return source;
          }),
          FLinkMaker([this] { return FInstrument.MakeLink(); })
    {
    }

    void SetUp() override
    {
        FModule = FDatabase->Connect();
        Settings.Set("CAPTURE", "TYPE", QStringLiteral("SEQUENCIAL"));
    }
    void TearDown() override
    {
        delete FWindow;
        IniSettings = std::make_unique<TBIniSettings>(Settings.Path); // the file stays for the next reader
    }

    // Opens a new examination of the stored patient as the launcher will, and waits for its start-up.
    void Open(std::int32_t reviewId = 0, const TExame& exam = TExame())
    {
        IniSettings = std::make_unique<TBIniSettings>(Settings.Path);
        FWindow = new TfrmExamination(FShell, *FModule, 3, QStringLiteral("Ana Souza"), QStringLiteral("CRM 1234"), 1,
                                      false, false, false, reviewId, exam);
        FShell.AddChildWindow(FWindow);
        ASSERT_TRUE(WaitUntil([this] { return !FWindow || FWindow->Started(); }));
    }

    template <typename T = QWidget>
    T* Find(const char* name)
    {
        T* found = FWindow->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString Text(const char* name) { return Find<QLabel>(name)->text(); }
    std::array<bool, 4> Tabs()
    {
        auto* pages = Find<QTabWidget>("pgExamination");
        return {pages->isTabVisible(0), pages->isTabVisible(1), pages->isTabVisible(2), pages->isTabVisible(3)};
    }
    int Frames() { return FWindow->Session().FrameBuffer().FrameCount(); }
    // One frame from the main camera, taken when a capture asked for it.
    bool CaptureOne()
    {
        const int before = Frames();
        QTest::mouseClick(Find<QToolButton>("spbCapture"), Qt::LeftButton);
        FMainSource->Push(kFrame);
        return WaitUntil([&] { return Frames() == before + 1; });
    }
    QStringList Shown(TScriptedDialogs::TKind kind)
    {
        QStringList texts;
        for (const auto& shown : FDialogs->Shown())
            if (shown.kind == kind)
                texts << shown.caption + QStringLiteral(": ") + shown.text;
        return texts;
    }

    static inline TTestDatabase* FDatabase = nullptr;
    TCameraSettings Settings;
    TScriptedDialogsScope FDialogs;
    TRecordingShell FShell;
    std::map<int, TQualityRange> FRanges;
    QPointer<TScriptedVideoSource> FMainSource;
    QPointer<TScriptedVideoSource> FAuxSource;
    TScriptedInstrument FInstrument;
    std::unique_ptr<TDataModule1> FModule;
    QPointer<TfrmExamination> FWindow;

private:
    TVideoSourceMakerScope FCameras;
    TExamLinkMakerScope FLinkMaker;
};

class ResultsWindowTest : public ExaminationWindowTest {
protected:
    // A new frame analysed over the region start-end and drawn as after a selection, with its cut-outs; its index.
    int AnalyseNewFrame(QPoint start, QPoint end)
    {
        TBFrameBuffer& buffer = FWindow->Session().FrameBuffer();
        EXPECT_TRUE(buffer.AddFrame(EndotheliumFrame(), {}, -3.0, {}, {}, 100, 0));
        const int i = buffer.FrameCount() - 1;
        const double pixelToMM = IniSettings->GetPixelToMM();
        EXPECT_EQ(SelectRegionAndAnalyse(buffer, i, start.x(), start.y(), end.x(), end.y(), pixelToMM).Result,
                  TAnalysisResult::Analysed);
        TAnalysisOverlay overlay;
        EXPECT_EQ(overlay.Redraw(buffer, i, TOverlayMode::AfterSelection, {}, pixelToMM), TRedrawResult::Drawn);
        return i;
    }
    // One analysed frame, chosen for the report, as the editing page leaves it.
    void AnalysedFrame() { FWindow->Session().SetReportFrame(AnalyseNewFrame({230, 60}, {410, 420})); }
    TResultsPage* Page() { return FWindow->findChild<TResultsPage*>(); }
    void TearDown() override
    {
        // The pictures of the examinations saved beside the test programs go, with the folders made for them.
        for (std::int32_t id : FSaved) {
            const QString folder = TExaminationStore::ImageFolder(ProgramFolder::Path(), id);
            QDir(folder).removeRecursively();
            QDir().rmpath(QFileInfo(folder).absolutePath());
        }
        ExaminationWindowTest::TearDown();
    }
    std::vector<std::int32_t> FSaved;
};
