#include "ExamRecovery.h"

#include "AnalysisDriver.h"
#include "AnalysisOverlay.h"
#include "ExamAnalysis.h"
#include "ExamSession.h"
#include "PolycyteError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace ExamRecovery {

namespace {

const QString kDescription = QStringLiteral("exame.json");

QString FrameFile(int i) { return QStringLiteral("quadro-%1.bmp").arg(i + 1, 4, 10, QLatin1Char('0')); }

QJsonArray Numbers(std::initializer_list<double> values)
{
    QJsonArray array;
    for (double value : values)
        array.append(value);
    return array;
}

[[noreturn]] void Unreadable(const QString& folder, const QString& why)
{
    throw EPolycyteError(
        QStringLiteral("O exame não salvo guardado em %1 não pode ser lido: %2").arg(QDir::toNativeSeparators(folder), why));
}

} // namespace

QString RootFolder(const QString& programFolder) { return QDir(programFolder).filePath(QStringLiteral("Recuperacao")); }

QString Write(const TExamSession& session, const QString& diagnosis, const QString& observations,
              const QString& programFolder)
{
    const QString root = RootFolder(programFolder);
    const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                         QStringLiteral("-%1").arg(QCoreApplication::applicationPid());
    const QString folder = QDir(root).filePath(name);
    if (!QDir().mkpath(folder))
        throw EPolycyteError(QStringLiteral("Não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(folder)));
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QFile::setPermissions(root, ownerOnly);
    QFile::setPermissions(folder, ownerOnly);
    try {
        const TBFrameBuffer& buffer = session.FrameBuffer();
        QJsonArray frames;
        for (int i = 0; i < buffer.FrameCount(); ++i) {
            const TFrameRecord& f = buffer.Frame(i);
            QSaveFile file(QDir(folder).filePath(FrameFile(i)));
            if (!file.open(QIODevice::WriteOnly) || !f.Image.save(&file, "BMP") || !file.commit())
                throw EPolycyteError(QStringLiteral("Não foi possível gravar %1").arg(file.fileName()));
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
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(description).toJson()) < 0 || !file.commit())
            throw EPolycyteError(QStringLiteral("Não foi possível gravar %1").arg(file.fileName()));
    } catch (...) {
        QDir(folder).removeRecursively();
        throw;
    }
    return folder;
}

QStringList Pending(const QString& programFolder)
{
    const QDir root(RootFolder(programFolder));
    QStringList folders;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (QFile::exists(root.filePath(name + QLatin1Char('/') + kDescription)))
            folders << root.filePath(name);
    return folders;
}

TRecoveredExam Read(const QString& folder)
{
    QFile file(QDir(folder).filePath(kDescription));
    if (!file.open(QIODevice::ReadOnly))
        Unreadable(folder, file.errorString());
    QJsonParseError error;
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
    exam.ReportFrame = d.value(QStringLiteral("reportFrame")).toInt(-1);
    exam.Diagnosis = d.value(QStringLiteral("diagnosis")).toString();
    exam.Observations = d.value(QStringLiteral("observations")).toString();
    if (exam.PatientId <= 0 || exam.DoctorId <= 0)
        Unreadable(folder, QStringLiteral("sem paciente ou médico"));
    for (const QJsonValue& value : d.value(QStringLiteral("frames")).toArray()) {
        const QJsonObject f = value.toObject();
        TRecoveredFrame frame;
        const QString picture = QDir(folder).filePath(QFileInfo(f.value(QStringLiteral("file")).toString()).fileName());
        if (!frame.Image.load(picture, "BMP") || frame.Image.size() != QSize(640, 480))
            Unreadable(folder, QStringLiteral("a imagem %1 falta ou está danificada").arg(picture));
        frame.Fixation = TFixation{f.value(QStringLiteral("fixSide")).toString(),
                                   static_cast<std::uint16_t>(f.value(QStringLiteral("fixPos")).toInt())};
        frame.Eye = static_cast<std::uint8_t>(f.value(QStringLiteral("eye")).toInt());
        frame.Sensitivity = f.value(QStringLiteral("sensitivity")).toDouble(-3.0);
        const QJsonArray region = f.value(QStringLiteral("region")).toArray();
        frame.Region = {region.at(0).toInt(), region.at(1).toInt(), region.at(2).toInt(), region.at(3).toInt()};
        const QJsonArray pach = f.value(QStringLiteral("pach")).toArray();
        frame.Pach = {pach.at(0).toInt(), pach.at(1).toInt(), pach.at(2).toInt(),
                      f.value(QStringLiteral("pachMeasured")).toBool()};
        frame.UseInReport = f.value(QStringLiteral("use")).toBool();
        exam.Frames.push_back(std::move(frame));
    }
    return exam;
}

void Restore(const TRecoveredExam& exam, TExamSession& session, double pixelToMM)
{
    session.ResetCapture();
    session.SelectEye(exam.Eye);
    session.SetFixation(exam.Fixation);
    TBFrameBuffer& buffer = session.FrameBuffer();
    TAnalysisOverlay overlay;
    for (const TRecoveredFrame& f : exam.Frames) {
        if (!buffer.AddFrame(f.Image, f.Fixation, f.Sensitivity, f.Pach, f.Region, 100, f.Eye))
            break;
        const int i = buffer.FrameCount() - 1;
        if (buffer.HasValidRegion(i) && AnalyseFrame(buffer, i, f.Sensitivity, pixelToMM).Result ==
                                            TAnalysisResult::Analysed)
            overlay.Redraw(buffer, i, TOverlayMode::AfterSelection, {}, pixelToMM);
        buffer.SetUseInReport(i, f.UseInReport && buffer.HasValidRegion(i));
    }
    if (IsAnalysedFrame(buffer, exam.ReportFrame))
        session.SetReportFrame(exam.ReportFrame);
}

void Discard(const QString& folder)
{
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

} // namespace ExamRecovery
