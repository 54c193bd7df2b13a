// What the camera tests share: a settings file of their own, flat test pictures and bounded waits.
#pragma once

#include "FactorySettings.h"
#include "ProcessStateGuards.h"
#include "UBIniSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// A copy of the factory settings in a temporary folder, installed as IniSettings while it lives.
class TCameraSettings {
public:
    TCameraSettings()
    {
        Path = Folder.filePath(QStringLiteral("polycyte.ini"));
        WriteFactorySettings(Path, u'.');
        // Pictures an examination saves stay in this folder, never beside the test programs.
        Set("DATABASE", "imagesPath", Folder.path());
        FSettings.Load(Path);
    }

    void Set(const char* section, const char* key, const QString& value)
    {
        TBIniSettings::WriteValue(Path, QStringLiteral("Str"), false, value, QLatin1String(key),
                                  QLatin1String(section));
    }

    QTemporaryDir Folder;
    QString Path;

private:
    TIniSettingsScope FSettings;
};

inline QImage FlatPicture(QColor colour, QSize size = QSize(8, 6))
{
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(colour);
    return picture;
}

// Lets queued frames reach their receivers.
inline void DeliverQueued() { QCoreApplication::processEvents(); }

// Waits for the condition, at most the given time, running the event loop meanwhile.
template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs = 3000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}
