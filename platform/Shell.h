// What a window below the application needs of the main window: the menu lock, the child-window area and
// the camera mirror flags. The main window implements it; tests hand in a recording one.
#pragma once

#include <QString>

class QWidget;

// The object name of the examination window: the main window and the launcher look for it (one examination at a
// time holds the instrument).
inline const QString kExaminationWindowName = QStringLiteral("frmExamination");

class TShell {
public:
    virtual ~TShell() = default;

    // Disables the main menu's record and examination commands while a record window is up.
    virtual void DisableMainMenu() = 0;
    // Enables them again; called by a record window when it closes.
    virtual void EnableMainMenu() = 0;
    // Shows a window as a child window of the workstation; it is destroyed when closed.
    virtual void AddChildWindow(QWidget* window) = 0;
    // True when a window of the program has that object name.
    virtual bool IsFormOpen(const QString& name) const = 0;

    // True while the program is being ended by the system (a logout, a shutdown): windows close without asking,
    // keeping what they cannot lose where the next start finds it.
    virtual bool ProgramEnding() const { return false; }

    // The camera mirror flags of the maintenance panel, read each time an examination window opens.
    virtual bool MainCamFlipHorizontal() const = 0;
    virtual bool AuxCamFlipVertical() const = 0;
    virtual bool AuxCamFlipHorizontal() const = 0;
};

// A child window that may hold work not yet saved (an examination): when the system ends the program, the main
// window has it kept where the next start finds it, before anything else closes.
class IKeepsUnsavedWork {
public:
    virtual ~IKeepsUnsavedWork() = default;

    // True while the window holds work that is not saved.
    virtual bool HasUnsavedWork() const = 0;
    // Empty when the work could be kept now; else why not, in the operator's words.
    virtual QString KeepRefusal() const = 0;
    // Keeps the work for the next start; true when there was nothing to keep or it was kept. A failure is shown.
    virtual bool KeepForNextStart() = 0;
};
