/*
 * Opens an existing file through the opener set by the innermost live TDocumentOpenerScope, or
 * through the desktop's URL handler when none is set. Scopes nest, because each one restores the
 * opener it displaced when it is destroyed.
 */
#include "DesktopServices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace DesktopServices {

namespace {

TDocumentOpener& InstalledOpener()
{
    static TDocumentOpener opener;
    return opener;
}

} // namespace

bool OpenDocument(const QString& path)
{
    const QFileInfo file(path);
    // A directory or a missing path returns false before any opener is asked.
    if (!file.isFile())
        return false;
    if (InstalledOpener())
        return InstalledOpener()(file.absoluteFilePath());
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

TDocumentOpenerScope::TDocumentOpenerScope(TDocumentOpener opener) : FPrevious(std::move(InstalledOpener()))
{
    InstalledOpener() = std::move(opener);
}

TDocumentOpenerScope::~TDocumentOpenerScope() { InstalledOpener() = std::move(FPrevious); }

} // namespace DesktopServices
