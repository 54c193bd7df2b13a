/*
 * Keeps an examination not yet saved so it can be offered again. Write puts each frame as a BMP,
 * then a JSON description, into a new folder under the user's folder. Pending lists finished
 * folders of the user and of the shared root. Read loads one back and refuses it whole on any
 * fault. Restore rebuilds the session's frame buffer by analysing each frame again, and Discard
 * removes the folder. The description marks a folder finished, so it is written last and is all
 * that Pending checks.
 */
#include "ExamRecovery.h"

#include "AnalysisDriver.h"
#include "AnalysisOverlay.h"
#include "ExamAnalysis.h"
#include "ExamSession.h"
#include "PolycyteError.h"
#include "SharedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace ExamRecovery {

namespace {

// Its presence marks a finished folder; HasDescription and Read both look for it by this name.
const QString kDescription = QStringLiteral("exame.json");

// Frame numbers in file names are one-based and padded to four digits: frame 0 gives
// quadro-0001.bmp and frame 11 gives quadro-0012.bmp.
QString FrameFile(int i) { return QStringLiteral("quadro-%1.bmp").arg(i + 1, 4, 10, QLatin1Char('0')); }

QJsonArray Numbers(std::initializer_list<double> values)
{
    QJsonArray array;
    for (double value : values)
        array.append(value);
    return array;
}

// Every refusal in Read goes through here, naming the folder in the platform's separators and
// giving the reason.
[[noreturn]] void Unreadable(const QString& folder, const QString& why)
{
    throw EPolycyteError(
        QStringLiteral("O exame não salvo guardado em %1 não pode ser lido: %2").arg(QDir::toNativeSeparators(folder), why));
}

// The system's name of the user running the program; the numeric id when the account has no name.
QString SystemUserName()
{
    // Uses the effective uid. A missing entry or an empty name falls back to the number, so uid
    // 1001 gives a folder named 1001.
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::geteuid());
}

// The user's folder, made when missing: the shared root for every user of the group, the user's own folder for
// that user alone (what is kept in it are a patient's pictures before anyone signed for them).
QString MakeUserFolder(const QString& dataRoot)
{
    // The root is made as any shared folder and the user's folder with personal mode. Writability
    // is checked afterwards, so a refusal surfaces before any frame is written.
    SharedFiles::MakeFolder(RootFolder(dataRoot));
    const QString folder = UserFolder(dataRoot);
    SharedFiles::MakeFolderWithMode(folder, SharedFiles::kPersonalFolderMode);
    if (!QFileInfo(folder).isWritable())
        throw EPolycyteError(QStringLiteral("A pasta %1 não pode ser escrita por este usuário.")
                                 .arg(QDir::toNativeSeparators(folder)));
    return folder;
}

bool HasDescription(const QString& folder)
{
    return QFileInfo(QDir(folder).filePath(kDescription)).isReadable();
}

} // namespace

QString RootFolder(const QString& dataRoot) { return QDir(dataRoot).filePath(QStringLiteral("Recuperacao")); }

QString UserFolder(const QString& dataRoot) { return QDir(RootFolder(dataRoot)).filePath(SystemUserName()); }

// Makes the user's folder as Write would and turns a failure into its message. An empty string
// means an examination can be kept, and no exception leaves this call.
QString KeepRefusal(const QString& dataRoot)
{
    try {
        MakeUserFolder(dataRoot);
        return {};
    } catch (const EPolycyteError& error) {
        return error.Message();
    }
}

QString Write(const TExamSession& session, const QString& diagnosis, const QString& observations,
              const QString& dataRoot)
{
    const QString root = MakeUserFolder(dataRoot);
    // The name is the local time to the millisecond followed by the process id. Two programs
    // writing in the same millisecond still get different folders, and because the fixed-width
    // timestamp comes first, sorting by name sorts by time.
    const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                         QStringLiteral("-%1").arg(QCoreApplication::applicationPid());
    const QString folder = QDir(root).filePath(name);
    SharedFiles::MakeFolderWithMode(folder, SharedFiles::kPersonalFolderMode);
    try {
        const TBFrameBuffer& buffer = session.FrameBuffer();
        QJsonArray frames;
        for (int i = 0; i < buffer.FrameCount(); ++i) {
            const TFrameRecord& f = buffer.Frame(i);
            // QSaveFile writes beside the target, and only commit puts the file in place; a failed
            // open, save or commit throws, naming the file.
            QSaveFile file(QDir(folder).filePath(FrameFile(i)));
            if (!file.open(QIODevice::WriteOnly) || !f.Image.save(&file, "BMP") || !file.commit())
                throw EPolycyteError(QStringLiteral("Não foi possível gravar %1").arg(file.fileName()));
            // The pachymetry is stored as X1, X2 and the pixel distance, with whether it was
            // measured kept apart as a flag.
            const TPachMarks pach = buffer.GetPach(i);
            frames.append(QJsonObject{{QStringLiteral("file"), FrameFile(i)},
                                      {QStringLiteral("fixSide"), f.FixSide},
                                      {QStringLiteral("fixPos"), f.FixPos},
                                      {QStringLiteral("eye"), f.Eye},
                                      {QStringLiteral("sensitivity"), f.Sensitivity},
                                      {QStringLiteral("region"), Numbers({double(f.Left), double(f.Top),
                                                                          double(f.Right), double(f.Bottom)})},
                                      {QStringLiteral("pach"), Numbers({double(pach.X1), double(pach.X2),
                                                                        double(pach.Pixels)})},
                                      {QStringLiteral("pachMeasured"), pach.Measured},
                                      {QStringLiteral("use"), f.UseInReport != 0}});
        }
        // The doctor and patient inputs, the session's eye and fixation, and the report frame
        // (possibly -1) go into the description alongside the frames array.
        const TExamInputs& inputs = session.Inputs();
        const QJsonObject description{
            {QStringLiteral("writtenAt"), QDateTime::currentDateTime().toString(Qt::ISODate)},
            {QStringLiteral("doctorId"), inputs.DoctorId},
            {QStringLiteral("doctorName"), inputs.DoctorName},
            {QStringLiteral("doctorCRM"), inputs.DoctorCRM},
            {QStringLiteral("patientId"), inputs.PatientId},
            {QStringLiteral("eye"), session.Eye()},
            {QStringLiteral("fixSide"), session.Fixation().Side},
            {QStringLiteral("fixPos"), session.Fixation().Pos},
            {QStringLiteral("reportFrame"), session.ReportFrame()},
            {QStringLiteral("diagnosis"), diagnosis},
            {QStringLiteral("observations"), observations},
            {QStringLiteral("frames"), frames}};
        // The description is written last: a folder without it was never finished and is not offered.
        QSaveFile file(QDir(folder).filePath(kDescription));
        // QIODevice::write returns -1 on failure, hence the test for a negative result.
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(description).toJson()) < 0 || !file.commit())
            throw EPolycyteError(QStringLiteral("Não foi possível gravar %1").arg(file.fileName()));
    } catch (...) {
        // Any failure once the folder exists removes the frames already written and rethrows, so
        // no half-written folder is left.
        QDir(folder).removeRecursively();
        throw;
    }
    return folder;
}

QStringList Pending(const QString& dataRoot)
{
    QStringList folders;
    // The user's own folder is read first, then the shared root; a folder that does not exist
    // yields no entries.
    for (const QDir dir : {QDir(UserFolder(dataRoot)), QDir(RootFolder(dataRoot))})
        for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (HasDescription(dir.filePath(name)))
                folders << dir.filePath(name);
    // The folder names start with the moment they were written.
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return QFileInfo(a).fileName() < QFileInfo(b).fileName(); });
    // Folders from both places come back in one list, oldest first.
    return folders;
}

TRecoveredExam Read(const QString& folder)
{
    QFile file(QDir(folder).filePath(kDescription));
    // A missing or unreadable description refuses the folder with the file's error text.
    if (!file.open(QIODevice::ReadOnly))
        Unreadable(folder, file.errorString());
    QJsonParseError error;
    // A document that parses but is not an object yields an empty object, whose missing ids are
    // refused below.
    const QJsonObject d = QJsonDocument::fromJson(file.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError)
        Unreadable(folder, error.errorString());
    TRecoveredExam exam;
    exam.Folder = folder;
    exam.WrittenAt = QDateTime::fromString(d.value(QStringLiteral("writtenAt")).toString(), Qt::ISODate);
    exam.DoctorId = d.value(QStringLiteral("doctorId")).toInt();
    exam.DoctorName = d.value(QStringLiteral("doctorName")).toString();
    exam.DoctorCRM = d.value(QStringLiteral("doctorCRM")).toString();
    exam.PatientId = d.value(QStringLiteral("patientId")).toInt();
    exam.Eye = static_cast<std::uint8_t>(d.value(QStringLiteral("eye")).toInt());
    exam.Fixation = TFixation{d.value(QStringLiteral("fixSide")).toString(),
                              static_cast<std::uint16_t>(d.value(QStringLiteral("fixPos")).toInt())};
    // A missing report frame reads as -1.
    exam.ReportFrame = d.value(QStringLiteral("reportFrame")).toInt(-1);
    exam.Diagnosis = d.value(QStringLiteral("diagnosis")).toString();
    exam.Observations = d.value(QStringLiteral("observations")).toString();
    // Without a positive patient id and doctor id, the whole folder is refused.
    if (exam.PatientId <= 0 || exam.DoctorId <= 0)
        Unreadable(folder, QStringLiteral("sem paciente ou médico"));
    for (const QJsonValue& value : d.value(QStringLiteral("frames")).toArray()) {
        const QJsonObject f = value.toObject();
        TRecoveredFrame frame;
        // Only the file-name part of "file" is used, so the picture is always looked for inside
        // this folder.
        const QString picture = QDir(folder).filePath(QFileInfo(f.value(QStringLiteral("file")).toString()).fileName());
        // Every picture must load as BMP at 640x480; one bad frame refuses the whole examination
        // rather than restoring part of it.
        if (!frame.Image.load(picture, "BMP") || frame.Image.size() != QSize(640, 480))
            Unreadable(folder, QStringLiteral("a imagem %1 falta ou está danificada").arg(picture));
        frame.Fixation = TFixation{f.value(QStringLiteral("fixSide")).toString(),
                                   static_cast<std::uint16_t>(f.value(QStringLiteral("fixPos")).toInt())};
        frame.Eye = static_cast<std::uint8_t>(f.value(QStringLiteral("eye")).toInt());
        // A missing sensitivity reads as -3.0.
        frame.Sensitivity = f.value(QStringLiteral("sensitivity")).toDouble(-3.0);
        const QJsonArray region = f.value(QStringLiteral("region")).toArray();
        // A short or missing array reads its absent entries as 0.
        frame.Region = {region.at(0).toInt(), region.at(1).toInt(), region.at(2).toInt(), region.at(3).toInt()};
        const QJsonArray pach = f.value(QStringLiteral("pach")).toArray();
        frame.Pach = {pach.at(0).toInt(), pach.at(1).toInt(), pach.at(2).toInt(),
                      f.value(QStringLiteral("pachMeasured")).toBool()};
        frame.UseInReport = f.value(QStringLiteral("use")).toBool();
        exam.Frames.push_back(std::move(frame));
    }
    return exam;
}

// The analyses are run again here rather than read, because Write stores only the frames, their
// regions, marks and flags.
void Restore(const TRecoveredExam& exam, TExamSession& session, double pixelToMM)
{
    // The capture is reset first so the recovered frames start an empty buffer; the eye and
    // fixation are set before any frame is added.
    session.ResetCapture();
    session.SelectEye(exam.Eye);
    session.SetFixation(exam.Fixation);
    TBFrameBuffer& buffer = session.FrameBuffer();
    // A local overlay takes the after-selection drawing of each analysed frame with a default
    // display, so the window's overlay is not involved.
    TAnalysisOverlay overlay;
    for (const TRecoveredFrame& f : exam.Frames) {
        // The first frame the buffer refuses ends the restore, and that frame and every later one
        // are left out.
        if (!buffer.AddFrame(f.Image, f.Fixation, f.Sensitivity, f.Pach, f.Region, 100, f.Eye))
            break;
        const int i = buffer.FrameCount() - 1;
        // Only frames with a valid region are analysed, each at its saved sensitivity.
        if (buffer.HasValidRegion(i) && AnalyseFrame(buffer, i, f.Sensitivity, pixelToMM).Result ==
                                            TAnalysisResult::Analysed)
            overlay.Redraw(buffer, i, TOverlayMode::AfterSelection, {}, pixelToMM);
        // The saved use flag holds only while the frame still has a valid region after the
        // analysis.
        buffer.SetUseInReport(i, f.UseInReport && buffer.HasValidRegion(i));
    }
    // The saved report frame is taken only if it is analysed now; -1 or an out-of-range number
    // leaves the session's report frame as it was.
    if (IsAnalysedFrame(buffer, exam.ReportFrame))
        session.SetReportFrame(exam.ReportFrame);
}

void Discard(const QString& folder)
{
    // An empty path is ignored, so a caller with no folder can call this without checking.
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

} // namespace ExamRecovery
