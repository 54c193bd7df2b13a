/*
 * Writes the examinations of a patient list as CSV or JSON. FromClause wraps the list's statement
 * into a from clause that reaches each listed patient's examinations, and Run prepares and binds
 * it. Row turns each result row into one value per kColumns entry, and CsvValue or AppendJsonValue
 * formats each value by its column's kind. Write first counts the rows for progress, then streams
 * them through TWriter, which hands the device pieces of about a mebibyte. kSelect and TField must
 * keep the same column order, and Row must append values in kColumns' order.
 */
#include "ExaminationExport.h"

#include "CellFigures.h"
#include "ExamResults.h"
#include "NumberFormat.h"
#include "PatientAge.h"
#include "PolycyteError.h"
#include "SqlError.h"
#include "StoredValues.h"
#include "UfrmDataModule.h"

#include <QFileInfo>
#include <QIODevice>
#include <QLocale>
#include <QSaveFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <array>
#include <cmath>

namespace ExaminationExport {

namespace {

// Integer and Decimal are written as numbers. In CSV, Date and Time go through NumberFormat; in
// JSON they become ISO strings. Text goes through CsvCell or is written as a JSON string.
enum class TKind { Integer, Decimal, Text, Date, Time };

// Title heads the CSV column and Key names the JSON property; both are UTF-8 literals read with
// fromUtf8.
struct TColumn {
    const char* Title;
    const char* Key;
    TKind Kind;
};

// The columns in their order. The side counts and area bins come from the stored count texts.
const std::array kColumns{
    TColumn{"Exame", "exame", TKind::Integer},
    TColumn{"Prontuário", "prontuario", TKind::Integer},
    TColumn{"Sexo", "sexo", TKind::Text},
    TColumn{"Idade", "idade", TKind::Integer},
    TColumn{"Data", "data", TKind::Date},
    TColumn{"Hora", "hora", TKind::Time},
    TColumn{"Olho", "olho", TKind::Text},
    TColumn{"Fixação lado", "fixacao_lado", TKind::Text},
    TColumn{"Fixação hora", "fixacao_hora", TKind::Integer},
    TColumn{"Médico", "medico", TKind::Text},
    TColumn{"CRM", "crm", TKind::Text},
    TColumn{"Imagens", "imagens", TKind::Integer},
    TColumn{"Células", "celulas", TKind::Integer},
    TColumn{"Área analisada (mm²)", "area_analisada_mm2", TKind::Decimal},
    TColumn{"Densidade (cel/mm²)", "densidade_cel_mm2", TKind::Integer},
    TColumn{"Desvio padrão (µm²)", "desvio_padrao_um2", TKind::Decimal},
    TColumn{"Área mínima (µm²)", "area_minima_um2", TKind::Decimal},
    TColumn{"Área média (µm²)", "area_media_um2", TKind::Decimal},
    TColumn{"Área máxima (µm²)", "area_maxima_um2", TKind::Decimal},
    TColumn{"Hexagonais", "hexagonais", TKind::Integer},
    TColumn{"Coef. de variação", "coef_variacao", TKind::Decimal},
    TColumn{"Paquimetria (µm)", "paquimetria_um", TKind::Integer},
    TColumn{"4 lados", "lados_4", TKind::Integer},
    TColumn{"5 lados", "lados_5", TKind::Integer},
    TColumn{"6 lados", "lados_6", TKind::Integer},
    TColumn{"7 lados", "lados_7", TKind::Integer},
    TColumn{"Outros lados", "lados_outros", TKind::Integer},
    TColumn{"Faixa de área 1", "faixa_area_1", TKind::Integer},
    TColumn{"Faixa de área 2", "faixa_area_2", TKind::Integer},
    TColumn{"Faixa de área 3", "faixa_area_3", TKind::Integer},
    TColumn{"Faixa de área 4", "faixa_area_4", TKind::Integer},
    TColumn{"Faixa de área 5", "faixa_area_5", TKind::Integer},
    TColumn{"Faixa de área 6", "faixa_area_6", TKind::Integer},
    TColumn{"Faixa de área 7", "faixa_area_7", TKind::Integer},
    TColumn{"Firmware", "firmware", TKind::Text},
    TColumn{"Software", "software", TKind::Text},
    TColumn{"Diagnóstico", "diagnostico", TKind::Text},
    TColumn{"Observações", "observacoes", TKind::Text},
    // Kept since the examination stores them; empty for one stored before. Last, so the columns before keep
    // their places for the spreadsheets built on them.
    TColumn{"Células contadas", "celulas_contadas", TKind::Integer},
    TColumn{"Precisão da densidade (%)", "precisao_densidade_pct", TKind::Decimal},
    // The figures of the cells traced along their borders ("Por bordas"), as the report prints them; empty for an
    // examination stored before they were.
    TColumn{"Células por bordas", "bordas_celulas", TKind::Integer},
    TColumn{"Densidade por bordas (cel/mm²)", "bordas_densidade_cel_mm2", TKind::Integer},
    TColumn{"Área média por bordas (µm²)", "bordas_area_media_um2", TKind::Decimal},
    TColumn{"Coef. de variação por bordas", "bordas_coef_variacao", TKind::Decimal},
    TColumn{"Hexagonais por bordas (%)", "bordas_hexagonais_pct", TKind::Decimal},
};
// The seven area-bin columns are listed by hand. Any other bin count would shift every later
// column, so the build stops instead.
static_assert(kAreaBinCount == 7, "one column for each area bin");

// The columns of the statement, in the order Row reads them.
enum TField {
    // Each enumerator is the zero-based index of its column in kSelect, from fId at 0 to
    // fTracedHexagonal at 34. A new select column needs its field at the same place.
    fId,
    fProntuario,
    fSex,
    fBirth,
    fDate,
    fTime,
    fEye,
    fFixSide,
    fFixPos,
    fDoctor,
    fCrm,
    fFrames,
    fCells,
    fArea,
    fDensity,
    fSD,
    fMinArea,
    fMeanArea,
    fMaxArea,
    fHexagonal,
    fCV,
    fThickness,
    fMorphoInfo,
    fMegatInfo,
    fFirmware,
    fSoftware,
    fDiagnosis,
    fNotes,
    fCountedCells,
    fPrecision,
    fTracedCells,
    fTracedDensity,
    fTracedMeanArea,
    fTracedCV,
    fTracedHexagonal
};

// Ends with a space so FromClause's text can follow directly. PAC_NASCIMENTO is read only to
// compute the age and is never written.
const QString kSelect = QStringLiteral(
    "select E.EXM_ID, P.PAC_PRONTUARIO, P.PAC_SEXO, P.PAC_NASCIMENTO, E.EXM_DATA, E.EXM_HORA, E.EXM_OLHO, "
    "E.EXM_FIX_SIDE, E.EXM_FIX_POS, M.MED_NOME, M.MED_CRM, E.EXM_TOTALIMG, E.EXM_TOTALCELULAS, "
    "E.EXM_AREAANALISADA, E.EXM_DENSIDADE, E.EXM_DP, E.EXM_AREAMIN, E.EXM_AREAMED, E.EXM_AREAMAX, "
    "E.EXM_HEXAGONAIS, E.EXM_COEFVAR, E.EXM_PAQUIMETRIA, E.EXM_MORPHOINFO, E.EXM_MEGATINFO, E.EXM_FIRMWARE, "
    "E.EXM_SOFTWARE, E.EXM_DIAGNOSTICO, E.EXM_OBSERVACAO, E.EXM_CELULASCONTADAS, E.EXM_PRECISAODENS, "
    "E.EXM_BORDAS_CELULAS, E.EXM_BORDAS_DENSIDADE, E.EXM_BORDAS_AREAMED, E.EXM_BORDAS_COEFVAR, "
    "E.EXM_BORDAS_HEXAGONAIS ");

// The examinations of the list's patients. The list is read once, each patient only once even when it lists
// one row per examination date, and each patient's examinations are reached through their patient index, in the
// order of the patients' ids. The list's own order is dropped: walking the name index in order reads the patient
// table page by page at random, which made a clinic's whole list several times slower, and a set of ids needs
// no order.
QString FromClause(const TExportSelection& selection)
{
    // Only the last line is tested, so the list statement's order by must stand alone on its final
    // line to be dropped. The test ignores case.
    QStringList lines = selection.PatientListSql.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().trimmed().startsWith(QLatin1String("order by"), Qt::CaseInsensitive))
        lines.removeLast();
    // distinct gives each listed patient one row, so no examination is written twice when the list
    // repeats a patient. The left join keeps examinations without a doctor row, with name and CRM
    // null. The :ExportDoctor filter is added only when DoctorId > 0, and Run binds it under the
    // same condition.
    return QStringLiteral("from (select distinct L.PAC_ID from (\n") + lines.join(QLatin1Char('\n')) +
           QStringLiteral("\n) L) S join EXAME E on E.EXM_PACIENTE = S.PAC_ID "
                          "join PACIENTE P on P.PAC_ID = E.EXM_PACIENTE "
                          "left join MEDICO M on M.MED_ID = E.EXM_MEDICO ") +
           (selection.DoctorId > 0 ? QStringLiteral("where E.EXM_MEDICO = :ExportDoctor ") : QString());
}

QSqlQuery Run(TDataModule1& module, const TExportSelection& selection, const QString& statement)
{
    QSqlQuery query(module.Database());
    // Rows are read once, in order.
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        ThrowDatabaseError(query.lastError());
    // Each parameter key is stored without the colon, which is prefixed here; for example, key
    // "Nome" binds ":Nome".
    for (auto it = selection.Parameters.cbegin(); it != selection.Parameters.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (selection.DoctorId > 0)
        query.bindValue(QStringLiteral(":ExportDoctor"), selection.DoctorId);
    if (!query.exec())
        ThrowDatabaseError(query.lastError());
    return query;
}

// Each of these helpers keeps null as null, so the cell is empty in CSV and null in JSON.
QVariant Decimal(const QVariant& value) { return value.isNull() ? QVariant() : QVariant(StoredDecimal(value)); }

QVariant Integer(const QVariant& value) { return value.isNull() ? QVariant() : QVariant(value.toLongLong()); }

QVariant Text(const QVariant& value) { return value.isNull() ? QVariant() : QVariant(value.toString().trimmed()); }

// One examination as the values of kColumns; false in countsRead when a count text could not be read.
QList<QVariant> Row(const QSqlQuery& query, bool& countsRead)
{
    const auto at = [&](TField field) { return query.value(static_cast<int>(field)); };
    const QDate date = at(fDate).toDate();
    // An empty result from AgeInYears leaves the age cell empty.
    const std::optional<std::uint8_t> age = AgeInYears(at(fBirth).toDate(), date);
    // Eye code 0 is written OD, 1 is written OS, and any other value as its own text.
    const QVariant eye = at(fEye);
    QList<QVariant> row{
        Integer(at(fId)),
        Integer(at(fProntuario)),
        Text(at(fSex)),
        age ? QVariant(static_cast<int>(*age)) : QVariant(),
        date.isValid() ? QVariant(date) : QVariant(),
        at(fTime).toTime().isValid() ? QVariant(at(fTime).toTime()) : QVariant(),
        eye.isNull() ? QVariant()
                     : QVariant(eye.toInt() == 1 ? QStringLiteral("OS")
                                                 : (eye.toInt() == 0 ? QStringLiteral("OD") : eye.toString())),
        Text(at(fFixSide)),
        Integer(at(fFixPos)),
        Text(at(fDoctor)),
        Text(at(fCrm)),
        Integer(at(fFrames)),
        Integer(at(fCells)),
        Decimal(at(fArea)),
        Integer(at(fDensity)),
        Decimal(at(fSD)),
        Decimal(at(fMinArea)),
        Decimal(at(fMeanArea)),
        Decimal(at(fMaxArea)),
        Integer(at(fHexagonal)),
        Decimal(at(fCV)),
        Integer(at(fThickness)),
    };
    // The counts: five side counts and the area bins, empty when the row has none or they cannot be read.
    TCellFigures counts;
    const QString morpho = at(fMorphoInfo).toString();
    const QString megat = at(fMegatInfo).toString();
    // Pointers into counts.AreaBins, so ParseCountText fills the bins in place, the same way it
    // fills the five side counts.
    std::array<std::uint16_t*, kAreaBinCount> bins{};
    for (int i = 0; i < kAreaBinCount; ++i)
        bins[static_cast<std::size_t>(i)] = &counts.AreaBins[static_cast<std::size_t>(i)];
    // An empty count text is not an error: its cells stay empty and the row is not marked
    // unreadable.
    const bool hasSides = !morpho.trimmed().isEmpty();
    const bool sidesRead =
        hasSides && ParseCountText(morpho, std::array<std::uint16_t*, 5>{&counts.Sides4, &counts.Sides5, &counts.Sides6,
                                                                         &counts.Sides7, &counts.SidesOther});
    const bool hasBins = !megat.trimmed().isEmpty();
    const bool binsRead = hasBins && ParseCountText(megat, bins);
    // False only when a text was present but could not be read. For example, sides read and bins
    // unreadable gives false, with the bin cells empty.
    countsRead = (!hasSides || sidesRead) && (!hasBins || binsRead);
    // Five side values, then the bins, in kColumns' order after Paquimetria. Values from a parse
    // that failed are never used.
    for (std::uint16_t side : {counts.Sides4, counts.Sides5, counts.Sides6, counts.Sides7, counts.SidesOther})
        row << (sidesRead ? QVariant(static_cast<int>(side)) : QVariant());
    for (std::uint16_t bin : counts.AreaBins)
        row << (binsRead ? QVariant(static_cast<int>(bin)) : QVariant());
    // From Firmware to the traced figures. The row then holds one value per kColumns entry, which
    // Write indexes by column.
    row << Text(at(fFirmware)) << Text(at(fSoftware)) << Text(at(fDiagnosis)) << Text(at(fNotes))
        << Integer(at(fCountedCells)) << Decimal(at(fPrecision)) << Integer(at(fTracedCells))
        << Integer(at(fTracedDensity)) << Decimal(at(fTracedMeanArea)) << Decimal(at(fTracedCV))
        << Decimal(at(fTracedHexagonal));
    return row;
}

QString CsvValue(const QVariant& value, TKind kind)
{
    if (value.isNull())
        return {};
    switch (kind) {
    case TKind::Integer:
        return QString::number(value.toLongLong());
    case TKind::Decimal:
        // Always three decimals, with the program's decimal separator. Only text cells go through
        // CsvCell's quoting and formula guard.
        return NumberFormat::FormatFloat(QStringLiteral("0.000"), value.toDouble());
    case TKind::Date:
        return NumberFormat::DateToStr(value.toDate());
    case TKind::Time:
        return NumberFormat::TimeToStr(value.toTime());
    case TKind::Text:
        break;
    }
    return CsvCell(value.toString());
}

// A text as a JSON string: quotes, backslashes and control characters escaped, the rest as UTF-8.
void AppendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += byte;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20) {
            out += "\\u00";
            out += "0123456789abcdef"[c >> 4];
            out += "0123456789abcdef"[c & 0xF];
        } else {
            out += byte;
        }
    }
    out += '"';
}

// A value as JSON: numbers as numbers (the shortest text that reads back the same double), dates as
// yyyy-mm-dd and times as hh:mm:ss strings, null for a missing value.
void AppendJsonValue(QByteArray& out, const QVariant& value, TKind kind)
{
    if (value.isNull()) {
        out += "null";
        return;
    }
    switch (kind) {
    case TKind::Integer:
        out += QByteArray::number(value.toLongLong());
        return;
    case TKind::Decimal:
        // The shortest digits that read back the same double: 0.1 is written as 0.1, not with
        // seventeen digits.
        out += QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        return;
    case TKind::Date:
        AppendJsonString(out, value.toDate().toString(Qt::ISODate));
        return;
    case TKind::Time:
        AppendJsonString(out, value.toTime().toString(Qt::ISODate));
        return;
    case TKind::Text:
        break;
    }
    AppendJsonString(out, value.toString());
}

// Collects the output and hands it to the device in large pieces.
class TWriter {
public:
    explicit TWriter(QIODevice& device) : FDevice(device) {}
    void Add(const QByteArray& bytes)
    {
        FBuffer += bytes;
        // A single Add can push the buffer past kFlushSize before it is handed over.
        if (FBuffer.size() >= kFlushSize)
            Flush();
    }
    void Flush()
    {
        // A short write throws with the device's error text. The buffer is cleared only after a
        // complete write.
        if (!FBuffer.isEmpty() && FDevice.write(FBuffer) != FBuffer.size())
            throw EPolycyteError(QStringLiteral("Não foi possível gravar a exportação: ") + FDevice.errorString());
        FBuffer.clear();
    }

private:
    static constexpr qsizetype kFlushSize = 1 << 20;
    QIODevice& FDevice;
    QByteArray FBuffer;
};

} // namespace

QStringList CsvTitles()
{
    // Titles, keys and Row's values all follow kColumns, so they keep one order.
    QStringList titles;
    for (const TColumn& column : kColumns)
        titles << QString::fromUtf8(column.Title);
    return titles;
}

QStringList JsonKeys()
{
    QStringList keys;
    for (const TColumn& column : kColumns)
        keys << QString::fromUtf8(column.Key);
    return keys;
}

QString CsvCell(const QString& text)
{
    QString cell = text;
    if (!cell.isEmpty()) {
        // The apostrophe is added before the quoting test. A text such as "-5; x" becomes '-5; x
        // and is then quoted because of its separator.
        const QChar first = cell.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
            first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            cell.prepend(QLatin1Char('\''));
    }
    const bool quote = cell.contains(QLatin1Char(';')) || cell.contains(QLatin1Char('"')) ||
                       cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r')) ||
                       (!cell.isEmpty() && (cell.front().isSpace() || cell.back().isSpace()));
    if (!quote)
        return cell;
    // Inner quotes are doubled: say "hi" becomes "say ""hi""".
    cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

TExportOutcome Write(TDataModule1& module, const TExportSelection& selection, TExportFormat format, QIODevice& device,
                     const TExportProgress& progress)
{
    const QString from = FromClause(selection);
    QSqlQuery count = Run(module, selection, QStringLiteral("select count(*) ") + from);
    // total is used only for progress. Later calls report max(total, Written), so done never
    // exceeds total when more rows come than were counted.
    const int total = count.next() ? count.value(0).toInt() : 0;
    // Releases the count's result before the main statement runs.
    count.finish();
    // No sort of the rows: the engine would sort every examination with its texts at full width.
    QSqlQuery query = Run(module, selection, kSelect + from);

    TExportOutcome outcome;
    TWriter writer(device);
    // The header row or the opening bracket is only buffered here. A cancel returns without Flush,
    // so bytes still in the buffer never reach the device.
    if (format == TExportFormat::Csv)
        writer.Add(QByteArray("\xEF\xBB\xBF") + CsvTitles().join(QLatin1Char(';')).toUtf8() + "\r\n");
    else
        writer.Add("[");
    if (progress && !progress(0, total)) {
        outcome.Cancelled = true;
        return outcome;
    }
    while (query.next()) {
        bool countsRead = true;
        const QList<QVariant> row = Row(query, countsRead);
        // row.front() holds the examination id from Integer(fId).
        if (!countsRead)
            outcome.UnreadableCounts << row.front().toInt();
        if (format == TExportFormat::Csv) {
            QString line;
            for (std::size_t c = 0; c < kColumns.size(); ++c) {
                if (c > 0)
                    line += QLatin1Char(';');
                line += CsvValue(row[static_cast<qsizetype>(c)], kColumns[c].Kind);
            }
            line += QStringLiteral("\r\n");
            writer.Add(line.toUtf8());
        } else {
            // One object a line, its keys in the order of the table's columns.
            QByteArray object = outcome.Written > 0 ? QByteArray(",\n{") : QByteArray("\n{");
            for (std::size_t c = 0; c < kColumns.size(); ++c) {
                if (c > 0)
                    object += ',';
                object += '"';
                object += kColumns[c].Key;
                object += "\":";
                AppendJsonValue(object, row[static_cast<qsizetype>(c)], kColumns[c].Kind);
            }
            object += '}';
            writer.Add(object);
        }
        ++outcome.Written;
        // Reported after rows 500, 1000 and so on. False stops the export with Cancelled set,
        // skipping the closing bracket and the final Flush.
        if (progress && outcome.Written % 500 == 0 && !progress(outcome.Written, std::max(total, outcome.Written))) {
            outcome.Cancelled = true;
            return outcome;
        }
    }
    // next() also returns false on a failed fetch; lastError tells that apart from the end, so a
    // failure throws instead of ending in a short export.
    if (query.lastError().isValid())
        ThrowDatabaseError(query.lastError());
    if (format == TExportFormat::Json)
        writer.Add("\n]\n");
    writer.Flush();
    if (progress)
        progress(outcome.Written, std::max(total, outcome.Written));
    return outcome;
}

TExportOutcome WriteFile(TDataModule1& module, const TExportSelection& selection, TExportFormat format,
                         const QString& path, const TExportProgress& progress)
{
    // QSaveFile writes to a temporary file, and only commit replaces path. cancelWriting, or
    // destruction without commit when Write throws, discards it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EPolycyteError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
    TExportOutcome outcome = Write(module, selection, format, file, progress);
    if (outcome.Cancelled) {
        file.cancelWriting();
        return outcome;
    }
    if (!file.commit())
        throw EPolycyteError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
    return outcome;
}

TExportFormat FormatOfFile(const QString& path)
{
    // Only the text after the last dot counts: "a.JSON" gives Json, while "a.json.csv" and a name
    // without a suffix give Csv.
    return QFileInfo(path).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0 ? TExportFormat::Json
                                                                                             : TExportFormat::Csv;
}

} // namespace ExaminationExport
