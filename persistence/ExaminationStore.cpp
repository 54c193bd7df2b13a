/*
 * Saves examinations and their pictures. SaveExamination checks the right to save, the chosen
 * doctor and patient, the signature, the diagnosis and the picture path. Inside a savepoint it
 * then writes the EXAME row, makes the examination's folder, writes three bitmaps, stores their
 * paths and appends an audit entry. ReviseTexts changes only the diagnosis and observations of a
 * stored, unsigned examination, under the same savepoint. Neither commits: both roll back to the
 * savepoint on failure and leave the commit to the caller. Every refusal goes through Fail, which
 * keeps the message in FLastError and shows it.
 */
#include "ExaminationStore.h"

#include "ActionAudit.h"
#include "Dialogs.h"
#include "ImageStore.h"
#include "NumberFormat.h"
#include "PolycyteError.h"
#include "SharedFiles.h"
#include "UBFrameBuffer.h"
#include "UDataBasePolycyte.h"
#include "UfrmDataModule.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <cmath>

namespace {

// Both operations open and release this savepoint, so each can undo its own writes without ending
// the caller's transaction.
const QString kSavepoint = QStringLiteral("SAVE_EXAME");
const QString kSignedText = QStringLiteral("O exame foi assinado: seu conteúdo não pode ser alterado. Registre a "
                                           "correção como adendo. Nada foi gravado.");

} // namespace

// The pictures in TReportPictures' order: original, crop, processed.
TReportPictures PicturesOf(const TFrameRecord& frame) { return {frame.Image, frame.CropImage, frame.ProcessedImage}; }

TReportPictures PicturesOf(const TBFrameBuffer& buffer, int reportFrame)
{
    // A reportFrame out of range, such as -1 or FrameCount(), falls back to the saved frame. When
    // that is negative too, the result is empty, and SaveExamination refuses it as having no
    // pictures.
    const int frame = reportFrame >= 0 && reportFrame < buffer.FrameCount() ? reportFrame : buffer.SavedFrameIndex();
    return frame < 0 ? TReportPictures{} : PicturesOf(buffer.Frame(frame));
}

// FSharedRoot is set when a non-blank images path is given. SaveExamination then requires the root
// to exist instead of letting it be created.
TExaminationStore::TExaminationStore(TDataModule1& dataModule, const QString& programFolder, const QString& imagesRoot)
    : FModule(dataModule), FRoot(ImageStore::Root(programFolder, imagesRoot)),
      FSharedRoot(!imagesRoot.trimmed().isEmpty())
{
}

// An id of 0 means none chosen. Only the first missing choice is reported, doctor before patient.
QStringList TExaminationStore::Validate(const TExame& exam)
{
    if (exam.MedicoID == 0)
        return {QStringLiteral("Selecione um Médico Responsável!")};
    if (exam.PacienteID == 0)
        return {QStringLiteral("Selecione um paciente!")};
    return {};
}

// Uses the program's default root and ignores any configured images path, unlike Folder.
QString TExaminationStore::ImageFolder(const QString& programFolder, std::int32_t id)
{
    return ImageStore::ExaminationFolder(ImageStore::Root(programFolder, {}), id);
}

QString TExaminationStore::Folder(std::int32_t id) const { return ImageStore::ExaminationFolder(FRoot, id); }

QString TExaminationStore::ImagePathError(const QString& folder)
{
    // Only the two paths the row stores are measured; Original.bmp's path is never stored. An
    // empty result means both fit kMaxImagePath.
    for (const char* file : {"Crop.bmp", "Process.bmp"}) {
        const QString path = QDir::toNativeSeparators(QDir(folder).filePath(QLatin1String(file)));
        if (path.size() > kMaxImagePath)
            return QStringLiteral("O caminho das imagens do exame tem mais de %1 caracteres e não cabe no banco de "
                                  "dados:\n%2\nInstale o programa numa pasta de caminho mais curto. Nada foi gravado.")
                .arg(kMaxImagePath)
                .arg(path);
    }
    return {};
}

void TExaminationStore::Step(TSaveStep step)
{
    if (BeforeStep)
        BeforeStep(step);
}

void TExaminationStore::Fail(const QString& message)
{
    FLastError = message;
    Dialogs().Error(QStringLiteral("ERRO"), message);
}

QString TExaminationStore::DiagnosisRefusal(const TSessionUser& user, const QString& stored, const QString& given)
{
    // Any user with the Report right passes. Other users pass only when the diagnosis is unchanged
    // apart from blanks at its ends; for a new examination the stored text is empty, so any
    // non-blank diagnosis from them is refused.
    if (user.Allows(TRight::Report) || stored.trimmed() == given.trimmed())
        return {};
    return QStringLiteral("O diagnóstico é escrito pelo médico: o perfil %1 pode escrever as observações, mas não "
                          "o diagnóstico. Nada foi gravado.")
        .arg(RoleName(user.Role));
}

QString TExaminationStore::RevisionRefusal(const TSessionUser& user, std::int32_t doctor, bool isSigned)
{
    // Checked in order: signature, the Report right, a logged-in account (Id 0 means none), and
    // whether the account's doctor is the examination's. The first check that fails gives the
    // message.
    if (isSigned)
        return kSignedText;
    if (!user.Allows(TRight::Report))
        return EAccessDenied(TRight::Report, user.Role).Message();
    if (user.Id == 0)
        return QStringLiteral("Para alterar o laudo de um exame salvo é preciso entrar com a conta do médico "
                              "responsável ([SECURITY] login=1).");
    if (!user.Doctor || *user.Doctor != doctor)
        return QStringLiteral("Somente o médico responsável pelo exame pode alterar o diagnóstico e as observações "
                              "depois de salvo.");
    return {};
}

void TExaminationStore::RefuseDiagnosis(const TExame& exam, const QString& refusal)
{
    // The attempt is the trail's as much as a change would be; a trail that cannot take it changes nothing of the
    // refusal.
    try {
        // Ids are recorded only when positive, so a new examination's -1 is recorded as no id.
        ActionAudit::Record(FModule,
                            {AuditEntry(QStringLiteral("diagnóstico recusado"), QStringLiteral("EXAME"),
                                        exam.ID > 0 ? std::optional<int>(exam.ID) : std::nullopt,
                                        exam.PacienteID > 0 ? std::optional<int>(exam.PacienteID) : std::nullopt,
                                        RoleName(FModule.User.Role))},
                            QStringLiteral("Salvar"));
    } catch (const std::exception&) {
    }
    Fail(refusal);
}

bool TExaminationStore::ReviseTexts(TExame& exam, const QString& diagnosis, const QString& observations)
{
    FLastError.clear();
    QVariantMap before;
    std::int32_t doctor = 0;
    bool isSigned = false;
    try {
        TQuery& row = FModule.Lookup(QStringLiteral("select EXM_MEDICO, EXM_ASSINADOEM from EXAME where EXM_ID = :id"),
                                     {{QStringLiteral("id"), exam.ID}});
        // A missing row is its own failure, so the checks below never run with a doctor of 0 and
        // unsigned defaults.
        if (row.Eof()) {
            row.Close();
            Fail(QStringLiteral("O exame %1 não foi encontrado no banco de dados. Nada foi gravado.").arg(exam.ID));
            return false;
        }
        doctor = row.FieldByName(QStringLiteral("EXM_MEDICO")).toInt();
        isSigned = !row.FieldByName(QStringLiteral("EXM_ASSINADOEM")).isNull();
        row.Close();
        before = ActionAudit::StoredValues(FModule, QStringLiteral("EXAME"), QStringLiteral("EXM_ID"), exam.ID,
                                           {QStringLiteral("EXM_DIAGNOSTICO"), QStringLiteral("EXM_OBSERVACAO")});
    } catch (const std::exception& error) {
        Fail(ErrorText(error));
        return false;
    }
    if (const QString refusal = RevisionRefusal(FModule.User, doctor, isSigned); !refusal.isEmpty()) {
        Fail(refusal);
        return false;
    }
    if (const QString refusal =
            DiagnosisRefusal(FModule.User, before.value(QStringLiteral("EXM_DIAGNOSTICO")).toString(), diagnosis);
        !refusal.isEmpty()) {
        RefuseDiagnosis(exam, refusal);
        return false;
    }
    // Compared after Comparable, as WriteRow does with its values. No difference means no write
    // and no audit entry, though exam still takes the given texts.
    const QVariantMap after = ActionAudit::Comparable(
        {{QStringLiteral("EXM_DIAGNOSTICO"), diagnosis}, {QStringLiteral("EXM_OBSERVACAO"), observations}});
    const QString changes = AuditChanges(before, after);
    if (changes.isEmpty()) {
        exam.Diagnostico = diagnosis;
        exam.Observacao = observations;
        return true; // nothing to store
    }
    bool inSavepoint = false;
    try {
        // Joins the caller's transaction when one is open.
        if (!FModule.InTransaction())
            FModule.StartTransaction();
        FModule.Execute(QStringLiteral("savepoint ") + kSavepoint);
        inSavepoint = true;
        // Only the two texts, and only while unsigned: a signature made on another workstation meanwhile wins.
        QSqlQuery update = FModule.Run(QStringLiteral("update EXAME set EXM_DIAGNOSTICO = ?, EXM_OBSERVACAO = ? "
                                                      "where EXM_ID = ? and EXM_ASSINADOEM is null"),
                                       {diagnosis, observations, exam.ID});
        // Zero rows means the examination was signed or removed after the read above. The throw
        // rolls back to the savepoint and shows the signed message.
        if (update.numRowsAffected() != 1)
            throw EPolycyteError(kSignedText);
        update.finish();
        // Written inside the same savepoint, so the entry and the update stand or fall together.
        ActionAudit::AppendToWrite(
            FModule, AuditEntry(QStringLiteral("salvar"), QStringLiteral("EXAME"), exam.ID, exam.PacienteID, changes),
            QStringLiteral("o exame"));
        FModule.Execute(QStringLiteral("release savepoint ") + kSavepoint);
    } catch (const std::exception& error) {
        if (inSavepoint) {
            try {
                FModule.Execute(QStringLiteral("rollback to savepoint ") + kSavepoint);
                FModule.Execute(QStringLiteral("release savepoint ") + kSavepoint);
            } catch (const std::exception&) {
                // The connection is gone: its transaction, and the change with it, is never committed.
            }
        }
        Fail(ErrorText(error));
        return false;
    }
    // Only a successful write reaches here, so after a failure exam still holds its earlier texts.
    exam.Diagnostico = diagnosis;
    exam.Observacao = observations;
    return true;
}

namespace {

// An empty text stored as null: an examination without an order has none.
QVariant Nullable(const QString& text)
{
    // A null of string type, so the driver binds a typed null.
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

} // namespace

// Builds the insert or update from the values table, binding each column under its own name. On
// insert exam.ID gets the new id and the result is empty; on update the result is the audit change
// list.
QString TExaminationStore::WriteRow(TExame& exam)
{
    const TCellFigures& f = exam.Figures;
    const std::optional<TTracedFigures>& b = exam.Bordas;
    // Each column with its value, bound to a parameter named after the column. Who, whose, which eye and with
    // what instrument, and the order it was made for, are written by an
    // insert only.
    struct TColumnValue {
        const char* column;
        bool insertOnly;
        QVariant value;
    };
    const TColumnValue values[] = {
        {"Exm_Medico", true, exam.MedicoID},
        {"Exm_Paciente", true, exam.PacienteID},
        {"Exm_Data", false, NumberFormat::StrToDate(exam.Data)},
        {"Exm_Hora", false, NumberFormat::StrToTime(exam.Hora)},
        {"Exm_Olho", true, exam.Olho},
        {"Exm_FIX_Side", false, exam.FixSide},
        {"Exm_FIX_POS", false, int(exam.FixPos)},
        {"Exm_Firmware", true, exam.Firmware},
        {"Exm_Software", true, exam.Software},
        {"Exm_TotalCelulas", false, int(f.CellCount)},
        {"Exm_AreaAnalisada", false, f.AnalysedArea},
        {"Exm_Densidade", false, int(f.Density)},
        {"Exm_DP", false, f.AreaSD},
        {"Exm_AreaMin", false, f.MinArea},
        {"Exm_AreaMed", false, f.MeanArea},
        {"Exm_AreaMax", false, f.MaxArea},
        {"Exm_Hexagonais", false, int(f.Sides6)},
        {"Exm_CoefVar", false, f.AreaCV},
        {"Exm_TotalIMG", false, exam.TotalIMG},
        {"Exm_Paquimetria", false, exam.PaqMed ? QVariant(*exam.PaqMed) : QVariant(QMetaType::fromType<int>())},
        {"Exm_CelulasContadas", false,
         exam.CelulasContadas ? QVariant(*exam.CelulasContadas) : QVariant(QMetaType::fromType<int>())},
        {"Exm_PrecisaoDens", false,
         exam.PrecisaoDensidade ? QVariant(*exam.PrecisaoDensidade) : QVariant(QMetaType::fromType<double>())},
        {"Exm_MorphoInfo", false, BuildMorphoInfo(f)},
        {"Exm_MegatInfo", false, BuildMegatInfo(f)},
        {"Exm_Diagnostico", false, exam.Diagnostico},
        {"Exm_Observacao", false, exam.Observacao},
        {"Exm_Bordas_Celulas", false, b ? QVariant(b->CellCount) : QVariant(QMetaType::fromType<int>())},
        {"Exm_Bordas_Densidade", false,
         b ? QVariant(static_cast<int>(std::lround(b->Density))) : QVariant(QMetaType::fromType<int>())},
        {"Exm_Bordas_AreaMed", false, b ? QVariant(b->MeanArea) : QVariant(QMetaType::fromType<double>())},
        {"Exm_Bordas_CoefVar", false, b ? QVariant(b->AreaCV) : QVariant(QMetaType::fromType<double>())},
        {"Exm_Bordas_Hexagonais", false, b ? QVariant(b->HexagonalPercent) : QVariant(QMetaType::fromType<double>())},
        {"Exm_Acesso", true, Nullable(exam.Acesso)},
        {"Exm_Procedimento", true, Nullable(exam.ProcedimentoID)},
        {"Exm_EstudoUID", true, Nullable(exam.EstudoUID)},
    };
    TQuery& query = FModule.IBQuery;
    // IBQuery belongs to the module; Clear drops an earlier statement and its parameters.
    query.Clear();
    // -1 marks a new examination; any other id is updated.
    const bool inserting = exam.ID == -1;
    QStringList columns, parameters, assignments;
    QVariantMap written;
    for (const TColumnValue& v : values) {
        // An update skips insert-only columns, so doctor, patient, eye, firmware, software,
        // accession, procedure and study UID never change on a new save.
        if (v.insertOnly && !inserting)
            continue;
        const QString column = QLatin1String(v.column);
        columns << column;
        parameters << QLatin1Char(':') + column;
        assignments << column + QStringLiteral("=:") + column;
        query.ParamByName(column, v.value);
        written.insert(column, v.value);
    }
    if (inserting) {
        // The id comes back from the insert itself: the highest id of the table may be another workstation's.
        query.SQL << QStringLiteral("insert into Exame (") + columns.join(QLatin1Char(',')) + QLatin1Char(')')
                  << QStringLiteral("values (") + parameters.join(QLatin1Char(',')) + QLatin1Char(')')
                  << QStringLiteral("returning Exm_Id");
        FModule.Open(query);
        exam.ID = query.FieldByName(QStringLiteral("EXM_ID")).toInt();
        query.Close();
        return {};
    }
    // A stored examination saved again: the trail keeps what the save changed.
    const QVariantMap before =
        ActionAudit::StoredValues(FModule, QStringLiteral("EXAME"), QStringLiteral("EXM_ID"), exam.ID, columns);
    query.SQL << QStringLiteral("update Exame set ") + assignments.join(QLatin1Char(','))
              << QStringLiteral("where Exm_ID=:IDExame");
    query.ParamByName(QStringLiteral("IDExame"), exam.ID);
    FModule.ExecSQL(query);
    return AuditChanges(before, ActionAudit::Comparable(written));
}

bool TExaminationStore::SaveExamination(TExame& exam, const TReportPictures& pictures)
{
    FLastError.clear();
    try {
        // Checked before anything is read from the database.
        RequireRight(FModule.User, TRight::Save);
    } catch (const EAccessDenied& refusal) {
        Fail(refusal.Message());
        return false;
    }
    if (const QStringList errors = Validate(exam); !errors.isEmpty()) {
        Fail(errors.first());
        return false;
    }
    // PicturesOf gives empty pictures when there is no frame, and any missing picture stops the
    // save here.
    if (pictures.Original.isNull() || pictures.Crop.isNull() || pictures.Processed.isNull()) {
        Fail(QStringLiteral("O exame não tem imagens para gravar."));
        return false;
    }
    // A signed examination keeps what was signed: saving it again would replace the reported figures and
    // pictures. The database refuses it too; asking first leaves the pictures on disk untouched.
    QString storedDiagnosis;
    if (exam.ID != -1) {
        try {
            TQuery& signedRow =
                FModule.Lookup(QStringLiteral("select EXM_ASSINADOEM, EXM_DIAGNOSTICO from EXAME where EXM_ID = :id"),
                               {{QStringLiteral("id"), exam.ID}});
            const bool isSigned = !signedRow.Eof() && !signedRow.FieldByName(QStringLiteral("EXM_ASSINADOEM")).isNull();
            storedDiagnosis = signedRow.FieldByName(QStringLiteral("EXM_DIAGNOSTICO")).toString();
            signedRow.Close();
            if (isSigned) {
                Fail(kSignedText);
                return false;
            }
        } catch (const std::exception& error) {
            Fail(ErrorText(error));
            return false;
        }
    }
    if (const QString refusal = DiagnosisRefusal(FModule.User, storedDiagnosis, exam.Diagnostico); !refusal.isEmpty()) {
        RefuseDiagnosis(exam, refusal);
        return false;
    }
    // A path that cannot fit its column is refused before anything is written; a new examination's id has at
    // least four digits, and the path is checked again once the id is known.
    if (const QString error = ImagePathError(Folder(std::max(exam.ID, 0))); !error.isEmpty()) {
        Fail(error);
        return false;
    }
    // Making a shared root that is missing would put the pictures on this workstation's own disk, out of the
    // others' sight.
    if (FSharedRoot && !QFileInfo(FRoot).isDir()) {
        Fail(QStringLiteral("A pasta das imagens dos exames não foi encontrada:\n%1\nVerifique se a pasta "
                            "compartilhada está disponível nesta estação ([DATABASE] imagesPath). Nada foi gravado.")
                 .arg(QDir::toNativeSeparators(FRoot)));
        return false;
    }

    // Works on a copy stamped with the current date and time. A failure leaves the caller's exam,
    // and its -1 id, as it was; only success copies the copy back.
    TExame saved = exam;
    const QDateTime now = QDateTime::currentDateTime();
    saved.Data = NumberFormat::DateToStr(now.date());
    saved.Hora = NumberFormat::TimeToStr(now.time());
    QString createdFolder; // the examination's folder when this save made it, removed again on failure
    QStringList writtenFiles;
    bool inSavepoint = false;
    bool shownWhole = false; // a message of this store, not the engine's
    bool pathTooLong = false;
    try {
        if (!FModule.InTransaction())
            FModule.StartTransaction();
        FModule.Execute(QStringLiteral("savepoint ") + kSavepoint);
        inSavepoint = true;
        Step(TSaveStep::Statement);
        const QString changes = WriteRow(saved);

        const QString folder = Folder(saved.ID);
        if (const QString error = ImagePathError(folder); !error.isEmpty()) {
            pathTooLong = true;
            throw EPolycyteError(error);
        }
        // Pictures go only into the examination's own folder below the root: not through a folder or a picture
        // that is a link to somewhere else.
        if (const QString refusal = ImageStore::WriteRefusal(folder, FRoot); !refusal.isEmpty())
            throw EPolycyteError(refusal);
        Step(TSaveStep::Folder);
        // Tests the caller's exam, whose id is still -1 for a new one; saved.ID already holds the
        // id from the insert.
        const bool inserted = exam.ID == -1;
        // A stored examination whose folder is missing also gets one made, and that folder is
        // removed on failure like a new one's.
        if (inserted || !QFileInfo(folder).isDir()) {
            // A new examination's folder is made exclusively: one that exists already belongs to something
            // else (another workstation, an earlier database) and is neither written into nor removed.
            const QString parent = QFileInfo(folder).absolutePath();
            const QString name = QFileInfo(folder).fileName();
            if (inserted && QFileInfo::exists(folder))
                throw EPolycyteError(QStringLiteral("A pasta de imagens %1 já existe e não pertence a este exame; "
                                                    "ela não foi alterada. Nada foi gravado.")
                                         .arg(QDir::toNativeSeparators(folder)));
            SharedFiles::MakeFolder(parent);
            // mkdir fails when the folder exists. A folder made by another workstation between the
            // exists check and here is therefore reported, not used.
            if (!QDir(parent).mkdir(name) || !SharedFiles::SetMode(folder, SharedFiles::kFolderMode))
                throw EPolycyteError(
                    QFileInfo::exists(folder)
                        ? QStringLiteral("A pasta de imagens %1 foi criada por outra estação ao "
                                         "mesmo tempo. Nada foi gravado.")
                              .arg(QDir::toNativeSeparators(folder))
                        : QStringLiteral("Não foi possível criar a pasta %1").arg(QDir::toNativeSeparators(folder)));
            createdFolder = folder;
        }
        const QDir dir(folder);
        const QString crop = QDir::toNativeSeparators(dir.filePath(QStringLiteral("Crop.bmp")));
        const QString processed = QDir::toNativeSeparators(dir.filePath(QStringLiteral("Process.bmp")));
        // Each path is listed before its bitmap is written, so a write that fails midway can still
        // be cleaned up. Original's path keeps Qt's separators and is never stored.
        for (const auto& [image, path] :
             {std::pair{&pictures.Original, dir.filePath(QStringLiteral("Original.bmp"))},
              std::pair{&pictures.Crop, crop}, std::pair{&pictures.Processed, processed}}) {
            writtenFiles << path;
            ImageStore::WriteBitmap(*image, path);
            Step(TSaveStep::PictureWritten);
        }

        Step(TSaveStep::PathUpdate);
        TQuery& query = FModule.IBQExame;
        query.Clear();
        query.SQL << QStringLiteral("update exame set Exm_IMG_CROP_ORIG=:Crop, Exm_IMG_CROP_PROC=:Processada")
                  << QStringLiteral("Where Exm_ID=:IDExame");
        query.ParamByName(QStringLiteral("Crop"), crop);
        query.ParamByName(QStringLiteral("Processada"), processed);
        query.ParamByName(QStringLiteral("IDExame"), saved.ID);
        FModule.ExecSQL(query);
        saved.ImgCropOrig = crop;
        saved.ImgCropProc = processed;
        // The trail's row comes last: it holds the trail's next number until the caller's commit, just after.
        Step(TSaveStep::Audit);
        // EAuditNotRecorded carries its own message, which is shown whole instead of as a database
        // error.
        try {
            ActionAudit::AppendToWrite(
                FModule,
                AuditEntry(QStringLiteral("salvar"), QStringLiteral("EXAME"), saved.ID, saved.PacienteID, changes),
                QStringLiteral("o exame"));
        } catch (const EAuditNotRecorded&) {
            shownWhole = true;
            throw;
        }
        FModule.Execute(QStringLiteral("release savepoint ") + kSavepoint);
    } catch (const std::exception& error) {
        if (inSavepoint) {
            try {
                FModule.Execute(QStringLiteral("rollback to savepoint ") + kSavepoint);
                FModule.Execute(QStringLiteral("release savepoint ") + kSavepoint);
            } catch (const std::exception&) {
                // The connection is gone: its transaction, and the row with it, is never committed.
            }
        }
        // Only what this save made is removed. A stored examination's existing folder keeps any
        // pictures already written into it.
        if (!createdFolder.isEmpty())
            QDir(createdFolder).removeRecursively();
        else if (exam.ID == -1)
            for (const QString& file : writtenFiles)
                QFile::remove(file);
        // Messages of EPolycyteError are taken whole; other exceptions give what().
        const EPolycyteError* own = dynamic_cast<const EPolycyteError*>(&error);
        const QString message = own ? own->Message() : QString::fromUtf8(error.what());
        // Path and audit messages are shown as written. Other failures go to the database error
        // display, and FLastError keeps their first 150 characters.
        if (pathTooLong || shownWhole) {
            Fail(message);
        } else {
            FLastError = message.left(150);
            TBDPolycyte::ShowDatabaseError(TRecordKind::Examination, message);
        }
        return false;
    }
    exam = saved;
    return true;
}
