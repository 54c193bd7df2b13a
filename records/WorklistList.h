// What the worklist window lists, apart from its widgets: the day's scheduled procedures as rows of text, the
// rows a search leaves, and the order a chosen procedure hands to a new examination.
#pragma once

#include "Records.h"
#include "WorklistQuery.h"

#include <QList>
#include <QString>
#include <QStringList>

class TWorklistList {
public:
    // The items ordered by scheduled time (those without one last, in the order sent), every row shown.
    explicit TWorklistList(QList<TWorklistItem> items = {});

    // The column titles, and the texts of an item in that order: patient, record number, birth date, sex,
    // accession number, requested procedure, scheduled time.
    static QStringList Headers();
    static QStringList RowTexts(const TWorklistItem& item);

    // Keeps the rows whose patient, record number, accession number or procedure hold the text, ignoring case,
    // accents and blanks around it; an empty text keeps every row.
    void Filter(const QString& text);
    // The rows shown.
    int RowCount() const { return static_cast<int>(FShown.size()); }
    const TWorklistItem& Row(int row) const { return FItems[FShown[row]]; }
    const QList<TWorklistItem>& Items() const { return FItems; }

    // The order a new examination carries: accession number, requested procedure and study. The other fields
    // are those of a blank record.
    static TExame OrderOf(const TWorklistItem& item);
    // Why the order cannot be stored with an examination (a field longer than its column), or an empty text.
    static QString OrderProblem(const TWorklistItem& item);

private:
    QList<TWorklistItem> FItems;
    QList<int> FShown;
};
