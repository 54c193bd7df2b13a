#include "ExamSaving.h"

#include "DensityPrecision.h"
#include "Dialogs.h"
#include "ExamAnalysis.h"
#include "ExamSession.h"
#include "ImageStore.h"
#include "Records.h"
#include "StoredValues.h"
#include "UDExamination.h"
#include "UfrmDataModule.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cmath>

namespace {

const QString kErrorCaption = QStringLiteral("ERRO");

// Undoes what the save of `saved` left in the transaction the commit refused: the row goes with its
// transaction, and the folder a new examination's save made goes with its pictures.
void UndoRefusedSave(TDataModule1& module, const TExame& saved, bool inserted)
{
    try {
        module.Rollback();
    } catch (const std::exception&) {
        // A connection that is gone keeps nothing of its transaction either.
    }
    if (inserted && !saved.ImgCropOrig.isEmpty())
        QDir(QFileInfo(saved.ImgCropOrig).absolutePath()).removeRecursively();
}

} // namespace

TExamResults ResultsAsStored(const TExamResults& results)
{
    TExamResults stored = results;
    TCellFigures& f = stored.Figures;
    for (double* value : {&f.AnalysedArea, &f.AreaSD, &f.MinArea, &f.MeanArea, &f.MaxArea, &f.AreaCV})
        *value = StoredDecimal(*value);
    // The precision follows the CV as stored, so the record read back gives the same figure.
    stored.DensityPrecision = DensityPrecision95(f.AreaCV, stored.CountedCells);
    if (stored.DensityPrecision)
        stored.DensityPrecision = StoredDecimal(*stored.DensityPrecision);
    if (stored.Traced) {
        // Held to their columns: whole cells per frame and cells/mm², three decimals for the area and the CV, one
        // for the hexagonal share.
        TTracedFigures& t = *stored.Traced;
        t.Density = std::nearbyint(t.Density);
        t.MeanArea = StoredDecimal(t.MeanArea);
        t.AreaCV = StoredDecimal(t.AreaCV);
        t.HexagonalPercent = std::nearbyint(t.HexagonalPercent * 10.0) / 10.0;
        t.AreaSD = 0.0;
        t.AnalysedArea = 0.0;
    }
    return stored;
}

void FillExamFromResults(TExame& exam, const TExamResults& results)
{
    // The figures carry the side counts and the area bins: stored as the texts BuildMorphoInfo and
    // BuildMegatInfo make of them, EXM_HEXAGONAIS as the count of six-sided cells.
    exam.Figures = results.Figures;
    exam.TotalIMG = results.FrameCount;
    exam.PaqMed = results.Thickness;
    exam.CelulasContadas = static_cast<std::int32_t>(results.CountedCells);
    exam.PrecisaoDensidade = results.DensityPrecision;
    exam.Bordas = results.Traced;
}

QString StoredMemoText(const QString& text)
{
    QString stored = text;
    stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!stored.isEmpty() && !stored.endsWith(QLatin1Char('\n')))
        stored += QLatin1Char('\n');
    return stored;
}

QString ShownMemoText(const QString& stored)
{
    QString shown = stored;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    return shown;
}

TGenerateOutcome GenerateResults(TExamSession& session)
{
    TBFrameBuffer& buffer = session.FrameBuffer();
    if (!IsAnalysedFrame(buffer, session.ReportFrame()))
        return TGenerateOutcome::NoReportFrame;
    const TExamResults results = buffer.ComputeExamResults();
    if (results.FrameCount == 0)
        return TGenerateOutcome::NoFramesInUse;
    session.KeepResults(ResultsAsStored(results));
    return TGenerateOutcome::Generated;
}

QString BackInUseQuestion(const std::vector<int>& frames)
{
    QStringList names;
    for (const int i : frames)
        names << QString::number(i + 1);
    if (names.size() == 1)
        return QStringLiteral("A imagem %1 foi marcada com \"Não usar\" e voltou a ser usada quando foi "
                              "redesenhada.\nUsá-la nos resultados?")
            .arg(names.front());
    const QString last = names.takeLast();
    return QStringLiteral("As imagens %1 e %2 foram marcadas com \"Não usar\" e voltaram a ser usadas quando foram "
                          "redesenhadas.\nUsá-las nos resultados?")
        .arg(names.join(QStringLiteral(", ")), last);
}

void SettleFramesBackInUse(TExamSession& session, bool keepInUse)
{
    for (const int i : session.FramesBackInUse())
        session.ChooseUse(i, !keepInUse);
}

TExame RecordToSave(const TExamSession& session, const QString& diagnosis, const QString& observations)
{
    TExame exam = session.Exam();
    exam.Olho = session.Eye();
    exam.FixSide = session.Fixation().Side;
    exam.FixPos = session.Fixation().Pos;
    if (session.Generated())
        FillExamFromResults(exam, session.Generated()->Results);
    exam.Diagnostico = StoredMemoText(diagnosis);
    exam.Observacao = StoredMemoText(observations);
    return exam;
}

bool TextsChangedSinceSave(const TExamSession& session, const QString& diagnosis, const QString& observations)
{
    const TExame& exam = session.Exam();
    // A stored text written elsewhere (without its last line break, with "\r\n") is compared as this program
    // stores it, so reopening it for review is never a change.
    return session.IsStored() && (StoredMemoText(diagnosis) != StoredMemoText(exam.Diagnostico) ||
                                  StoredMemoText(observations) != StoredMemoText(exam.Observacao));
}

bool SaveExamination(TExamSession& session, TDataModule1& module, const QString& diagnosis,
                     const QString& observations, const QString& programFolder, const QString& imagesRoot)
{
    if (!session.Generated()) {
        Dialogs().Warning(QStringLiteral("AVISO"), QStringLiteral("Não há resultados para salvar: clique em \"Gerar "
                                                                  "relatório\" na página \"Edição\" primeiro."));
        return false;
    }
    if (!session.ResultsCurrent()) {
        Dialogs().Warning(QStringLiteral("AVISO"), kStaleResultsMessage);
        return false;
    }
    TExame exam = RecordToSave(session, diagnosis, observations);
    const bool inserting = exam.ID == -1;
    TExaminationStore store(module, programFolder, imagesRoot);
    if (!store.SaveExamination(exam, session.Generated()->Pictures))
        return false;
    // The examination is saved once the commit has made it durable; a commit that fails keeps the capture,
    // the results and "Salvar", so nothing the operator did is lost.
    try {
        module.CommitAndRefresh(QStringLiteral("examination"));
    } catch (const std::exception& error) {
        UndoRefusedSave(module, exam, inserting);
        Dialogs().Error(kErrorCaption, QStringLiteral("O exame %1 não foi gravado: o banco de dados não confirmou "
                                                      "a gravação.\n\n%2")
                                           .arg(exam.ID)
                                           .arg(QString::fromUtf8(error.what())));
        return false;
    }
    // From now on the record is what the database holds, read back as a review and a reprint read it.
    TExame stored;
    try {
        if (!TDExamination(module).LoadExamination(exam.ID, stored))
            stored = exam;
    } catch (const std::exception&) {
        stored = exam; // committed; a read that fails now changes nothing stored
    }
    stored.MedicoID = exam.MedicoID; // the row's doctor, even one whose register row cannot be read now
    session.ResultsStored(stored);
    return true;
}

bool ReviseStoredTexts(TExamSession& session, TDataModule1& module, const QString& diagnosis,
                       const QString& observations)
{
    TExame exam = session.Exam();
    TExaminationStore store(module, QString());
    if (!store.ReviseTexts(exam, StoredMemoText(diagnosis), StoredMemoText(observations)))
        return false;
    try {
        module.CommitAndRefresh(QStringLiteral("examination"));
    } catch (const std::exception& error) {
        try {
            module.Rollback();
        } catch (const std::exception&) {
            // A connection that is gone keeps nothing of its transaction either.
        }
        Dialogs().Error(kErrorCaption, QStringLiteral("O laudo do exame %1 não foi alterado: o banco de dados não "
                                                      "confirmou a gravação.\n\n%2")
                                           .arg(exam.ID)
                                           .arg(QString::fromUtf8(error.what())));
        return false;
    }
    session.Exam().Diagnostico = exam.Diagnostico;
    session.Exam().Observacao = exam.Observacao;
    return true;
}
