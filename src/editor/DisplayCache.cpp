// Files, background rebuilds and pruning of the rendered-preview cache.
#include "editor/DisplayCache.h"

#include "editor/PreviewCache.h"
#include "editor/PreviewStyling.h"
#include "editor/SharedHighlighter.h"
#include "editor/StyledTextFile.h"
#include "editor/SyntaxColoring.h"
#include "editor/SyntaxPaletteStore.h"
#include "library/AppData.h"
#include "library/LibraryTree.h"
#include "platform/Paths.h"
#include "template/StaticBlock.h"
#include "text/TextUtil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QTemporaryFile>
#include <QThreadPool>

#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace DisplayCache {

namespace {

QMutex directoryLock;
QString directoryOverride;

QString schemeName(ColorScheme scheme)
{
    return scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

std::optional<StyledText> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > StyledTextFile::maxFileSize)
        return std::nullopt;
    return StyledTextFile::decode(file.readAll());
}

bool writeAtomically(const QString& path, const QByteArray& data)
{
    // QTemporaryFile makes the file 0600; rename() replaces the target in one step.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(data) != data.size() || !file.flush() ||
        ::fsync(file.handle()) != 0)
        return false;
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

// Looks a text up (memory, then file) and puts a file's contents into memory.
bool lookUp(const QString& text, ColorScheme scheme, double fontSize)
{
    const QString key = SnippetHighlightedPreview::highlightCacheKey(text, scheme, fontSize);
    if (SnippetHighlightedPreview::hasHighlight(key))
        return true;
    std::optional<StyledText> stored = readFile(previewCacheFilePath(text, scheme, fontSize));
    if (!stored || stored->isEmpty())
        return false;
    SyntaxColoring::markProseRanges(*stored, text);
    SnippetHighlightedPreview::storeHighlight(key, *stored);
    return true;
}

} // namespace

QString dataDirectory()
{
    {
        QMutexLocker locker(&directoryLock);
        if (!directoryOverride.isEmpty())
            return directoryOverride;
    }
    return AppData::dataDirectory();
}

void setDataDirectory(const QString& path)
{
    QMutexLocker locker(&directoryLock);
    directoryOverride = path;
}

QString directory()
{
    return dataDirectory() + QStringLiteral("/DisplayCache");
}

QString displayCacheStem(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString previewCacheFilePath(const QString& text, ColorScheme scheme, double fontSize)
{
    const long long size = std::llround(fontSize);
    return directory() + QLatin1Char('/') + displayCacheStem(text) + QLatin1Char('-') +
           schemeName(scheme) + QLatin1Char('-') + QString::number(size) + QLatin1Char('-') + tag +
           QLatin1Char('.') + fileExtension;
}

QString stripBlankLines(const QString& text)
{
    QStringList kept;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!text::trimmedWhitespace(line).isEmpty())
            kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}

namespace {
// What a collapsed card of `content` previews, as the card takes it in.
QString previewTextOf(const QString& content)
{
    return SnippetHighlightedPreview::cardPreviewPrefix(
        stripBlankLines(StaticBlock::cardText(content)));
}
} // namespace

void storePreview(const QString& text, ColorScheme scheme, const StyledText& highlighted,
                  double fontSize)
{
    if (highlighted.isEmpty())
        return;
    // A DisplayCache that is a link or a file is left alone: nothing is written.
    if (Paths::ensurePrivateDirectory(directory()))
        writeAtomically(previewCacheFilePath(text, scheme, fontSize),
                        StyledTextFile::encode(highlighted));
    SnippetHighlightedPreview::storeHighlight(
        SnippetHighlightedPreview::highlightCacheKey(text, scheme, fontSize), highlighted);
}

bool cachedPreview(const QString& text, ColorScheme scheme, double fontSize)
{
    return lookUp(text, scheme, fontSize);
}

QList<Snippet> collectLibrarySnippets(const QList<Folder>& folders,
                                      const QList<Prompt>& loosePrompts)
{
    QList<Snippet> out;
    LibraryTree::forEachListInFolders(folders,
                                      [&](const Prompt& prompt) { out += prompt.snippets; });
    for (const Prompt& prompt : loosePrompts)
        out += prompt.snippets;
    return out;
}

void loadCachedPreviews(const QList<Folder>& folders, const QList<Prompt>& loosePrompts,
                        double fontSize)
{
    for (const Snippet& snippet : collectLibrarySnippets(folders, loosePrompts)) {
        if (snippet.content.isEmpty())
            continue;
        const QString card = previewTextOf(snippet.content);
        if (card.isEmpty())
            continue;
        lookUp(card, ColorScheme::Light, fontSize);
        lookUp(card, ColorScheme::Dark, fontSize);
    }
}

void schedulePreviewRender(const QString& content, double fontSize)
{
    if (content.isEmpty())
        return;
    const QString card = previewTextOf(content);
    if (card.isEmpty())
        return;
    PreviewRebuilder::shared().rebuild(card, fontSize);
}

void scheduleListPreviewRebuild(const QList<Folder>& folders, const QList<Prompt>& loosePrompts,
                                double fontSize)
{
    for (const Snippet& snippet : collectLibrarySnippets(folders, loosePrompts))
        schedulePreviewRender(snippet.content, fontSize);
}

QSet<QString> currentPreviewCacheStems(const QList<Folder>& folders,
                                       const QList<Prompt>& loosePrompts)
{
    QSet<QString> stems;
    for (const Snippet& snippet : collectLibrarySnippets(folders, loosePrompts)) {
        if (snippet.content.isEmpty())
            continue;
        const QString card = StaticBlock::cardText(snippet.content);
        stems.insert(
            displayCacheStem(SnippetHighlightedPreview::cardPreviewPrefix(stripBlankLines(card))));
        stems.insert(displayCacheStem(SnippetHighlightedPreview::cardPreviewPrefix(card)));
    }
    return stems;
}

namespace {

void pruneFolder(const QString& cacheFolder, const QSet<QString>& stemsToKeep)
{
    const QByteArray folder = QFile::encodeName(cacheFolder);
    // O_NOFOLLOW | O_DIRECTORY: a symbolic link or a file in the folder's place
    // is refused; the entries are then handled relative to this very folder.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    const QString suffix = QLatin1Char('.') + fileExtension;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.endsWith(suffix))
            continue;
        const QStringList pieces =
            name.chopped(suffix.size()).split(QLatin1Char('-'), Qt::SkipEmptyParts);
        const QString first = pieces.isEmpty() ? QString() : pieces.first();
        const QString last = pieces.isEmpty() ? QString() : pieces.last();
        if (!stemsToKeep.isEmpty() && stemsToKeep.contains(first) && last == tag)
            continue;
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

void pruneDisplayCache(const QSet<QString>& stemsToKeep)
{
    pruneFolder(directory(), stemsToKeep);
}

QFuture<void> pruneDisplayCacheInBackground(const QSet<QString>& stemsToKeep)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // The folder is looked up here, where the library's folder is known.
    QThreadPool::globalInstance()->start([promise, stemsToKeep, folder = directory()] {
        pruneFolder(folder, stemsToKeep);
        promise->finish();
    });
    return future;
}

PreviewRebuilder& PreviewRebuilder::shared()
{
    static PreviewRebuilder* rebuilder = new PreviewRebuilder;
    return *rebuilder;
}

QFuture<void> PreviewRebuilder::rebuild(const QString& card, double fontSize)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    const QString stem = displayCacheStem(card);
    if (inFlight_.contains(stem)) {
        promise->finish();
        return future;
    }
    inFlight_.insert(stem);
    QList<ColorScheme> missing;
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        if (!QFileInfo::exists(previewCacheFilePath(card, scheme, fontSize)))
            missing.append(scheme);
    }
    // Renders the missing schemes one after the other, then leaves the set.
    // Each pending continuation holds the chain; the chain itself holds it weakly.
    auto step = std::make_shared<std::function<void(qsizetype)>>();
    std::weak_ptr<std::function<void(qsizetype)>> weakStep = step;
    *step = [this, promise, stem, card, fontSize, missing, weakStep](qsizetype index) {
        if (index >= missing.size()) {
            inFlight_.remove(stem);
            promise->finish();
            return;
        }
        const ColorScheme scheme = missing.at(index);
        ++renderCount_;
        const double prose = SyntaxPaletteStore::shared().palette(scheme).proseIntensity;
        SharedHighlighter::shared()
            .highlightedText(card, scheme, fontSize, prose)
            .then(this, [card, scheme, fontSize, index,
                         next = weakStep.lock()](std::optional<StyledText> result) {
                if (result)
                    storePreview(card, scheme, *result, fontSize);
                (*next)(index + 1);
            });
    };
    (*step)(0);
    return future;
}

} // namespace DisplayCache
