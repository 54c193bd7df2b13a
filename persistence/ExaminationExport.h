// The examinations of a patient list written as data for a spreadsheet or a script: a CSV table or a JSON
// array with every stored figure, the patient's record number, sex and age at the examination, the doctor and
// the eye. Names and birth dates are left out: the record number identifies the patient inside the clinic.
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>

class QIODevice;
class TDataModule1;

enum class TExportFormat { Csv, Json };

// Which examinations are written: every examination of the patients a patient-list statement selects (its rows
// carry PAC_ID; the browser's last list, TBDPolycyte::LastPatientSQL with its parameters), by one doctor when
// DoctorId > 0 and by any doctor otherwise, as the browser lists each patient's examinations. They are written
// patient by patient in the order of the patients' ids.
struct TExportSelection {
    QString PatientListSql;
    QVariantMap Parameters;
    std::int32_t DoctorId = 0;
};

struct TExportOutcome {
    int Written = 0;
    bool Cancelled = false;
    // Examinations whose side counts or area bins could not be read: those cells are left empty.
    QList<std::int32_t> UnreadableCounts;
};

// Told how many examinations are written of how many; returning false stops the export.
using TExportProgress = std::function<bool(int done, int total)>;

namespace ExaminationExport {

// The column titles of the CSV table, in their order; the JSON keys follow the same order.
QStringList CsvTitles();
QStringList JsonKeys();

// A text as a CSV cell: quoted when it holds the separator, a quote, a line break or blanks at its ends, with
// its quotes doubled. A text a spreadsheet would run as a formula (starting with =, +, -, @ or a tab) is
// written with a leading apostrophe, so an examination's notes can never execute in the clinic's spreadsheet.
QString CsvCell(const QString& text);

// Writes the selected examinations to the device in that format (CSV: UTF-8 with a byte-order mark, ";"
// between cells, numbers with the program's decimal separator, CRLF line ends; JSON: one array of objects,
// dates as yyyy-mm-dd, missing values as null). Statement errors reach the caller (EDatabaseError); a device
// that refuses the bytes throws EPolycyteError.
TExportOutcome Write(TDataModule1& dataModule, const TExportSelection& selection, TExportFormat format,
                     QIODevice& device, const TExportProgress& progress = {});

// Writes the export into a file through a temporary file that replaces it only when everything was written: a
// failure or a stop leaves an existing file as it was and no partial file. Throws as Write, and
// EPolycyteError naming the file when it cannot be written.
TExportOutcome WriteFile(TDataModule1& dataModule, const TExportSelection& selection, TExportFormat format,
                         const QString& path, const TExportProgress& progress = {});

// The format a file name asks for: JSON for ".json" (any case), CSV otherwise.
TExportFormat FormatOfFile(const QString& path);

} // namespace ExaminationExport
