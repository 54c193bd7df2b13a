// Opening a document with the viewer the desktop associates with it.
#pragma once

#include <QString>
#include <functional>

namespace DesktopServices {

// Asks the desktop to open the file; returns false when it does not exist or no viewer takes it.
bool OpenDocument(const QString& path);

// What opens an existing document in place of the desktop; true when it was opened.
using TDocumentOpener = std::function<bool(const QString& path)>;

// For tests: while it lives, OpenDocument hands existing files to the opener instead of the desktop.
class TDocumentOpenerScope {
public:
    explicit TDocumentOpenerScope(TDocumentOpener opener);
    ~TDocumentOpenerScope();
    TDocumentOpenerScope(const TDocumentOpenerScope&) = delete;
    TDocumentOpenerScope& operator=(const TDocumentOpenerScope&) = delete;

private:
    TDocumentOpener FPrevious;
};

} // namespace DesktopServices
