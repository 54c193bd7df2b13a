// Orders of the hospital's worklist as the tests write them into Orthanc's worklist folder: the dump text
// dump2dcm reads, and for the Latin-1 character sets the same texts written as Latin-1 bytes.
#pragma once

#include <QString>

class TOrthanc;

struct TWorklistOrder {
    QString charset = QStringLiteral("ISO_IR 192"); // empty: no Specific Character Set at all
    QString name = QStringLiteral("Conceição^José da");
    QString patientId = QStringLiteral("4711");
    QString birthDate = QStringLiteral("19800615");
    QString sex = QStringLiteral("M");
    QString accession = QStringLiteral("AC2026001");
    QString procedureId = QStringLiteral("RP-77");
    QString procedureDescription = QStringLiteral("Microscopia especular de córnea");
    QString studyUid = QStringLiteral("1.2.826.0.1.3680043.9.7001.1");
    QString station = QStringLiteral("POLYCYTE");
    QString date = QStringLiteral("20260310");
    QString time = QStringLiteral("093000");
    QString modality = QStringLiteral("OP");
};

// The dump text of the order, UTF-8.
QString WorklistDump(const TWorklistOrder& order);

// Writes the order as name.wl into Orthanc's worklist folder. With a character set other than ISO_IR 192 the
// person name and the descriptions are stored as Latin-1 bytes, as such a worklist sends them. False, with a
// test failure, when the file cannot be made.
bool AddOrder(TOrthanc& orthanc, const QString& name, const TWorklistOrder& order);
