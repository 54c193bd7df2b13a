// The operator's manual as built beside the program: a page for each source, every page reachable from the
// index, and every link, anchor and picture of every page pointing at something that is there.
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class ManualTest : public ::testing::Test {
protected:
    const QDir FSource{QStringLiteral(POLYCYTE_MANUAL_SOURCE)};
    const QDir FBuilt{QCoreApplication::applicationDirPath() + QStringLiteral("/manual")};

    QStringList Sources() const { return FSource.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name); }
    static QString Html(const QString& source) { return QFileInfo(source).completeBaseName() + ".html"; }
};

TEST_F(ManualTest, EverySourcePageIsBuiltAndReachableFromTheIndex)
{
    ASSERT_TRUE(Sources().contains(QStringLiteral("index.md")));
    const QString index = Read(FBuilt.filePath(QStringLiteral("index.html")));
    for (const QString& source : Sources()) {
        EXPECT_TRUE(QFileInfo(FBuilt.filePath(Html(source))).isFile()) << source.toStdString();
        if (source != QLatin1String("index.md")) {
            EXPECT_TRUE(index.contains(QStringLiteral("href=\"%1\"").arg(Html(source)))) << source.toStdString();
        }
    }
    // Each page carries its own title, taken from its first heading.
    for (const QString& source : Sources()) {
        const QString page = Read(FBuilt.filePath(Html(source)));
        EXPECT_FALSE(page.contains(QStringLiteral("<title> —"))) << source.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("@BODY@"))) << source.toStdString();
    }
}

TEST_F(ManualTest, EveryLinkAnchorAndPictureResolves)
{
    static const QRegularExpression reference(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    static const QRegularExpression anchor(QStringLiteral("id=\"([^\"]+)\""));
    int checked = 0;
    for (const QString& page : FBuilt.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        const QString html = Read(FBuilt.filePath(page));
        for (auto match = reference.globalMatch(html); match.hasNext();) {
            const QString target = match.next().captured(1);
            const QUrl url(target);
            if (!url.scheme().isEmpty())
                continue; // the manual links nothing outside itself, but an address would not be a file
            ++checked;
            const QString file = url.path().isEmpty() ? page : url.path();
            EXPECT_FALSE(file.endsWith(QLatin1String(".md"))) << page.toStdString() << ": " << target.toStdString();
            const bool exists = QFileInfo(FBuilt.filePath(file)).isFile();
            EXPECT_TRUE(exists) << page.toStdString() << ": " << target.toStdString();
            if (exists && url.hasFragment()) {
                QSet<QString> ids;
                for (auto id = anchor.globalMatch(Read(FBuilt.filePath(file))); id.hasNext();)
                    ids << id.next().captured(1);
                EXPECT_TRUE(ids.contains(url.fragment())) << page.toStdString() << ": " << target.toStdString();
            }
        }
    }
    EXPECT_GT(checked, 0);
}

// The sources link each other as .md files, so they read well on their own, and name pictures that exist.
TEST_F(ManualTest, TheSourcesLinkFilesThatExist)
{
    static const QRegularExpression link(QStringLiteral("\\]\\(([^)#\\s]+)(?:#[^)]*)?\\)"));
    for (const QString& source : Sources()) {
        const QString text = Read(FSource.filePath(source));
        for (auto match = link.globalMatch(text); match.hasNext();) {
            const QString target = match.next().captured(1);
            EXPECT_TRUE(QFileInfo(FSource.filePath(target)).isFile())
                << source.toStdString() << ": " << target.toStdString();
        }
    }
}

} // namespace
