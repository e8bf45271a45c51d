// The rendered-preview disk cache: the coloured text of each card (before
// palette and Markdown) kept in the folder "DisplayCache" beside the library
// (the folder the highlighter was made with),
// one file per text, colour scheme and font size, named
// <SHA-256 of the text>-<light|dark>-<size>-g6t3.qydc. After a restart the
// cards are filled from disk and only missing files are rendered. File names
// are content hashes, so files never go stale in place; pruning removes the
// ones no snippet needs any more.
//
// Reading, writing, rendering and pruning run off the GUI thread: on the
// shared highlighter's thread (which also renders what is missing of the
// lists shown, one snippet at a time, when no view waits) and on a thread of
// its own for pruning. Files are made for what is shown, and the prune keeps
// the folder within a fixed budget, so the cache never grows with the whole
// library.
// The files are disposable: they are replaced atomically, without fsync.
// Failures are swallowed: a preview that can't be cached is simply rendered
// again next time.
#pragma once

#include "editor/StyledText.h"
#include "library/Folder.h"
#include "library/Prompt.h"
#include "library/Snippet.h"
#include "platform/ColorScheme.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <stop_token>
#include <thread>

class PreviewCache;
class SharedHighlighter;
class SyntaxPaletteStore;

namespace DisplayCache {

inline const QString tag = QStringLiteral("g6t3");
inline const QString fileExtension = QStringLiteral("qydc");

// What the files of the folder may weigh after a prune. A card's two files
// weigh a few times its share of the library file, some 6 KB, so this holds
// the previews of about ten thousand cards: the lists shown lately keep all
// of theirs, however small the library, and a library of 100,000 snippets
// still takes no more than this for its previews.
inline constexpr qint64 cacheBudgetBytes = qint64(64) * 1024 * 1024;

// `folder` below is the cache's folder, the highlighter's previewCacheFolder(),
// and `memory` its previewCache(): with no folder (empty), previews are kept
// in memory only.

// 64 lower-case hex digits of the SHA-256 of the text's UTF-8.
QString displayCacheStem(const QString& text);
// The file of (text, scheme, font size rounded half away from zero); creates nothing.
QString previewCacheFilePath(const QString& folder, const QString& text, ColorScheme scheme,
                             double fontSize);
// The lines that hold more than spaces and tabs, joined by "\n".
QString stripBlankLines(const QString& text);

// Writes the file atomically (0600, in a 0700 folder) and puts the text into
// the highlight cache of `memory`. Nothing for empty text. Any thread.
void storePreview(PreviewCache& memory, const QString& folder, const QString& text,
                  ColorScheme scheme, const StyledText& highlighted, double fontSize);
// True when the highlighted base is in `memory` afterwards (already, or read
// now from its file). Any thread but the GUI thread, which never reads files.
bool cachedPreview(PreviewCache& memory, const QString& folder, const QString& text,
                   ColorScheme scheme, double fontSize);

// Every snippet of the library: folders depth first (own lists, then
// subfolders), then the loose lists; the Bin is not included.
QList<Snippet> collectLibrarySnippets(const QList<Folder>& folders,
                                      const QList<Prompt>& loosePrompts);
// Renders both schemes of the card text of `content` into memory (nothing
// for a snippet too long to colour: its card renders it when shown), on
// `highlighter`'s thread in the prose greys `palettes` hold now; a newer call
// for the same snippet replaces one still waiting. Returns at once. No file
// is written: an edited text may change again at the next key, and its card
// writes its own file once it is shown.
void schedulePreviewRender(SharedHighlighter& highlighter, const SyntaxPaletteStore& palettes,
                           const QUuid& snippetID, const QString& content, double fontSize);
// Renders what is missing on disk of the snippets of `folders` and
// `loosePrompts` short enough to colour (the lists shown, whose cards are the ones likely to be
// seen next), one at a time whenever no view waits for a preview; replaces a rebuild still under
// way. The files it finds count as used now, as a read does, so that a prune keeps them over those
// of lists shown earlier.
void scheduleListPreviewRebuild(SharedHighlighter& highlighter, const SyntaxPaletteStore& palettes,
                                const QList<Folder>& folders, const QList<Prompt>& loosePrompts,
                                double fontSize);
// Deletes the files of `folder` whose stem is neither a snippet's stripped
// nor its whole card text, or whose tag is not current (every one when no
// snippet of the library has text); then, while the rest holds more than
// `budgetBytes`, the ones used (read, written or found by a rebuild) longest
// ago. Touches only regular files directly inside a DisplayCache that is a
// real folder: it never follows a symbolic link and never removes a folder.
// Blocks: its caller runs it on a thread of its own. Once `stop` is
// requested it ends at the next snippet or file, deleting nothing more.
void pruneDisplayCache(const QString& folder, const QList<Folder>& folders,
                       const QList<Prompt>& loosePrompts, qint64 budgetBytes,
                       std::stop_token stop = {});
// The same on a thread of its own at the lowest priority, behind the window
// and the agent server, within cacheBudgetBytes; returns at once. The thread
// returned is asked to stop and joined when it is destroyed, so that no
// prune outlives its program. Nothing without a folder.
std::jthread startPrune(const QString& folder, const QList<Folder>& folders,
                        const QList<Prompt>& loosePrompts);

} // namespace DisplayCache
