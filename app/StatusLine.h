// The workstation's state at a glance on the main window's status bar: database, instrument and cameras, each
// with its light, looked at again when the settings file, the port or the camera devices change.
#pragma once

#include "WorkstationStatus.h"

#include <QObject>
#include <functional>

class QFileSystemWatcher;
class QLabel;
class QStatusBar;
class QTimer;
class TInstrumentProbe;

class TStatusLine : public QObject {
    Q_OBJECT
public:
    // How often the port and the camera devices are looked for: a look is a few file-system queries, never a
    // conversation with the instrument.
    static constexpr int kLookIntervalMs = 2000;

    // Shows the database in databaseLabel and adds the instrument and camera indicators to the bar.
    // linkInUse tells whether an examination holds the instrument link, which is then never asked.
    TStatusLine(QStatusBar& bar, QLabel& databaseLabel, std::function<bool()> linkInUse, QObject* parent = nullptr);
    ~TStatusLine() override;

    void SetDatabase(const TDatabaseFacts& facts);

    // Looks again at the settings, the port and the cameras; asks the instrument for its version when its port
    // is new or has come back, or when the examination has given the link back.
    void Refresh();
    // Asks the instrument again even when nothing has changed (a click on its indicator).
    void AskInstrument();

    const TInstrumentFacts& Instrument() const { return FInstrument; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ProbeFinished(const QString& port, bool identified, const QString& version, const QString& reason);
    void ShowInstrument();
    static void Show(QLabel& label, const TStatusText& status);

    QLabel& FDatabaseLabel;
    QLabel* FInstrumentLabel = nullptr;
    QLabel* FCameraLabel = nullptr;
    std::function<bool()> FLinkInUse;
    TInstrumentFacts FInstrument;
    QString FPortTarget; // where the port led at the last look, so a re-plugged or restarted device is asked again
    TInstrumentProbe* FProbe = nullptr;
    QFileSystemWatcher* FSettingsWatcher = nullptr;
    QTimer* FLookTimer = nullptr;
};
