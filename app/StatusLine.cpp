// The status line's indicators over WorkstationStatus, the settings object and the instrument probe.
#include "StatusLine.h"

#include "InstrumentProbe.h"
#include "ProgramFolder.h"
#include "UBIniSettings.h"
#include "VideoSourceFactory.h"

#include <QEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace {

// Maps a light to the word stored in the label's "light" property; Fault, and any value outside
// the three named ones, falls through to "fault".
const char* LightName(TStatusLight light)
{
    switch (light) {
    case TStatusLight::Ok:
        return "ok";
    case TStatusLight::Warning:
        return "warning";
    case TStatusLight::Fault:
        break;
    }
    return "fault";
}

// Makes a plain-text label and adds it as a permanent widget of the bar, whose child it is, so the
// bar deletes it; the object name lets tests and style sheets find it.
QLabel* Indicator(QStatusBar& bar, const char* name)
{
    auto* label = new QLabel(&bar);
    label->setObjectName(QString::fromUtf8(name));
    label->setTextFormat(Qt::PlainText);
    bar.addPermanentWidget(label);
    return label;
}

} // namespace

// The probe, watcher and timer are children of this object and go with it. The instrument label
// filters its events through this object so that a click reaches AskInstrument. The first Refresh
// runs here rather than after the timer's first 2000 ms.
TStatusLine::TStatusLine(QStatusBar& bar, QLabel& databaseLabel, std::function<bool()> linkInUse, QObject* parent)
    : QObject(parent), FDatabaseLabel(databaseLabel), FLinkInUse(std::move(linkInUse)),
      FProbe(new TInstrumentProbe(this)), FSettingsWatcher(new QFileSystemWatcher(this)), FLookTimer(new QTimer(this))
{
    FDatabaseLabel.setTextFormat(Qt::PlainText);
    FInstrumentLabel = Indicator(bar, "lblInstrumentState");
    FInstrumentLabel->installEventFilter(this);
    FCameraLabel = Indicator(bar, "lblCameraState");
    // The answer is not used as it comes: ProbeFinished checks it against the port and state of
    // the moment.
    connect(FProbe, &TInstrumentProbe::Finished, this, [this](const TInstrumentProbe::TResult& result) {
        ProbeFinished(result.port, result.identified, result.version, result.reason);
    });
    // The configuration dialog writes the settings file: a changed port or camera source shows at once.
    connect(FSettingsWatcher, &QFileSystemWatcher::fileChanged, this, &TStatusLine::Refresh);
    connect(FLookTimer, &QTimer::timeout, this, &TStatusLine::Refresh);
    FLookTimer->start(kLookIntervalMs);
    SetDatabase({});
    Refresh();
}

TStatusLine::~TStatusLine() = default;

void TStatusLine::Show(QLabel& label, const TStatusText& status)
{
    static const QHash<TStatusLight, QString> colours = {{TStatusLight::Ok, QStringLiteral("darkgreen")},
                                                         {TStatusLight::Warning, QStringLiteral("#9a6700")},
                                                         {TStatusLight::Fault, QStringLiteral("#b00020")}};
    label.setText(status.text);
    label.setToolTip(status.detail);
    // The property gives style sheets and tests the state as a word, apart from the colour.
    label.setProperty("light", QString::fromLatin1(LightName(status.light)));
    label.setStyleSheet(QStringLiteral("QLabel { color: %1; padding: 0 6px; }").arg(colours.value(status.light)));
}

void TStatusLine::SetDatabase(const TDatabaseFacts& facts) { Show(FDatabaseLabel, WorkstationStatus::Database(facts)); }

// The camera facts are built anew at each look, while FInstrument carries over between looks, so a
// probe's answer survives every look that finds nothing new.
void TStatusLine::Refresh()
{
    TCameraFacts cameras;
    QString port;
    if (IniSettings) {
        const QString file = IniSettings->FileName();
        // The contains check keeps the path from being added twice, and the exists check keeps a
        // missing file from being added.
        if (!FSettingsWatcher->files().contains(file) && QFileInfo::exists(file))
            FSettingsWatcher->addPath(file); // also after an editor replaced the file, which drops the watch
        port = IniSettings->GetComPort();
        if (port == QLatin1String("error"))
            port.clear(); // the settings reader's word for a missing key
        // Fallbacks when a read throws: if the main channel is read and the auxiliary one throws,
        // the main keeps its read value and the auxiliary stays 1.
        int mainChannel = 0;
        int auxChannel = 1;
        try {
            mainChannel = IniSettings->GetMainCamChannel();
            auxChannel = IniSettings->GetAuxCamChannel();
        } catch (const std::exception&) {
            // A channel that cannot be read is reported by the camera itself when an examination opens it.
        }
        cameras =
            WorkstationStatus::InspectCameras(CameraSourceSetting(), mainChannel, auxChannel, ProgramFolder::Path());
    } else {
        cameras.settingsRead = false;
    }
    Show(*FCameraLabel, WorkstationStatus::Cameras(cameras));

    // Kept to compare with what InspectPort finds now.
    const TInstrumentFacts before = FInstrument;
    FInstrument = WorkstationStatus::InspectPort(port, FInstrument);
    FInstrument.settingsRead = IniSettings != nullptr;
    // canonicalFilePath follows links, so a port name that led to one device and now leads to
    // another gives a new target, even with the same name.
    const QString target = FInstrument.portExists ? QFileInfo(FInstrument.port).canonicalFilePath() : QString();
    // A new port, a port that appeared or vanished, or a new target drops the old answer, so the
    // steps below probe again.
    if (FInstrument.port != before.port || FInstrument.portExists != before.portExists || target != FPortTarget) {
        FInstrument.probe = TInstrumentFacts::TProbe::NotAsked;
        FInstrument.version.clear();
        FInstrument.reason.clear();
    }
    FPortTarget = target;

    // A missing callback counts as a free link.
    const bool inUse = FLinkInUse && FLinkInUse();
    if (inUse)
        FInstrument.probe = TInstrumentFacts::TProbe::LinkInUse;
    else if (FInstrument.probe == TInstrumentFacts::TProbe::LinkInUse)
        FInstrument.probe = TInstrumentFacts::TProbe::NotAsked; // the examination may have changed its state
    // One probe at a time: while one runs, a NotAsked state waits for a later look. Asking then
    // blocks further starts until ProbeFinished.
    if (FInstrument.settingsRead && FInstrument.portExists && FInstrument.probe == TInstrumentFacts::TProbe::NotAsked &&
        !FProbe->Running()) {
        FProbe->Start(FInstrument.port);
        FInstrument.probe = TInstrumentFacts::TProbe::Asking;
    }
    ShowInstrument();
}

// A probe in flight stays Asking so that its answer is still taken. Any other state goes back to
// NotAsked, so Refresh probes again if the port exists and the link is free.
void TStatusLine::AskInstrument()
{
    if (FInstrument.probe != TInstrumentFacts::TProbe::Asking)
        FInstrument.probe = TInstrumentFacts::TProbe::NotAsked;
    Refresh();
}

// Refresh, not a bare return, so that a state already reset to NotAsked can start a fresh probe on
// the current port.
void TStatusLine::ProbeFinished(const QString& port, bool identified, const QString& version, const QString& reason)
{
    if (port != FInstrument.port || FInstrument.probe != TInstrumentFacts::TProbe::Asking) {
        Refresh(); // the port changed or the examination took the link meanwhile: this answer is stale
        return;
    }
    FInstrument.probe = identified ? TInstrumentFacts::TProbe::Identified : TInstrumentFacts::TProbe::NotIdentified;
    FInstrument.version = version;
    FInstrument.reason = reason;
    ShowInstrument();
}

void TStatusLine::ShowInstrument() { Show(*FInstrumentLabel, WorkstationStatus::Instrument(FInstrument)); }

// The release, not the press, asks again; the event still goes on to the label, since the base
// filter lets it through.
bool TStatusLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FInstrumentLabel && event->type() == QEvent::MouseButtonRelease)
        AskInstrument();
    return QObject::eventFilter(watched, event);
}
