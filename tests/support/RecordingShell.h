// A shell for window tests: it counts the menu calls and keeps the child windows it was handed.
#pragma once

#include "Shell.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

// Every flag and counter is public, so a test sets what the window under test reads and checks
// what it called.
class TRecordingShell : public TShell {
public:
    void DisableMainMenu() override { ++FDisabled; }
    void EnableMainMenu() override { ++FEnabled; }
    void AddChildWindow(QWidget* window) override
    {
        // Closing a child deletes it, so its QPointer in FChildren turns null instead of dangling.
        window->setAttribute(Qt::WA_DeleteOnClose);
        FChildren.append(window);
        window->show();
    }
    bool IsFormOpen(const QString& name) const override
    {
        for (const QPointer<QWidget>& child : FChildren) {
            // Null pointers are skipped, so a closed window no longer counts as open; windows are
            // matched by objectName.
            if (child && child->objectName() == name)
                return true;
        }
        return false;
    }
    bool ProgramEnding() const override { return FEnding; }
    bool MainCamFlipHorizontal() const override { return FMainFlipHorizontal; }
    bool AuxCamFlipVertical() const override { return FAuxFlipVertical; }
    bool AuxCamFlipHorizontal() const override { return FAuxFlipHorizontal; }

    // Each is raised once per call and nothing resets them.
    int FDisabled = 0;
    int FEnabled = 0;
    bool FEnding = false;
    bool FMainFlipHorizontal = false;
    bool FAuxFlipVertical = false;
    bool FAuxFlipHorizontal = false;
    QList<QPointer<QWidget>> FChildren;
};
