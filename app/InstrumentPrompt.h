// What the workstation asks the administrator about the instrument and the cameras: the serial port (one the
// system lists, or typed), the two capture devices, or demonstration mode. The program installs the window;
// tests install a scripted prompt, so no test waits on a window.
#pragma once

#include "FirstStart.h"

#include <QString>
#include <memory>
#include <optional>

class IInstrumentPrompt {
public:
    virtual ~IInstrumentPrompt() = default;
    // Asks, starting from the current choice; message: why it asks (first start, a refused answer). No value
    // when the administrator leaves it for later.
    virtual std::optional<TInstrumentChoice> Ask(const TInstrumentChoice& current, const QString& message) = 0;
};

IInstrumentPrompt& InstrumentPrompt();
// The program's own prompt: the window "Instrumento e câmeras", installed until another is.
std::unique_ptr<IInstrumentPrompt> WindowInstrumentPrompt();
// Installs the prompt used from then on and returns the one it replaces.
std::unique_ptr<IInstrumentPrompt> InstallInstrumentPrompt(std::unique_ptr<IInstrumentPrompt> prompt);
