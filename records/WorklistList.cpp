/*
 * Keeps the worklist items in scheduled order plus a list of the indices a search leaves, so the
 * window's table rows map to items through FShown. It also turns an item into row texts, into the
 * order that starts its examination, and into a refusal when that order would not fit its columns.
 * Row depends on Filter having run, which the constructor does with an empty text.
 */
#include "WorklistList.h"

#include "NumberFormat.h"
#include "WorklistPatients.h"

#include <algorithm>

TWorklistList::TWorklistList(QList<TWorklistItem> items) : FItems(std::move(items))
{
    // An item with a valid scheduled time sorts before one without it. Among valid items the
    // earlier time comes first.
    std::stable_sort(FItems.begin(), FItems.end(), [](const TWorklistItem& a, const TWorklistItem& b) {
        if (a.ScheduledAt.isValid() != b.ScheduledAt.isValid())
            return a.ScheduledAt.isValid();
        return a.ScheduledAt < b.ScheduledAt;
    });
    // An empty text shows every index, so RowCount equals the item count right after construction.
    Filter(QString());
}

QStringList TWorklistList::Headers()
{
    return {QStringLiteral("Paciente"), QStringLiteral("Prontuário"),   QStringLiteral("Nascimento"),
            QStringLiteral("Sexo"),     QStringLiteral("Nº de acesso"), QStringLiteral("Procedimento"),
            QStringLiteral("Horário")};
}

QStringList TWorklistList::RowTexts(const TWorklistItem& item)
{
    // With both parts present the text is "Description (Id)", e.g. "Hemograma (HMG)". When one
    // part is empty the other stands alone, and when both are empty the text is empty.
    const QString procedure =
        item.RequestedProcedureDescription.isEmpty()
            ? item.RequestedProcedureId
            : (item.RequestedProcedureId.isEmpty()
                   ? item.RequestedProcedureDescription
                   : QStringLiteral("%1 (%2)").arg(item.RequestedProcedureDescription, item.RequestedProcedureId));
    return {item.PatientName,
            item.PatientId,
            item.BirthDate.isValid() ? NumberFormat::DateToStr(item.BirthDate) : QString(),
            item.Sex,
            item.AccessionNumber,
            procedure,
            item.ScheduledAt.isValid() ? item.ScheduledAt.time().toString(QStringLiteral("HH:mm")) : QString()};
}

void TWorklistList::Filter(const QString& text)
{
    FShown.clear();
    const QString wanted = text.trimmed();
    for (int k = 0; k < FItems.size(); ++k) {
        const TWorklistItem& item = FItems[k];
        const auto holds = [&](const QString& field) {
            // Both sides are folded, so searching "jose" finds "JOSÉ" in a name. The match may sit
            // anywhere inside the field.
            return WorklistPatients::Folded(field).contains(WorklistPatients::Folded(wanted));
        };
        // FShown holds indices into FItems rather than copies, so Row(row) reads
        // FItems[FShown[row]].
        if (wanted.isEmpty() || holds(item.PatientName) || holds(item.PatientId) || holds(item.AccessionNumber) ||
            holds(item.RequestedProcedureDescription) || holds(item.RequestedProcedureId))
            FShown << k;
    }
}

TExame TWorklistList::OrderOf(const TWorklistItem& item)
{
    TExame order;
    order.Acesso = item.AccessionNumber;
    order.ProcedimentoID = item.RequestedProcedureId;
    order.EstudoUID = item.StudyInstanceUid;
    return order;
}

QString TWorklistList::OrderProblem(const TWorklistItem& item)
{
    // The widths of EXM_ACESSO, EXM_PROCEDIMENTO and EXM_ESTUDOUID: an order that does not fit would make the
    // examination's save fail after the whole capture.
    const struct {
        const QString& value;
        int width;
        const char* what;
    } fields[] = {{item.AccessionNumber, 16, "número de acesso"},
                  {item.RequestedProcedureId, 16, "código do procedimento"},
                  {item.StudyInstanceUid, 64, "UID do estudo"}};
    // Only the first overlong field, in the listed order, is reported. For example, a 17-character
    // accession number gives a message naming 16.
    for (const auto& f : fields)
        if (f.value.size() > f.width)
            return QStringLiteral("O %1 do pedido tem mais de %2 caracteres; o exame não poderia ser salvo com ele. "
                                  "Corrija o pedido na lista de trabalho do hospital.")
                .arg(QString::fromUtf8(f.what))
                .arg(f.width);
    return {};
}
