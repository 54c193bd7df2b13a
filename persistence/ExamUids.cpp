/*
 * Reads and keeps the parts of an examination's DICOM UIDs, each time inside RunApart. The parts
 * are the root and study UID stored in EXAME_UID, or else this database's number from DB_INFO,
 * which is drawn at random when it is empty. Parts and Keep both first check that EXAME_UID
 * exists; without it every examination counts as sent with an empty root. Parts checks what it
 * read only after RunApart returns, so its throws are raised outside the apart block.
 */
#include "ExamUids.h"

#include "PolycyteError.h"
#include "SqlError.h"
#include "UfrmDataModule.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>

namespace ExamUids {

namespace {

// True when EXAME_UID is listed in the Firebird catalog. When it is not, both public functions
// skip every read and write of that table.
bool Kept(TDataModule1& own)
{
    QSqlQuery query = own.Run(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'EXAME_UID'"));
    return query.next();
}

// Returns none when the examination has no row. A blank or null root also clears the study UID, so
// an empty Root always comes with an empty StudyUid.
std::optional<TSent> ReadSent(TDataModule1& own, int examId)
{
    QSqlQuery query = own.Run(QStringLiteral("select EXU_RAIZ, EXU_ESTUDOUID from EXAME_UID where EXU_EXAME = ?"), {examId});
    if (!query.next())
        return std::nullopt;
    TSent sent{query.value(0).toString().trimmed(), query.value(1).toString().trimmed()};
    if (sent.Root.isEmpty())
        sent.StudyUid.clear();
    return sent;
}

QString ReadNumber(TDataModule1& own)
{
    QSqlQuery query = own.Run(QStringLiteral("select first 1 DB_UIDRAIZ from DB_INFO"));
    // Empty when DB_INFO has no row or the column is null.
    return query.next() ? query.value(0).toString().trimmed() : QString();
}

} // namespace

QString NewDatabaseNumber()
{
    // Drawing from [10^12, 10^13) always gives 13 digits with a non-zero first digit. A draw of 5
    // gives 1000000000005, and the largest result is 9999999999999.
    constexpr quint64 low = 1'000'000'000'000ULL, high = 10'000'000'000'000ULL;
    return QString::number(low + QRandomGenerator::system()->generate64() % (high - low));
}

bool IsDatabaseNumber(const QString& text)
{
    // Compiled once. The anchors make the whole text match: "7" passes, while "0123" and a
    // 14-digit text fail.
    static const QRegularExpression number(QStringLiteral("^[1-9][0-9]{0,12}$"));
    return number.match(text).hasMatch();
}

TParts Parts(TDataModule1& module, int examId)
{
    TParts parts;
    module.RunApart([&](TDataModule1& own) {
        // Reset first, so the result holds only what this run of the block read.
        parts = TParts();
        if (!Kept(own)) {
            parts.Sent = TSent();
            return;
        }
        parts.Sent = ReadSent(own, examId);
        if (parts.Sent)
            return;
        parts.DatabaseNumber = ReadNumber(own);
        if (parts.DatabaseNumber.isEmpty()) {
            // Whichever workstation draws first keeps its number; the others read it.
            own.Run(QStringLiteral("update DB_INFO set DB_UIDRAIZ = ? where coalesce(DB_UIDRAIZ, '') = ''"),
                    {NewDatabaseNumber()});
            // Read again instead of using the drawn number. When another workstation filled the
            // column first, the update matched no row, and its number is the one kept.
            parts.DatabaseNumber = ReadNumber(own);
        }
    });
    if (parts.Sent && !parts.Sent->Root.isEmpty() && parts.Sent->StudyUid.isEmpty())
        throw EPolycyteError(QStringLiteral("O exame %1 tem raiz de UID guardada sem o UID do estudo (tabela EXAME_UID).")
                                 .arg(examId));
    // Only an examination without Sent needs the number. An empty text, such as one from a DB_INFO
    // with no row, fails here too.
    if (!parts.Sent && !IsDatabaseNumber(parts.DatabaseNumber))
        throw EPolycyteError(QStringLiteral("O número deste banco de dados para os UIDs DICOM (DB_INFO.DB_UIDRAIZ) "
                                            "não é válido: \"%1\". Ele deve ter de 1 a 13 algarismos, sem zero à "
                                            "esquerda.")
                                 .arg(parts.DatabaseNumber));
    return parts;
}

TSent Keep(TDataModule1& module, int examId, const QString& root, const QString& studyUid)
{
    TSent kept;
    module.RunApart([&](TDataModule1& own) {
        kept = TSent();
        if (!Kept(own))
            return;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Rebuilt from the UTC date and time without a time spec, so the bound value carries the
        // UTC clock reading.
        const QVariant moment = QDateTime(now.date(), now.time());
        // An examination that has its identifiers keeps them; a row without root is filled in once.
        own.Run(QStringLiteral("update EXAME_UID set EXU_RAIZ = ?, EXU_ESTUDOUID = ?, EXU_MOMENTO = ? "
                               "where EXU_EXAME = ? and EXU_RAIZ is null"),
                {root, studyUid, moment, examId});
        // Selecting from the one-row RDB$DATABASE gives the insert a single source row, which the
        // not-exists test drops when any row exists. With the update above, a row that already has
        // a root is never changed.
        own.Run(QStringLiteral("insert into EXAME_UID (EXU_EXAME, EXU_RAIZ, EXU_ESTUDOUID, EXU_MOMENTO) "
                               "select ?, ?, ?, ? from RDB$DATABASE "
                               "where not exists (select 1 from EXAME_UID where EXU_EXAME = ?)"),
                {examId, root, studyUid, moment, examId});
        // Returns what is stored now. That is the given root and study only when this call wrote
        // them.
        kept = ReadSent(own, examId).value_or(TSent());
    });
    return kept;
}

} // namespace ExamUids
