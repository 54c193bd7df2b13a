#include "QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <cstdio>

namespace QtTranslations {

namespace {

// The one translator Install put in, owned by the application object.
QPointer<QTranslator> gInstalled;

const QLatin1String kFileName("qtbase_pt_BR.qm");

} // namespace

QString SystemFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

QString FileIn(const QString& folder) { return QDir(folder).filePath(kFileName); }

QString Install(const QString& folder)
{
    Remove();
    // The locale goes first and whatever happens to the file: dates, month names and sizes in Qt's widgets
    // (calendar, file dialog) read it, and they need no translations file.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    const QString file = FileIn(folder);
    if (!QFileInfo(file).isFile())
        return QStringLiteral("as traduções do Qt não foram encontradas (%1)").arg(QDir::toNativeSeparators(file));
    auto* translator = new QTranslator(QCoreApplication::instance());
    // The exact file: QTranslator::load would otherwise settle for a "qtbase_pt.qm" or a bare "qtbase.qm".
    if (!translator->load(file)) {
        delete translator;
        return QStringLiteral("as traduções do Qt em %1 não puderam ser lidas").arg(QDir::toNativeSeparators(file));
    }
    if (!QCoreApplication::installTranslator(translator)) {
        delete translator;
        return QStringLiteral("as traduções do Qt em %1 estão vazias").arg(QDir::toNativeSeparators(file));
    }
    gInstalled = translator;
    return QString();
}

void Remove()
{
    if (gInstalled) {
        QCoreApplication::removeTranslator(gInstalled);
        delete gInstalled.data();
    }
    QLocale::setDefault(QLocale::system());
}

bool InstallForProgram(const char* program, const QString& folder)
{
    const QString problem = Install(folder);
    if (problem.isEmpty())
        return true;
    // Standard error rather than a message box: nothing is lost but the language of Qt's own buttons, and a
    // box at every start would be worse than English buttons.
    std::fprintf(stderr,
                 "%s: %s; os botões e as caixas padrão do Qt ficam em inglês (instale o pacote "
                 "qt6-translations-l10n)\n",
                 program, problem.toLocal8Bit().constData());
    return false;
}

} // namespace QtTranslations
