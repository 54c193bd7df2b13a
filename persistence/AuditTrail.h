// The audit trail: appends who did what with a patient's data to AUDITORIA as a chain of hashes, and checks
// that the chain is still whole.
//
// The canonical text of a row, hashed with SHA-256 and stored as 64 lower-case hex digits in AUD_HASH, is UTF-8:
//
//   polycyte-auditoria-1
//   AUD_ID=<value>
//   AUD_MOMENTO=<value>
//   ... one line per field, in this order: AUD_ID, AUD_MOMENTO, AUD_USUARIO, AUD_ESTACAO, AUD_ACAO, AUD_TABELA,
//   AUD_REGISTRO, AUD_PACIENTE, AUD_DETALHE, AUD_ANTERIOR
//
// lines joined by "\n", none after the last. A value is "~" for null, otherwise "<n>:<text>" where n is the
// length of text in UTF-8 bytes, so no text (a detail with line breaks, a name with "=") can pass for another
// field. Numbers are written in decimal without leading zeros; AUD_MOMENTO as UTC "yyyy-MM-ddTHH:mm:ss.zzzZ"
// (milliseconds, the time stored truncated to them). AUD_ANTERIOR is the previous row's AUD_HASH ("~" for the
// first row), so each hash seals the whole trail before it. An empty text is never stored (it is stored null),
// but one written into a row later reads "0:" and breaks its hash.
//
// The moment is UTC so that rows of workstations in other time zones, and the hour a daylight-saving change
// repeats, still read in the order they were written.
//
// What the chain proves and what it does not: a row changed, inserted or removed in the middle breaks it; rows
// removed from the end leave no trace in the table itself (the count and the last hash Verify returns, kept
// elsewhere, show that), and whoever can write the table and recomputes every later hash can rewrite history,
// since the hash has no secret. The triggers refuse changes and removals to anyone who has not first disabled them.
#pragma once

#include "PolycyteError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

class TDataModule1;

// One action to record. Empty texts are stored null.
struct TAuditEntry {
    QDateTime Moment;   // when; invalid: now
    QString User;       // who (AUD_USUARIO, up to 60 characters); empty: the module's session user
    QString Station;    // on which workstation (AUD_ESTACAO, up to 100); empty: this machine's host name
    QString Action;     // what, e.g. "criar", "alterar", "salvar", "imprimir", "pdf", "dicom" (required, up to 40)
    QString Table;      // the table of the row acted on (AUD_TABELA, up to 31)
    std::optional<int> Row;     // that row's id
    std::optional<int> Patient; // the patient whose data it is
    QString Detail;     // the changes, as AuditChanges writes them
};

// One stored row of the trail; null columns are empty optionals.
struct TAuditRow {
    int Id = 0;
    QDateTime Moment; // UTC
    std::optional<QString> User;
    std::optional<QString> Station;
    QString Action;
    std::optional<QString> Table;
    std::optional<int> Row;
    std::optional<int> Patient;
    std::optional<QString> Detail;
    std::optional<QString> Previous;
    QString Hash;
};

// The canonical text of a row as described above (its Hash is left out).
QByteArray AuditCanonicalText(const TAuditRow& row);
// SHA-256 of the canonical text, 64 lower-case hex digits.
QString AuditHash(const TAuditRow& row);

// The fields whose value differs between before and after (a field missing on one side counts as null, and an
// empty text as null too) as compact JSON: {"FIELD":[before,after],...}, fields in alphabetical order, every
// character outside ASCII written as \uXXXX, so the text is stored the same in any character set. Dates and
// times are written in ISO 8601. Empty when nothing changed.
QString AuditChanges(const QVariantMap& before, const QVariantMap& after);

// The trail takes no more rows: its last number is the largest there is, or a row was written beside the chain.
// The message says so in the operator's words.
class EAuditTrailFull : public EPolycyteError {
public:
    using EPolycyteError::EPolycyteError;
};

struct TAuditAnchor;

// The result of checking the trail.
struct TAuditVerification {
    enum class TFault {
        None,
        Hash, // the row's fields no longer give its hash: it was changed
        Link, // the row does not name the hash of the row before it
        Gap,  // rows before it are missing (its number does not follow the previous one)
    };
    TFault Fault = TFault::None;
    int Rows = 0;        // rows read, up to the broken one
    int BrokenRow = 0;   // AUD_ID of the first broken row
    int MissingFrom = 0; // with Gap: the first missing number (the last is BrokenRow - 1)
    QString LastHash;    // when whole: the hash of the last row, empty without rows

    bool Ok() const { return Fault == TFault::None; }
    // Why the row is broken, in the operator's words; empty when whole.
    QString Reason() const;
    // When whole and not empty: the last row, to be kept outside the database (see TAuditAnchor).
    std::optional<TAuditAnchor> Anchor() const;
};

// One row of the trail named by its number and hash, written down outside the database (beside a backup, in the
// administrator's notes). Rows cut from the end of the trail, or a trail rewritten with every hash recomputed,
// leave the chain whole; only an anchor kept elsewhere shows them: the trail still holds the anchor while its row
// of that number has that hash.
struct TAuditAnchor {
    int Id = 0;
    QString Hash; // 64 lower-case hex digits

    // "<number>:<hash>", as polycyte-dbtool prints and reads it.
    QString Text() const;
    // Reads that text (blanks around it and upper-case hex digits are taken); no value when it is not one.
    static std::optional<TAuditAnchor> Parse(const QString& text);
};

// Whether the trail still holds an anchor.
enum class TAnchorCheck {
    Held,      // its row is there with its hash
    Missing,   // the trail has no row of that number: rows were cut from its end
    Different, // the row of that number has another hash: the trail was rewritten from there on (or before)
};

class TAuditTrail {
public:
    // Works in the module's transaction.
    explicit TAuditTrail(TDataModule1& module);

    // Appends the entry as the trail's next row, in the caller's transaction (started when none is): it becomes
    // durable with the caller's commit and goes away with its rollback. Returns the row as stored. The row holds
    // the trail's next number until that transaction ends, and another workstation's append waits for it, so append
    // as the last step before a commit. Throws EPolycyteError for an entry without action or with a text too long
    // for its column (the user and the station are cut to fit instead), EDatabaseError when the engine refuses.
    TAuditRow Append(const TAuditEntry& entry);

    // Reads every row in AUD_ID order, as the module's transaction sees them, and checks that the numbers follow
    // one another from 1, that each hash is that of its row and that each row names the previous one's hash.
    // Stops at the first broken row. Throws EDatabaseError when the rows cannot be read.
    TAuditVerification Verify();

    // Whether the row of the anchor's number still has the anchor's hash. Says nothing of the rows around it: a
    // whole chain (Verify) ties every row before it to it. Throws EDatabaseError when the trail cannot be read.
    TAnchorCheck Check(const TAuditAnchor& anchor);

    // What a glance at the end of the trail shows wrong, in the operator's words, for the administrator's attention
    // (empty when nothing): the last number taken (no more rows can follow it), a count of rows that does not match
    // the last number (rows removed, or written beside the chain), a last row that no longer gives its hash. Reads
    // two figures and one row, so it can run at every administrator's login; Verify is the full check. Throws
    // EDatabaseError when the trail cannot be read.
    QString Alert();

private:
    TDataModule1& FModule;
};
