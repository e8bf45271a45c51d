// Files, background rebuilds and pruning of the rendered-preview cache.
#include "editor/DisplayCache.h"

#include "editor/PreviewCache.h"
#include "editor/PreviewStyling.h"
#include "editor/SharedHighlighter.h"
#include "editor/StyledTextFile.h"
#include "editor/SyntaxColoring.h"
#include "editor/SyntaxPaletteStore.h"
#include "library/LibraryTree.h"
#include "platform/PrivateFolder.h"
#include "template/StaticBlock.h"
#include "text/TextUtil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace DisplayCache {

namespace {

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
    // The files are disposable: a crash may lose one, never leave half of
    // one, so there is no fsync.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        return false;
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

// Looks a text up (memory, then file) and puts a file's contents into memory.
bool lookUp(PreviewCache& memory, const QString& folder, const QString& text, ColorScheme scheme,
            double fontSize)
{
    const QString key = SnippetHighlightedPreview::highlightCacheKey(text, scheme, fontSize);
    if (memory.hasHighlight(key))
        return true;
    if (folder.isEmpty())
        return false;
    std::optional<StyledText> stored =
        readFile(previewCacheFilePath(folder, text, scheme, fontSize));
    if (!stored || stored->isEmpty())
        return false;
    SyntaxColoring::markProseRanges(*stored, text);
    memory.storeHighlight(key, *stored);
    return true;
}

} // namespace

namespace {

// A stem as the SHA-256 itself: a library walk keeps two per snippet for the
// prune, a sixth of what they take as strings of hex digits.
using StemDigest = std::array<char, 32>;

StemDigest stemDigest(const QString& text)
{
    const QByteArray hash = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    StemDigest digest;
    std::copy(hash.begin(), hash.end(), digest.begin());
    return digest;
}

QString stemText(const StemDigest& digest)
{
    return QString::fromLatin1(QByteArray(digest.data(), qsizetype(digest.size())).toHex());
}

} // namespace

QString displayCacheStem(const QString& text)
{
    return stemText(stemDigest(text));
}

namespace {

QString filePathOfStem(const QString& folder, const QString& stem, ColorScheme scheme,
                       double fontSize)
{
    const long long size = std::llround(fontSize);
    return folder + QLatin1Char('/') + stem + QLatin1Char('-') + schemeName(scheme) +
           QLatin1Char('-') + QString::number(size) + QLatin1Char('-') + tag + QLatin1Char('.') +
           fileExtension;
}

} // namespace

QString previewCacheFilePath(const QString& folder, const QString& text, ColorScheme scheme,
                             double fontSize)
{
    return filePathOfStem(folder, displayCacheStem(text), scheme, fontSize);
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

void storePreview(PreviewCache& memory, const QString& folder, const QString& text,
                  ColorScheme scheme, const StyledText& highlighted, double fontSize)
{
    if (highlighted.isEmpty())
        return;
    // A DisplayCache that is a link, a file or not private is left alone:
    // nothing is written.
    if (!folder.isEmpty() && PrivateFolder::open(folder))
        writeAtomically(previewCacheFilePath(folder, text, scheme, fontSize),
                        StyledTextFile::encode(highlighted));
    memory.storeHighlight(SnippetHighlightedPreview::highlightCacheKey(text, scheme, fontSize),
                          highlighted);
}

bool cachedPreview(PreviewCache& memory, const QString& folder, const QString& text,
                   ColorScheme scheme, double fontSize)
{
    return lookUp(memory, folder, text, scheme, fontSize);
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

namespace {

// The prose greys of both schemes when a render was scheduled: the palette
// store lives on the GUI thread.
struct ProseIntensities {
    double light;
    double dark;
};

ProseIntensities currentProse(const SyntaxPaletteStore& palettes)
{
    return {palettes.palette(ColorScheme::Light).proseIntensity,
            palettes.palette(ColorScheme::Dark).proseIntensity};
}

// Both files of `card` (a stripped card text, of stem `stem`) are checked
// before either is rendered.
void rebuildPreview(PreviewCache& memory, const QString& folder, const QString& card,
                    const QString& stem, double fontSize,
                    const SyntaxColoring::CodeColorer& colorer, ProseIntensities prose)
{
    QList<ColorScheme> missing;
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        if (!QFileInfo::exists(filePathOfStem(folder, stem, scheme, fontSize)))
            missing.append(scheme);
    }
    for (ColorScheme scheme : missing) {
        const double intensity = scheme == ColorScheme::Dark ? prose.dark : prose.light;
        if (const std::optional<StyledText> result =
                SharedHighlighter::highlightedTextNow(card, scheme, fontSize, intensity, colorer))
            storePreview(memory, folder, card, scheme, *result, fontSize);
    }
}

void pruneFolder(const QString& cacheFolder, std::vector<StemDigest> stemsToKeep);

} // namespace

void schedulePreviewRender(SharedHighlighter& highlighter, const SyntaxPaletteStore& palettes,
                           const QUuid& snippetID, const QString& content, double fontSize)
{
    if (content.isEmpty() || highlighter.previewCacheFolder().isEmpty())
        return;
    highlighter.queue(snippetID, SharedHighlighter::Lane::saved,
                      [&memory = highlighter.previewCache(),
                       folder = highlighter.previewCacheFolder(), content, fontSize,
                       prose = currentProse(palettes)](const SyntaxColoring::CodeColorer& colorer) {
                          const QString card = stripBlankLines(StaticBlock::cardText(content));
                          if (!card.isEmpty())
                              rebuildPreview(memory, folder, card, displayCacheStem(card), fontSize,
                                             colorer, prose);
                      });
}

void scheduleListPreviewRebuild(SharedHighlighter& highlighter, const SyntaxPaletteStore& palettes,
                                const QList<Folder>& folders, const QList<Prompt>& loosePrompts,
                                double fontSize, Prune prune)
{
    // The library is walked on the highlighter's thread, one snippet per
    // step, over the texts of the library as it was (they are shared with
    // it). Each card text is hashed once, for its files and for the stems
    // the prune at the end keeps. What the walk holds goes as soon as it is
    // no longer needed: the library once its texts are listed, the texts
    // once walked, the stems with the prune.
    struct Walk {
        QList<Folder> folders;
        QList<Prompt> loosePrompts;
        bool listed = false;
        QList<CompactText> contents;
        qsizetype next = 0;
        std::vector<StemDigest> stems;
        bool pruned = false;
    };
    const QString folder = highlighter.previewCacheFolder();
    if (folder.isEmpty())
        return;
    auto walk = std::make_shared<Walk>(Walk{folders, loosePrompts, false, {}, 0, {}, false});
    const ProseIntensities prose = currentProse(palettes);
    highlighter.setBackgroundWalk([&memory = highlighter.previewCache(), folder, walk, fontSize,
                                   prose, prune]() -> std::optional<SharedHighlighter::Work> {
        if (!walk->listed) {
            const auto list = [&walk](const Prompt& prompt) {
                for (const Snippet& snippet : prompt.snippets)
                    walk->contents.append(snippet.content);
            };
            LibraryTree::forEachListInFolders(walk->folders, list);
            for (const Prompt& prompt : walk->loosePrompts)
                list(prompt);
            walk->listed = true;
            walk->folders = {};
            walk->loosePrompts = {};
        }
        while (walk->next < walk->contents.size()) {
            const QString content = walk->contents.at(walk->next++).toString();
            if (content.isEmpty())
                continue;
            // What the card takes in, collapsed and expanded.
            const QString card = StaticBlock::cardText(content);
            QString stripped = stripBlankLines(card);
            const StemDigest digest = stemDigest(stripped);
            if (prune == Prune::afterwards) {
                walk->stems.push_back(digest);
                walk->stems.push_back(stemDigest(card));
            }
            if (stripped.isEmpty())
                continue;
            return [&memory, folder, card = std::move(stripped), stem = stemText(digest), fontSize,
                    prose](const SyntaxColoring::CodeColorer& colorer) {
                rebuildPreview(memory, folder, card, stem, fontSize, colorer, prose);
            };
        }
        walk->contents = {};
        if (prune == Prune::no || walk->pruned)
            return std::nullopt;
        walk->pruned = true;
        return
            [folder, stems = std::move(walk->stems)](const SyntaxColoring::CodeColorer&) mutable {
                pruneFolder(folder, std::move(stems));
            };
    });
}

namespace {

void pruneFolder(const QString& cacheFolder, std::vector<StemDigest> stemsToKeep)
{
    std::sort(stemsToKeep.begin(), stemsToKeep.end());
    // Only a stem written as displayCacheStem writes it counts as kept.
    const auto kept = [&stemsToKeep](const QString& stem) {
        const QByteArray hex = stem.toLatin1();
        const QByteArray bytes = QByteArray::fromHex(hex);
        StemDigest digest;
        if (bytes.size() != qsizetype(digest.size()) || bytes.toHex() != hex)
            return false;
        std::copy(bytes.begin(), bytes.end(), digest.begin());
        return std::binary_search(stemsToKeep.begin(), stemsToKeep.end(), digest);
    };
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
    // Writes run on this very thread, so a temporary copy seen here was left
    // by a write that a crash cut short.
    static const QRegularExpression temporary(
        QStringLiteral("\\.%1\\.[A-Za-z0-9]{6}$").arg(fileExtension));
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!temporary.match(name).hasMatch()) {
            if (!name.endsWith(suffix))
                continue;
            const QStringList pieces =
                name.chopped(suffix.size()).split(QLatin1Char('-'), Qt::SkipEmptyParts);
            const QString first = pieces.isEmpty() ? QString() : pieces.first();
            const QString last = pieces.isEmpty() ? QString() : pieces.last();
            if (!stemsToKeep.empty() && last == tag && kept(first))
                continue;
        }
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

} // namespace DisplayCache
