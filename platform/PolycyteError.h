// Exceptions the program raises for failures it reports to the operator; their text is shown as it stands.
#pragma once

#include <QString>
#include <stdexcept>

// Base of every failure the program itself raises. what() is the UTF-8 form of Message().
class EPolycyteError : public std::runtime_error {
public:
    explicit EPolycyteError(const QString& message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// A text that does not convert to the number, date or time asked for.
class EConvertError : public EPolycyteError {
public:
    using EPolycyteError::EPolycyteError;
};

// A failure reported by the database engine or the connection to it; the text is the engine's own.
class EDatabaseError : public EPolycyteError {
public:
    using EPolycyteError::EPolycyteError;
};

// The text of any exception, for showing it to the operator.
QString ErrorText(const std::exception& error);
