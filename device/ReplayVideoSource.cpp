// The replay source: decodes each picture when it is due, so a long folder costs no memory.
#include "ReplayVideoSource.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

TReplayVideoSource::TReplayVideoSource(const QString& folder, QObject* parent) : TVideoSource(parent), FFolder(folder)
{
}

TReplayVideoSource::~TReplayVideoSource() { Stop(); }

bool TReplayVideoSource::Open(int, const QSize& size)
{
    Stop();
    FFiles.clear();
    const QDir dir(FFolder);
    if (FFolder.isEmpty() || !dir.exists()) {
        SetError(tr("Pasta de imagens para reprodução não encontrada: %1").arg(FFolder));
        return false;
    }
    // Plain code-point order of the names, so frame_0009 comes before frame_0010 whatever the locale.
    QStringList names = dir.entryList(QDir::Files | QDir::Readable);
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        QImageReader reader(dir.filePath(name));
        if (reader.canRead())
            FFiles.append(dir.filePath(name));
    }
    if (FFiles.isEmpty()) {
        SetError(tr("A pasta %1 não contém imagens para reprodução.").arg(FFolder));
        return false;
    }
    FNext = 0;
    SetFrameSize(size);
    return true;
}

bool TReplayVideoSource::BeginCapture()
{
    FPacer.Restart();
    FFailedInARow = 0;
    return true;
}

TVideoSource::TNext TReplayVideoSource::NextFrame(QImage& frame, QString& error)
{
    if (!SleepUntil(FPacer.Due()))
        return TNext::Nothing;
    FPacer.Advance();

    const QString file = FFiles[FNext];
    FNext = (FNext + 1) % static_cast<int>(FFiles.size());
    QImage picture(file);
    if (picture.isNull()) {
        // A picture that looked readable but does not decode is passed over; a folder of nothing else ends.
        if (++FFailedInARow >= FFiles.size()) {
            error = tr("Nenhuma imagem da pasta %1 pôde ser lida.").arg(FFolder);
            return TNext::Failed;
        }
        return TNext::Nothing;
    }
    FFailedInARow = 0;
    if (picture.size() != FrameSize())
        picture = picture.scaled(FrameSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    frame = picture.convertToFormat(QImage::Format_RGB888);
    return TNext::Frame;
}
