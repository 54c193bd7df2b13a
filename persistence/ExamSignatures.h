// Signing a saved examination and the addenda made after it. A signature seals the examination's content: its
// figures, texts and pictures (SHA-256 of them kept in EXAME.EXM_ASSINATURA), and from then on the database
// refuses any change to it (trigger EXAME_ASSINADO_ALTERACAO). Corrections are addenda: dated, named and never
// changed. Each step runs on a short transaction of its own with its audit row, so the windows' lists stay open;
// the caller reloads what it shows.
#pragma once

#include "Records.h"

#include <QString>
#include <cstdint>

class TDataModule1;

class TExamSignatures {
public:
    // The longest addendum (ADENDO.ADE_TEXTO).
    static constexpr int kAddendumWidth = 2000;

    // imagesRoot: where the examination's pictures are looked for (ImageStore::Root).
    TExamSignatures(TDataModule1& module, QString imagesRoot);

    // The SHA-256 (64 lower-case hex digits) of what a signature seals: the stored row's content and the bytes of
    // its two pictures. Throws EPolycyteError naming a picture that cannot be read.
    QString ContentHash(const TExame& exam) const;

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
    // Whether the signed content is still what was signed: empty when it is, or the examination is unsigned;
    // otherwise what changed, in the operator's words.
    QString CheckSealed(const TExame& exam) const;

private:
    TExame Load(std::int32_t id);

    TDataModule1& FModule;
    QString FImagesRoot;
};
