// A report's PDF wrapped as a DICOM Encapsulated PDF object, as a hospital's archive files documents: the
// patient, the study of the examination, the eye and the clinic, in UTF-8 (ISO_IR 192) so that Portuguese
// names arrive intact.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>

namespace DicomReport {

inline const QString kDocumentTitle = QStringLiteral("Microscopia especular endotelial");

// What the object says besides the PDF.
struct TInfo {
    QString PatientName;
    QString PatientId; // the patient's record number
    QDate BirthDate;   // null when the patient has none
    QString Sex;       // "M", "F" or empty
    QDate StudyDate;   // the examination's date and time
    QTime StudyTime;
    QString StudyId;      // the examination's id
    bool LeftEye = false; // laterality L, else R
    QString Institution;  // the clinic's name
    QString UidRoot;      // empty: the DICOM library's own root
    QDateTime CreatedAt;  // when the object is made
    QString Software;     // the program version that made the examination
};

// The UIDs an object was given.
struct TIdentity {
    QString StudyUid;
    QString SeriesUid;
    QString InstanceUid;
};

// Why the texts of info cannot be written as they are (a name with a backslash or a control character, a
// text longer than its field, a text that is not valid Unicode), one line per problem naming the field; empty
// when they can.
QStringList TextProblems(const TInfo& info);

// Writes the object (file meta header, explicit little endian) with the PDF into path, with new study, series
// and instance UIDs under the root. Returns the error text (texts that cannot be written, an empty PDF, a
// file that cannot be written, no DICOM dictionary), else empty; identity receives the UIDs on success.
QString Write(const TInfo& info, const QByteArray& pdf, const QString& path, TIdentity* identity = nullptr);

} // namespace DicomReport
