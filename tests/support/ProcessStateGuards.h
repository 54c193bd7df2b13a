// Guards for the process-wide state a test changes: each puts back, when it goes, what was there when it came,
// so a failing assertion cannot carry the change into the next test.
#pragma once

#include "NumberFormat.h"
#include "UBIniSettings.h"

#include <QDir>
#include <QString>
#include <memory>

// Makes the folder the working directory while it lives.
class TWorkingDirectoryScope {
public:
    explicit TWorkingDirectoryScope(const QString& folder) : FPrevious(QDir::currentPath())
    {
        QDir::setCurrent(folder);
    }
    ~TWorkingDirectoryScope() { QDir::setCurrent(FPrevious); }
    TWorkingDirectoryScope(const TWorkingDirectoryScope&) = delete;
    TWorkingDirectoryScope& operator=(const TWorkingDirectoryScope&) = delete;

private:
    QString FPrevious;
};

// Keeps the process's decimal separator as it was; the test may set it at will meanwhile.
class TDecimalSeparatorScope {
public:
    TDecimalSeparatorScope() : FPrevious(NumberFormat::DecimalSeparator()) {}
    ~TDecimalSeparatorScope() { NumberFormat::SetDecimalSeparator(FPrevious); }
    TDecimalSeparatorScope(const TDecimalSeparatorScope&) = delete;
    TDecimalSeparatorScope& operator=(const TDecimalSeparatorScope&) = delete;

private:
    QChar FPrevious;
};

// Starts without the settings object and puts back the one there was, with the decimal separator that loading
// settings sets, when it goes.
class TIniSettingsScope {
public:
    TIniSettingsScope() : FPrevious(std::move(IniSettings)) {}
    ~TIniSettingsScope() { IniSettings = std::move(FPrevious); }
    TIniSettingsScope(const TIniSettingsScope&) = delete;
    TIniSettingsScope& operator=(const TIniSettingsScope&) = delete;

    // Loads the file as the process's settings object.
    void Load(const QString& path) { IniSettings = std::make_unique<TBIniSettings>(path); }

private:
    TDecimalSeparatorScope FSeparator;
    std::unique_ptr<TBIniSettings> FPrevious;
};
