// A telephone box for Brazilian numbers: two digits of area code and 8 (landline) or 9 (mobile) digits,
// shown as "(21) 2345-6789" or "(21) 98765-4321" while they are typed.
#pragma once

#include <QLineEdit>

class TPhoneEdit : public QLineEdit {
    Q_OBJECT

public:
    // At most this many digits: area code and a mobile number.
    static constexpr int kMaxDigits = 11;

    explicit TPhoneEdit(const QString& objectName, QWidget* parent = nullptr);

    // The digits of a text laid out as a telephone number: "(AA) NNNN-NNNN" with up to 8 digits after the
    // area code, "(AA) NNNNN-NNNN" with 9; fewer digits show as far as they go. Digits past the eleventh are
    // left out.
    static QString Layout(const QString& text);

private:
    void Reformat(const QString& text);
};
