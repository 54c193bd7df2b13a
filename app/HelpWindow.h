// "Ajuda do Polycyte": the operator's manual shown inside the workstation, with its index, back, forward and home,
// and a search over its pages; no browser needed.
#pragma once

#include "HelpManual.h"

#include <QSize>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class TShell;

class TfrmHelp : public QWidget {
    Q_OBJECT

public:
    // Shows the manual at its index page.
    explicit TfrmHelp(THelpManual manual, QWidget* parent = nullptr);

    // The size it opens at when the room allows it: the index beside a page that reads without scrolling sideways.
    static inline const QSize kUsefulSize{960, 640};
    ~TfrmHelp() override;

    // Brings the open help window forward; else reads the manual whose index is indexFile and shows it as a child
    // window of the workstation. Returns the window, or nullptr when the manual cannot be read (the operator is
    // told why).
    static TfrmHelp* Open(TShell& shell, const QString& indexFile);
    // The help window that is open, or nullptr.
    static TfrmHelp* OpenWindow();
    void BringForward();

    const THelpManual& Manual() const { return FManual; }

private:
    void OpenLink(const QUrl& link);
    void ShowPage(const QUrl& page);
    void Search();
    void OpenResult(QListWidgetItem* item);
    // Marks the searched words on the page shown; with toFirst, the view goes to the first of them.
    void Highlight(bool toFirst);
    void PageShown(const QUrl& page);

    THelpManual FManual;
    QStringList FSearchWords;
    QTextBrowser* FBrowser = nullptr;
    QToolButton* FBack = nullptr;
    QToolButton* FForward = nullptr;
    QLineEdit* FSearch = nullptr;
    QTabWidget* FSide = nullptr;
    QListWidget* FPages = nullptr;
    QListWidget* FResults = nullptr;
    QLabel* FResultsState = nullptr;
};
