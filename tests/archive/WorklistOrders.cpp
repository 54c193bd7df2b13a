/*
 * Turns a TWorklistOrder into the text dump of a worklist entry and has Orthanc store it as a .wl
 * file. For any character set other than ISO_IR 192, it then reopens that file with DCMTK and
 * writes the person name and both procedure descriptions again as Latin-1. The .wl file must exist
 * before that rewrite can happen.
 */
#include "WorklistOrders.h"

#include "OrthancServer.h"

#include <QDir>
#include <gtest/gtest.h>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>

QString WorklistDump(const TWorklistOrder& o)
{
    QString dump;
    const auto line = [&](const char* tag, const char* vr, const QString& value) {
        dump += QStringLiteral("%1 %2 [%3]\n").arg(QLatin1String(tag), QLatin1String(vr), value);
    };
    // An empty charset leaves out the Specific Character Set element entirely, instead of writing
    // it with an empty value.
    if (!o.charset.isEmpty())
        line("(0008,0005)", "CS", o.charset);
    line("(0008,0050)", "SH", o.accession);
    line("(0010,0010)", "PN", o.name);
    line("(0010,0020)", "LO", o.patientId);
    line("(0010,0030)", "DA", o.birthDate);
    line("(0010,0040)", "CS", o.sex);
    line("(0020,000d)", "UI", o.studyUid);
    line("(0032,1060)", "LO", o.procedureDescription);
    line("(0040,1001)", "SH", o.procedureId);
    // The count "#=5" must match the five inner lines written below.
    dump += QStringLiteral("(0040,0100) SQ (Sequence with explicit length #=1)\n"
                           "  (fffe,e000) na (Item with explicit length #=5)\n");
    const auto inner = [&](const char* tag, const char* vr, const QString& value) {
        dump += QStringLiteral("    %1 %2 [%3]\n").arg(QLatin1String(tag), QLatin1String(vr), value);
    };
    inner("(0008,0060)", "CS", o.modality);
    inner("(0040,0001)", "AE", o.station);
    inner("(0040,0002)", "DA", o.date);
    inner("(0040,0003)", "TM", o.time);
    inner("(0040,0007)", "LO", o.procedureDescription);
    dump += QStringLiteral("  (fffe,e00d) na (ItemDelimitationItem for re-encoding)\n"
                           "(fffe,e0dd) na (SequenceDelimitationItem for re-encoding)\n");
    return dump;
}

bool AddOrder(TOrthanc& orthanc, const QString& name, const TWorklistOrder& order)
{
    if (!orthanc.AddWorklist(name, WorklistDump(order)))
        return false;
    // UTF-8 orders keep the bytes of the dump as they are.
    if (order.charset == QLatin1String("ISO_IR 192"))
        return true;
    // dump2dcm takes the texts' bytes as they are in the dump (UTF-8): they are put again as Latin-1.
    const QByteArray path = QFile::encodeName(QDir(orthanc.WorklistFolder()).filePath(name + QStringLiteral(".wl")));
    DcmFileFormat file;
    if (file.loadFile(path.constData()).bad()) {
        ADD_FAILURE() << "cannot read back " << path.constData();
        return false;
    }
    DcmDataset& data = *file.getDataset();
    // toLatin1 replaces characters Latin-1 cannot hold with '?', so only names within Latin-1
    // survive this rewrite.
    data.putAndInsertString(DCM_PatientName, order.name.toLatin1().constData());
    data.putAndInsertString(DCM_RequestedProcedureDescription, order.procedureDescription.toLatin1().constData());
    DcmItem* step = nullptr;
    // The step description is only rewritten when the sequence and its first item are found.
    if (data.findAndGetSequenceItem(DCM_ScheduledProcedureStepSequence, step, 0).good() && step)
        step->putAndInsertString(DCM_ScheduledProcedureStepDescription,
                                 order.procedureDescription.toLatin1().constData());
    // Saved with explicit little endian.
    if (file.saveFile(path.constData(), EXS_LittleEndianExplicit).bad()) {
        ADD_FAILURE() << "cannot write " << path.constData();
        return false;
    }
    return true;
}
