// The instrument end of a pseudo-terminal: the workstation opens the other end as if it were a serial port.
#pragma once

#include <string>

class TPseudoTerminal {
public:
    // Opens a new pseudo-terminal in raw mode; throws std::runtime_error when the system gives none.
    TPseudoTerminal();
    ~TPseudoTerminal();
    TPseudoTerminal(const TPseudoTerminal&) = delete;
    TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

    // The device path the workstation opens.
    const std::string& DevicePath() const { return FDevicePath; }
    // The descriptor to watch for bytes from the workstation.
    int Descriptor() const { return FMaster; }
    // True while the workstation has its end open. Bytes written while it is closed would wait for the next
    // opening, which a real line does not do, so the simulator sends nothing then.
    bool PeerOpen() const;
    // Appends what has arrived to the buffer; false when the workstation's end is closed.
    bool ReadInto(std::string& buffer);
    void Write(const std::string& bytes);

private:
    int FMaster = -1;
    std::string FDevicePath;
};
