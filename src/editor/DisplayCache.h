// The rendered-preview disk cache: the coloured text of each card (before
// palette and Markdown) kept in the folder "DisplayCache" beside the library,
// one file per text, colour scheme and font size, named
// <SHA-256 of the text>-<light|dark>-<size>-g6t3.qydc. After a restart the
// cards are filled from disk at once and only missing files are rendered, in
// the background. File names are content hashes, so files never go stale in
// place; pruning removes the ones no snippet needs any more.
//
// GUI thread, except pruneDisplayCache (any thread). Failures are swallowed:
// a preview that can't be cached is simply rendered again next time.
#pragma once

#include "editor/StyledText.h"
#include "library/Folder.h"
#include "library/Prompt.h"
#include "library/Snippet.h"
#include "platform/ColorScheme.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace DisplayCache {

inline const QString tag = QStringLiteral("g6t3");
inline const QString fileExtension = QStringLiteral("qydc");

// The folder the library's data.json lives in (the cache is its "DisplayCache").
QString dataDirectory();
// Points the cache at another library folder (tests, benchmarks); empty resets.
void setDataDirectory(const QString& path);
QString directory();

// 64 lower-case hex digits of the SHA-256 of the text's UTF-8.
QString displayCacheStem(const QString& text);
// The file of (text, scheme, font size rounded half away from zero); creates nothing.
QString previewCacheFilePath(const QString& text, ColorScheme scheme, double fontSize);
// The lines that hold more than spaces and tabs, joined by "\n".
QString stripBlankLines(const QString& text);

// Writes the file atomically (0600, in a 0700 folder) and puts the text into
// the in-memory highlight cache. Nothing for empty text.
void storePreview(const QString& text, ColorScheme scheme, const StyledText& highlighted,
                  double fontSize);
// True when the highlighted base is in memory afterwards (already, or read now).
bool cachedPreview(const QString& text, ColorScheme scheme, double fontSize);

// Every snippet of the library: folders depth first (own lists, then
// subfolders), then the loose lists; the Bin is not included.
QList<Snippet> collectLibrarySnippets(const QList<Folder>& folders,
                                      const QList<Prompt>& loosePrompts);
// Fills the in-memory cache from disk for every snippet, both schemes.
void loadCachedPreviews(const QList<Folder>& folders, const QList<Prompt>& loosePrompts,
                        double fontSize);
// Renders in the background whatever of both schemes is missing on disk.
void schedulePreviewRender(const QString& content, double fontSize);
void scheduleListPreviewRebuild(const QList<Folder>& folders, const QList<Prompt>& loosePrompts,
                                double fontSize);
// The stems of every snippet's stripped and unstripped card text.
QSet<QString> currentPreviewCacheStems(const QList<Folder>& folders,
                                       const QList<Prompt>& loosePrompts);

// Deletes the cache files whose stem is not kept or whose tag is not current.
// Touches only regular files directly inside a DisplayCache that is a real
// folder: never follows a symbolic link, never removes a folder.
void pruneDisplayCache(const QSet<QString>& stemsToKeep);
// The same on a pool thread; nothing needs to wait for it.
QFuture<void> pruneDisplayCacheInBackground(const QSet<QString>& stemsToKeep);

// Serialises background rebuilds: one rebuild per stem at a time.
class PreviewRebuilder : public QObject {
    Q_OBJECT

public:
    static PreviewRebuilder& shared();

    // Renders the missing light and dark files of `card`; finished when done
    // (at once when a rebuild of the same text is under way).
    QFuture<void> rebuild(const QString& card, double fontSize);
    bool isInFlight(const QString& stem) const { return inFlight_.contains(stem); }
    // How many renders were started (tests).
    int renderCount() const { return renderCount_; }

private:
    QSet<QString> inFlight_;
    int renderCount_ = 0;
};

} // namespace DisplayCache
