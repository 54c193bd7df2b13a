// polycyte-manual-pictures: opens the program's windows over a database and the cameras the settings name, and
// writes each one, drawn offscreen, as a PNG picture of the operator's manual. scripts/manual-pictures.sh gives
// it a seeded database, the synthetic cameras and the instrument simulator.
#include "FrameView.h"
#include "PolycyteApplication.h"
#include "QtTranslations.h"
#include "RecordWindows.h"
#include "ScriptedDialogs.h"
#include "UfrmDataModule.h"
#include "UfrmExame.h"
#include "UfrmMain.h"

#include <QAction>
#include <QCommandLineParser>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>
#include <QToolButton>
#include <algorithm>
#include <functional>

namespace {

// Wide enough for the examination window's pages to show whole.
constexpr QSize kWindowSize(1600, 960);

QTextStream& Err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Lets the event loop run for a while, so cameras deliver frames and timers fire.
void Settle(int ms) { QTest::qWait(ms); }

template <typename T>
T* Find(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromUtf8(name));
    if (!found)
        throw std::runtime_error(std::string("controle não encontrado: ") + name);
    return found;
}

// The examination window over the first doctor and the first patient of the list, as the launcher opens it.
TfrmExamination* OpenExamination(TfrmMain& main, TDataModule1& module)
{
    QSqlQuery doctor(module.Database());
    QSqlQuery patient(module.Database());
    if (!doctor.exec(QStringLiteral("select first 1 MED_ID, MED_NOME, MED_CRM from MEDICO where MED_STATUS = 1 "
                                    "order by MED_NOME")) ||
        !doctor.next() ||
        !patient.exec(QStringLiteral("select first 1 PAC_ID from PACIENTE where PAC_STATUS = 1 order by PAC_NOME")) ||
        !patient.next())
        throw std::runtime_error("o banco não tem médico ou paciente ativo");
    auto* window =
        new TfrmExamination(main, module, doctor.value(0).toInt(), doctor.value(1).toString().trimmed(),
                            doctor.value(2).toString().trimmed(), patient.value(0).toInt(), main.AuxCamFlipHorizontal(),
                            main.AuxCamFlipVertical(), main.MainCamFlipHorizontal(), 0);
    main.AddChildWindow(window);
    QWidget* frame = window->parentWidget();
    frame->setWindowFlags(frame->windowFlags() | Qt::FramelessWindowHint);
    frame->showMaximized();
    if (!QTest::qWaitFor([window] { return window->Started(); }, 10000))
        throw std::runtime_error("a tela de exame não iniciou");
    return window;
}

TfrmExamination* Examination(TfrmMain& main)
{
    for (QMdiSubWindow* child : main.findChild<QMdiArea*>()->subWindowList())
        if (auto* window = qobject_cast<TfrmExamination*>(child->widget()))
            return window;
    throw std::runtime_error("a tela de exame não está aberta");
}

void CaptureFrames(TfrmExamination& window, int count)
{
    for (int i = 0; i < count; ++i) {
        QTest::mouseClick(Find<QToolButton>(&window, "spbCapture"), Qt::LeftButton);
        Settle(300);
    }
    if (!window.Session().HasFrames())
        throw std::runtime_error("nenhuma imagem foi capturada");
}

// The texts of labels and fields with the scratch paths the pictures are drawn in replaced by those a clinic
// sees ("from=to", in the order given), so the status line and the settings show a workstation's own paths.
void ShowClinicPaths(QWidget& window, const QList<QPair<QString, QString>>& shownAs)
{
    const auto replaced = [&shownAs](QString text) {
        for (const auto& [from, to] : shownAs)
            text.replace(from, to);
        return text;
    };
    for (QLabel* label : window.findChildren<QLabel*>())
        label->setText(replaced(label->text()));
    for (QLineEdit* field : window.findChildren<QLineEdit*>())
        field->setText(replaced(field->text()));
}

// The picture with the 256 colours it uses most: windows have few colours and the camera pictures are grey, so
// the manual's pictures stay small and keep the program's colours exactly.
QImage SmallPicture(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++counts[line[x]];
    }
    QList<QPair<int, QRgb>> byUse;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byUse.append({it.value(), it.key()});
    std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<QRgb> palette;
    for (qsizetype i = 0; i < std::min<qsizetype>(byUse.size(), 256); ++i)
        palette.append(byUse[i].second);
    return rgb.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

// One picture: its file name and how the windows are brought to the state it shows.
struct TPicture {
    const char* file;
    std::function<void(TfrmMain&, TDataModule1&)> prepare;
};

void CloseChildren(TfrmMain& main)
{
    main.findChild<QMdiArea*>()->closeAllSubWindows();
    Settle(200);
}

const std::vector<TPicture>& Pictures()
{
    static const std::vector<TPicture> pictures = {
        {"janela-principal.png", [](TfrmMain& main, TDataModule1&) { CloseChildren(main); }},
        {"pacientes.png",
         [](TfrmMain& main, TDataModule1&) {
             CloseChildren(main);
             main.findChild<QAction*>(QStringLiteral("mnuPaciente"))->trigger();
         }},
        {"medicos.png",
         [](TfrmMain& main, TDataModule1&) {
             CloseChildren(main);
             main.findChild<QAction*>(QStringLiteral("mnuMedico"))->trigger();
         }},
        {"exame-captura.png",
         [](TfrmMain& main, TDataModule1& module) {
             CloseChildren(main);
             OpenExamination(main, module);
             Settle(1500);
         }},
        {"exame-imagens.png",
         [](TfrmMain& main, TDataModule1&) {
             TfrmExamination& window = *Examination(main);
             CaptureFrames(window, 3);
             QTest::mouseClick(Find<QPushButton>(&window, "btnAvanc1"), Qt::LeftButton);
             auto* view = Find<TFrameView>(&window, "imgActual");
             // Inside the band of cells the synthetic camera draws.
             QTest::mousePress(view, Qt::LeftButton, {}, QPoint(235, 120));
             QTest::mouseMove(view, QPoint(340, 250));
             QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(445, 380));
         }},
        {"exame-edicao.png",
         [](TfrmMain& main, TDataModule1&) {
             TfrmExamination& window = *Examination(main);
             QTest::mouseClick(Find<QPushButton>(&window, "btnAvanc2"), Qt::LeftButton);
             Settle(200);
             QTest::mouseClick(Find<TFrameView>(&window, "img0"), Qt::LeftButton);
         }},
        // Further windows join here as they come: the launcher, the results page, the browser, the
        // configuration, calibration and About windows, the follow-up.
    };
    return pictures;
}

} // namespace

int main(int argc, char** argv)
{
    TPolycyteApplication app(argc, argv);
    // The pictures show the windows as the clinic sees them, Qt's own buttons in Portuguese too.
    QtTranslations::InstallForProgram("polycyte-manual-pictures");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Desenha as janelas do programa para o manual do operador."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("settings"), QStringLiteral("Arquivo de configurações."), QStringLiteral("ini")});
    parser.addOption({QStringLiteral("shown-as"),
                      QStringLiteral("Mostra um caminho de trabalho como o de uma clínica (de=para; pode repetir)."),
                      QStringLiteral("de=para")});
    parser.addOption({QStringLiteral("output"), QStringLiteral("Pasta das figuras."), QStringLiteral("pasta")});
    parser.addPositionalArgument(QStringLiteral("figuras"), QStringLiteral("Só estas figuras (padrão: todas)."));
    parser.process(app);
    const QString output = parser.value(QStringLiteral("output"));
    if (parser.value(QStringLiteral("settings")).isEmpty() || output.isEmpty() || !QDir().mkpath(output)) {
        Err() << "uso: polycyte-manual-pictures --settings <ini> --output <pasta> [--shown-as de=para...] "
                 "[figura.png...]\n";
        return 2;
    }
    // Every message box is answered and written down instead of waiting for a click.
    TScriptedDialogsScope dialogs;

    TDataModule1 module;
    TfrmMain main(module, parser.value(QStringLiteral("settings")));
    InstallRecordOpeners(main, module);
    main.resize(kWindowSize);
    QSignalSpy started(&main, &TfrmMain::StartupFinished);
    main.show();
    if (!started.wait(15000) || !started.first().first().toBool()) {
        Err() << "a janela principal não conectou ao banco de dados: " << dialogs->LastText() << "\n";
        return 1;
    }
    // The status line has asked the instrument by now.
    Settle(1000);

    QList<QPair<QString, QString>> shownAs;
    for (const QString& pair : parser.values(QStringLiteral("shown-as"))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            Err() << "--shown-as espera de=para: " << pair << "\n";
            return 2;
        }
        shownAs.append({pair.left(equals), pair.mid(equals + 1)});
    }
    const QStringList wanted = parser.positionalArguments();
    int failures = 0;
    for (const TPicture& picture : Pictures()) {
        const QString file = QString::fromLatin1(picture.file);
        if (!wanted.isEmpty() && !wanted.contains(file))
            continue;
        try {
            picture.prepare(main, module);
            Settle(500);
            ShowClinicPaths(main, shownAs);
            const QString path = QDir(output).filePath(file);
            if (!SmallPicture(main.grab().toImage()).save(path, "PNG", 9))
                throw std::runtime_error("não foi possível gravar a figura");
            Err() << path << "\n";
        } catch (const std::exception& error) {
            Err() << file << ": " << error.what() << "\n";
            ++failures;
        }
        for (const auto& shown : dialogs->Shown())
            Err() << file << ": mensagem mostrada: " << shown.text << "\n";
        dialogs->Clear();
    }
    CloseChildren(main);
    Err().flush();
    return failures == 0 ? 0 : 1;
}
