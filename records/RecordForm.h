// The controls of a record form bound to the fields of its record and to the columns of its list, so the
// patient and doctor registers fill, clear and read their forms the same way.
#pragma once

#include "FormControls.h"
#include "ListGrid.h"
#include "MaskEdit.h"
#include "PhoneEdit.h"
#include "RecordWindowParts.h"

#include <QList>
#include <QString>
#include <initializer_list>

template <typename TRecord>
class TRecordForm {
public:
    using TField = QString TRecord::*;

    // Binds a control to a field of the record and to the list column that holds it.
    void Bind(QWidget* control, TField field, const QString& column) { FBindings.append({control, field, column}); }
    // Binds the address and contact boxes to their fields and to the columns "<prefix>_LOGRADOURO" ...
    // "<prefix>_EMAIL", which both registers name alike.
    void BindContact(const RecordWindowParts::TContactControls& contact, const QString& prefix)
    {
        const QString p = prefix + QLatin1Char('_');
        Bind(contact.logradouro, &TRecord::Logradouro, p + QLatin1String("LOGRADOURO"));
        Bind(contact.complemento, &TRecord::Complemento, p + QLatin1String("COMPLEMENTO"));
        Bind(contact.bairro, &TRecord::Bairro, p + QLatin1String("BAIRRO"));
        Bind(contact.cidade, &TRecord::Cidade, p + QLatin1String("CIDADE"));
        Bind(contact.uf, &TRecord::UF, p + QLatin1String("UF"));
        Bind(contact.cep, &TRecord::CEP, p + QLatin1String("CEP"));
        Bind(contact.fone1, &TRecord::Fone1, p + QLatin1String("FONE1"));
        Bind(contact.fone2, &TRecord::Fone2, p + QLatin1String("FONE2"));
        Bind(contact.fone3, &TRecord::Fone3, p + QLatin1String("FONE3"));
        Bind(contact.email, &TRecord::Email, p + QLatin1String("EMAIL"));
    }

    // Shows a row of the list in the form.
    void ShowRow(const TListGrid& grid, int row) const
    {
        for (const TBinding& binding : FBindings)
            FormControls::SetText(binding.control, FormControls::FieldText(grid.Value(row, binding.column)));
    }
    // Empties every control.
    void Clear() const
    {
        for (const TBinding& binding : FBindings)
            FormControls::Clear(binding.control);
    }
    // Copies what the controls hand on into the record.
    void CopyTo(TRecord& record) const
    {
        for (const TBinding& binding : FBindings)
            record.*(binding.field) = FormControls::Text(binding.control);
    }
    // Shows the given fields of the record again, as the access layer stored them (capitalised names).
    void ShowFields(const TRecord& record, std::initializer_list<TField> fields) const
    {
        for (const TBinding& binding : FBindings) {
            for (TField field : fields) {
                if (binding.field == field)
                    FormControls::SetText(binding.control, record.*field);
            }
        }
    }

private:
    struct TBinding {
        QWidget* control;
        TField field;
        QString column;
    };
    QList<TBinding> FBindings;
};
