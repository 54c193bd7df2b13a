// Signing a saved examination and the addenda made after it. A signature seals the examination's content (a
// SHA-256 kept in EXAME.EXM_ASSINATURA), and from then on the database refuses any change to it (trigger
// EXAME_ASSINADO_ALTERACAO). Corrections are addenda: dated, named and never changed. Each step runs on a short
// transaction of its own with its audit row, so the windows' lists stay open; the caller reloads what it shows.
//
// Two seals are in use. The first (64 hex digits) covers the row's figures and texts and the two pictures of the
// analysed region (Crop.bmp, Process.bmp). The second ("v2:" and the SHA-256 in unpadded base64url, which fits
// the column's 64 characters) covers everything the report prints or sends: the row's figures, traced figures,
// texts, eye, fixation, dates, doctor and order, the doctor's name and CRM, the patient's identity as printed
// (name, record number, birth date, sex) and the three pictures (Original.bmp, Crop.bmp, Process.bmp). It is the
// hash of a manifest, one line "<part>=<SHA-256 of the part>" per part, which the signature's audit row keeps, so
// a broken seal can name the parts that changed. New signatures get the second; the first stays verifiable.
#pragma once

#include "Records.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>

class TDataModule1;

// The patient as the report prints and sends it.
struct TSealedPatient {
    QString Name;
    std::int32_t Prontuario = 0;
    QDate BirthDate; // null when unknown
    QString Sex;
};

// What the seal of an examination says of its content now.
struct TSealCheck {
    enum class TState {
        Unsigned, // nothing to check
        Intact,   // the content is what was signed
        Broken,   // it is not, or it could not be read to tell
    };
    TState State = TState::Unsigned;
    int Version = 0;     // of a signed examination's seal: 1 or 2
    QStringList Changed; // Broken: the parts that changed, in the operator's words; empty when they cannot be told
    QString Problem;     // Broken: why the content could not be read to check it; else empty

    bool Broken() const { return State == TState::Broken; }
    // The warning that takes the signature line's place on a broken seal ("ATENÇÃO: ..."); empty otherwise.
    QString Warning() const;
    // What the first seal does not vouch for, said under an intact one of that version; empty otherwise.
    QString CoverageNote() const;
};

class TExamSignatures {
public:
    // The longest addendum (ADENDO.ADE_TEXTO).
    static constexpr int kAddendumWidth = 2000;

    // imagesRoot: where the examination's pictures are looked for (ImageStore::Root).
    TExamSignatures(TDataModule1& module, QString imagesRoot);

    // The first seal (64 lower-case hex digits): the stored row's content and the bytes of its two pictures.
    // Throws EPolycyteError naming a picture that cannot be read.
    QString ContentHash(const TExame& exam) const;
    // The second seal of the stored row, the patient as printed and the three pictures ("v2:..."), and its
    // manifest when given. Throws EPolycyteError naming a picture (Crop.bmp or Process.bmp) that cannot be read; a
    // missing Original.bmp is sealed as missing.
    QString Seal(const TExame& exam, const TSealedPatient& patient, QByteArray* manifest = nullptr) const;
    // The patient of the stored examination as the report prints it, read in the module's transaction.
    TSealedPatient PatientOf(std::int32_t patientId) const;

    // Why the session's user may not sign that stored examination (not a doctor's account, not its responsible
    // doctor, already signed); empty when they may.
    QString SignRefusal(const TExame& exam) const;
    // Signs the stored examination as the session's user: keeps who, when (now), the content's hash and the
    // signed PDF's path (in the examination's folder, already written). Throws EAccessDenied or EPolycyteError
    // with the refusal, EDatabaseError when the engine refuses; nothing is kept then.
    void Sign(std::int32_t id, const QString& signedPdf);
    // Adds an addendum by the session's user to a signed examination. Throws EAccessDenied, EPolycyteError for an
    // unsigned examination or an empty or too long text, EDatabaseError when the engine refuses.
    void AddAddendum(std::int32_t id, const QString& text);
    // Whether the signed content, with the patient as printed, is still what was signed. A second seal that broke
    // names what changed when the signature's audit row still holds its manifest.
    TSealCheck Check(const TExame& exam, const TSealedPatient& patient) const;
    // The same with the patient read now; empty when the content is what was signed or the examination is
    // unsigned, otherwise the warning (TSealCheck::Warning).
    QString CheckSealed(const TExame& exam) const;
    // Records in the audit trail ("selo violado" with what changed, apart from the module's transaction) that the
    // examination's seal was found broken. False when it could not be recorded; the copy carries the warning and
    // is refused for the archive either way.
    bool RecordBroken(const TExame& exam, const TSealCheck& check);

private:
    TExame Load(std::int32_t id);
    // The manifest the signature's audit row kept for that seal; empty when there is none that gives it.
    QByteArray SignedManifest(std::int32_t id, const QString& seal) const;

    TDataModule1& FModule;
    QString FImagesRoot;
};
