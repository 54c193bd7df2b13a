// The choice of video source.
#include "VideoSourceFactory.h"

#include "ProgramFolder.h"
#include "ReplayVideoSource.h"
#include "SyntheticVideoSource.h"
#include "UBIniSettings.h"
#include "V4L2VideoSource.h"

#include <QCoreApplication>
#include <QDir>

namespace {

TVideoSourceMaker& InstalledMaker()
{
    // A function-local static, empty by default, so CreateConfiguredVideoSource reads the settings
    // until a scope installs a maker.
    static TVideoSourceMaker maker;
    return maker;
}

// This uses the context "TVideoSource", the same one that class's tr calls use, so the messages
// share one translation context.
QString Tr(const char* text) { return QCoreApplication::translate("TVideoSource", text); }

} // namespace

QString CameraSourceSetting()
{
    if (!IniSettings)
        return QStringLiteral("device");
    const QString text =
        TBIniSettings::ReadValue(IniSettings->FileName(), QStringLiteral("Str"), QStringLiteral("CAMERA"),
                                 QStringLiteral("source"))
            .trimmed();
    // A value of "error" is treated as no setting and yields "device". An empty text is passed on
    // and ends in the invalid-source message.
    return text == QLatin1String("error") ? QStringLiteral("device") : text;
}

std::unique_ptr<TVideoSource> CreateVideoSource(const QString& setting, TCameraRole role, QString& error)
{
    const QString text = setting.trimmed();
    // Surrounding spaces and case are ignored, so " Device " selects V4L2.
    if (text.compare(QLatin1String("device"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TV4L2VideoSource>();
    if (text.compare(QLatin1String("synthetic"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TSyntheticVideoSource>(role == TCameraRole::Main
                                                           ? TSyntheticVideoSource::TScene::Endothelium
                                                           : TSyntheticVideoSource::TScene::Eye);
    if (text.startsWith(QLatin1String("replay:"), Qt::CaseInsensitive)) {
        // mid(7) skips "replay:", so "replay: scans" names the folder "scans". QDir::filePath
        // joins it to the program folder and keeps an absolute path as it is. An empty folder
        // falls through to the error.
        const QString folder = text.mid(7).trimmed();
        if (!folder.isEmpty())
            return std::make_unique<TReplayVideoSource>(QDir(ProgramFolder::Path()).filePath(folder));
    }
    // error is written only on failure; a successful choice leaves it unchanged.
    error = Tr("Fonte de vídeo inválida em CAMERA/source: \"%1\". Use device, synthetic ou replay:<pasta>.")
                .arg(text);
    return nullptr;
}

std::unique_ptr<TVideoSource> CreateConfiguredVideoSource(TCameraRole role, QString& error)
{
    // An installed maker bypasses the settings and never writes error.
    if (InstalledMaker())
        return InstalledMaker()(role);
    return CreateVideoSource(CameraSourceSetting(), role, error);
}

// The previous maker is saved and restored by the destructor, so nested scopes unwind in reverse
// order.
TVideoSourceMakerScope::TVideoSourceMakerScope(TVideoSourceMaker maker) : FPrevious(std::move(InstalledMaker()))
{
    InstalledMaker() = std::move(maker);
}

TVideoSourceMakerScope::~TVideoSourceMakerScope() { InstalledMaker() = std::move(FPrevious); }
