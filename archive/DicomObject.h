// What every DICOM object of an examination shares: the patient, the study (the examination, or the hospital's
// order it was made for), the eye and the clinic, in UTF-8 (ISO_IR 192) so that Portuguese names arrive intact;
// the UIDs that keep every object of an examination in one study and the same on every send; and the writing of
// the file whole or not at all.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>

class DcmDataset;
class DcmFileFormat;

namespace DicomObject {

// What the objects say of the examination.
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
    // The order from the hospital's worklist: its accession number and requested procedure (empty without one).
    QString AccessionNumber;
    QString RequestedProcedureId;
    // The object's UIDs; an empty one is made new under the root (see Uids for those of a stored examination).
    QString StudyUid;
    QString SeriesUid;
    QString InstanceUid;
};

// The UIDs an object was given.
struct TIdentity {
    QString StudyUid;
    QString SeriesUid;
    QString InstanceUid;
};

// The series of an examination's objects, and the objects.
enum class TSeries { Report = 1, Images = 2 };
enum class TObject { Report = 1, WholeFrame = 2, AnalysedRegion = 3 };

// The UIDs of one object of a stored examination, derived from the root (empty: the DICOM library's) and the
// examination's id, so that every send of it gives the same ones: the study <root>.1.<id> (or the order's study
// when orderStudyUid is set), the series <root>.2.<id>.<series>, the instance <root>.3.<id>.<object>.<n>, where n
// is taken from revision (the identity of the examination's content), so that changed content makes a new instance
// in the same series and unchanged content the same one.
TIdentity Uids(const QString& root, std::int32_t examId, const QString& orderStudyUid, TSeries series, TObject object,
               const QByteArray& revision);

// The DICOM library's root, under which a clinic without a root of its own numbers its objects.
QString LibraryRoot();

// The root of a clinic without a root of its own: the library's root followed by the database's random number
// (1 to 13 digits, see ExamUids), so that two databases never give the same UIDs; the library's root alone when
// number is empty. At most 33 characters, which Uids keeps within 64 for any examination.
QString DatabaseRoot(const QString& number);

// True when text is a UID DICOM accepts: up to 64 characters, numbers separated by dots, no leading zeros.
bool IsUid(const QString& text);

// Why the texts of info cannot be written as they are (a name with a backslash or a control character, a text
// longer than its field, a text that is not valid Unicode, an order's study that is no UID), one line per problem
// naming the field; empty when they can.
QStringList TextProblems(const TInfo& info);

// The UIDs the object will carry: those of info, and new ones under the root where info has none.
TIdentity IdentityOf(const TInfo& info);

// Puts the character set, the SOP class and instance, the patient, the study, the series (with the modality and the
// laterality) and the equipment of info into the dataset.
void PutCommon(DcmDataset& dataset, const TInfo& info, const TIdentity& ids, const char* sopClass, const char* modality,
               TSeries series);

// DICOM's date and time texts, empty for an invalid value.
QByteArray Da(const QDate& date);
QByteArray Tm(const QTime& time);

// Writes the file (file meta header, explicit little endian, explicit lengths) beside path and renames it over
// path, so that a failed write leaves no half object and an older file as it was. The error text, else empty.
QString Save(DcmFileFormat& file, const QString& path);

} // namespace DicomObject
