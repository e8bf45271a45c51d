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
#include "template/TripleQuoteSegment.h"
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
#include <stop_token>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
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
    // Its time says when it was last needed: the prune keeps the files used
    // most recently.
    ::futimens(file.handle(), nullptr);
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
    // A file named for this text may hold another (one copied or written
    // over by hand, a damaged one that still reads): it holds this text's
    // rendering only if it holds the very characters colouring gives.
    if (!stored || stored->isEmpty() || stored->text() != contentWithoutCodeFences(text, false))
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
    const auto blank = [](QStringView line) {
        return std::all_of(line.begin(), line.end(), [](QChar c) { return text::isWhitespace(c); });
    };
    // A text without blank lines, as most are, comes back shared: a huge one
    // is read once, neither split nor copied.
    const auto lines = QStringView(text).tokenize(QLatin1Char('\n'));
    bool anyBlank = false;
    for (QStringView line : lines) {
        if (blank(line)) {
            anyBlank = true;
            break;
        }
    }
    if (!anyBlank)
        return text;
    QString kept;
    kept.reserve(text.size());
    for (QStringView line : lines) {
        if (blank(line))
            continue;
        if (!kept.isEmpty())
            kept += QLatin1Char('\n');
        kept += line;
    }
    return kept;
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

// Whether the file is there; one that is counts as used now, for the prune.
// Through a symbolic link only the link's own time is set, never a time
// outside the folder.
bool findAndMarkUsed(const QString& path)
{
    if (!QFileInfo::exists(path))
        return false;
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, AT_SYMLINK_NOFOLLOW);
    return true;
}

// Both files of `card` (a stripped card text, of stem `stem`) are checked
// before either is rendered.
void rebuildPreview(PreviewCache& memory, const QString& folder, const QString& card,
                    const QString& stem, double fontSize,
                    const SyntaxColoring::CodeColorer& colorer, ProseIntensities prose)
{
    QList<ColorScheme> missing;
    for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        if (!findAndMarkUsed(filePathOfStem(folder, stem, scheme, fontSize)))
            missing.append(scheme);
    }
    for (ColorScheme scheme : missing) {
        const double intensity = scheme == ColorScheme::Dark ? prose.dark : prose.light;
        if (const std::optional<StyledText> result = SharedHighlighter::highlightedTextNow(
                card, scheme, fontSize, intensity, true, colorer))
            storePreview(memory, folder, card, scheme, *result, fontSize);
    }
}

void pruneFolder(const QString& cacheFolder, std::vector<StemDigest> stemsToKeep,
                 qint64 budgetBytes, std::stop_token stop);

} // namespace

void schedulePreviewRender(SharedHighlighter& highlighter, const SyntaxPaletteStore& palettes,
                           const QUuid& snippetID, const QString& content, double fontSize)
{
    // The disk and these renders hold coloured previews only: a snippet too
    // long to colour is rendered by its card when shown.
    if (content.isEmpty() || !SyntaxColoring::coloursCode(content))
        return;
    highlighter.queue(
        snippetID, SharedHighlighter::Lane::saved,
        [&memory = highlighter.previewCache(), content, fontSize,
         prose = currentProse(palettes)](const SyntaxColoring::CodeColorer& colorer) {
            const QString card = stripBlankLines(StaticBlock::cardText(content));
            if (card.isEmpty())
                return;
            for (ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
                const QString key =
                    SnippetHighlightedPreview::highlightCacheKey(card, scheme, fontSize);
                if (memory.hasHighlight(key))
                    continue;
                const double intensity = scheme == ColorScheme::Dark ? prose.dark : prose.light;
                if (const std::optional<StyledText> result = SharedHighlighter::highlightedTextNow(
                        card, scheme, fontSize, intensity, true, colorer))
                    memory.storeHighlight(key, *result);
            }
        });
}

void scheduleListPreviewRebuild(SharedHighlighter& highlighter, const SyntaxPaletteStore& palettes,
                                const QList<Folder>& folders, const QList<Prompt>& loosePrompts,
                                double fontSize)
{
    // The lists are walked on the highlighter's thread, one snippet per
    // step, over their texts as they were (they are shared with the
    // library). What the walk holds goes as soon as it is no longer needed:
    // the lists once their texts are listed, the texts once walked.
    struct Walk {
        QList<Folder> folders;
        QList<Prompt> loosePrompts;
        bool listed = false;
        QList<CompactText> contents;
        qsizetype next = 0;
    };
    const QString folder = highlighter.previewCacheFolder();
    if (folder.isEmpty())
        return;
    auto walk = std::make_shared<Walk>(Walk{folders, loosePrompts, false, {}, 0});
    const ProseIntensities prose = currentProse(palettes);
    highlighter.setBackgroundWalk([&memory = highlighter.previewCache(), folder, walk, fontSize,
                                   prose]() -> std::optional<SharedHighlighter::Work> {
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
            if (content.isEmpty() || !SyntaxColoring::coloursCode(content))
                continue;
            QString card = stripBlankLines(StaticBlock::cardText(content));
            if (card.isEmpty())
                continue;
            return [&memory, folder, card = std::move(card), fontSize,
                    prose](const SyntaxColoring::CodeColorer& colorer) {
                rebuildPreview(memory, folder, card, displayCacheStem(card), fontSize, colorer,
                               prose);
            };
        }
        walk->contents = {};
        return std::nullopt;
    });
}

void pruneDisplayCache(const QString& folder, const QList<Folder>& folders,
                       const QList<Prompt>& loosePrompts, qint64 budgetBytes, std::stop_token stop)
{
    // Each card text is hashed once per form a card takes it in, collapsed
    // and expanded, and kept as the SHA-256 itself.
    std::vector<StemDigest> stems;
    const auto list = [&stems, &stop](const Prompt& prompt) {
        for (const Snippet& snippet : prompt.snippets) {
            if (stop.stop_requested())
                return;
            const QString content = snippet.content.toString();
            if (content.isEmpty())
                continue;
            const QString card = StaticBlock::cardText(content);
            stems.push_back(stemDigest(stripBlankLines(card)));
            stems.push_back(stemDigest(card));
        }
    };
    LibraryTree::forEachListInFolders(folders, list);
    for (const Prompt& prompt : loosePrompts)
        list(prompt);
    // Stems cut short would have the prune delete files still in use.
    if (!stop.stop_requested())
        pruneFolder(folder, std::move(stems), budgetBytes, stop);
}

std::jthread startPrune(const QString& folder, const QList<Folder>& folders,
                        const QList<Prompt>& loosePrompts)
{
    if (folder.isEmpty())
        return {};
    return std::jthread([folder, folders, loosePrompts](std::stop_token stop) {
        ::setpriority(PRIO_PROCESS, ::gettid(), 19);
        pruneDisplayCache(folder, folders, loosePrompts, cacheBudgetBytes, std::move(stop));
    });
}

namespace {

void pruneFolder(const QString& cacheFolder, std::vector<StemDigest> stemsToKeep,
                 qint64 budgetBytes, std::stop_token stop)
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
    // A temporary copy seen here was left by a write that a crash cut short,
    // or is being written now: that write then fails, as a cache write may.
    static const QRegularExpression temporary(
        QStringLiteral("\\.%1\\.[A-Za-z0-9]{6}$").arg(fileExtension));
    struct Kept {
        QByteArray name;
        timespec used;
        qint64 bytes;
    };
    std::vector<Kept> keptFiles;
    qint64 keptBytes = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (stop.stop_requested())
            break;
        const QString name = QFile::decodeName(entry->d_name);
        const bool isTemporary = temporary.match(name).hasMatch();
        if (!isTemporary && !name.endsWith(suffix))
            continue;
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        if (isTemporary) {
            ::unlinkat(dirFd, entry->d_name, 0);
            continue;
        }
        const QStringList pieces =
            name.chopped(suffix.size()).split(QLatin1Char('-'), Qt::SkipEmptyParts);
        const QString first = pieces.isEmpty() ? QString() : pieces.first();
        const QString last = pieces.isEmpty() ? QString() : pieces.last();
        if (!stemsToKeep.empty() && last == tag && kept(first)) {
            keptFiles.push_back({QByteArray(entry->d_name), info.st_mtim, qint64(info.st_size)});
            keptBytes += info.st_size;
            continue;
        }
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    // Files not yet seen aren't counted: the budget is kept only after a
    // whole pass.
    if (!stop.stop_requested() && keptBytes > budgetBytes) {
        std::sort(keptFiles.begin(), keptFiles.end(), [](const Kept& a, const Kept& b) {
            return std::tie(a.used.tv_sec, a.used.tv_nsec) <
                   std::tie(b.used.tv_sec, b.used.tv_nsec);
        });
        for (const Kept& file : keptFiles) {
            if (keptBytes <= budgetBytes)
                break;
            if (::unlinkat(dirFd, file.name.constData(), 0) == 0)
                keptBytes -= file.bytes;
        }
    }
    ::closedir(dir);
}

} // namespace

} // namespace DisplayCache
