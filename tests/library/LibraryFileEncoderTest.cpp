// data.json written straight from the model must be the very bytes the JSON
// tree gives, for any library, and an encoder that copies unchanged lists
// from the file it wrote last must never write a list as it was before an
// edit, nor copy from a file that is no longer the one it wrote.
#include "library/LibraryFileEncoder.h"
#include "library/JsonWriter.h"
#include "library/LibraryJson.h"
#include "library/LibraryTree.h"
#include "library/LibraryWriter.h"

#include "LibraryTestPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray treeBytes(const AppData& library)
{
    return JsonWriter::write(
        LibraryJson::encode(library, LibraryJson::DateEncoding::secondsSinceReferenceDate),
        JsonWriter::compact());
}

// Three lists of one snippet each: "apple pie", "banana split", "cherry tart".
AppData threeOneSnippetLists()
{
    const auto list = [](const char* text) {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.content = QString::fromLatin1(text);
        return Prompt{QUuid::createUuid(), QStringLiteral("L"), {snippet}, {}};
    };
    AppData library;
    library.loosePrompts = {list("apple pie"), list("banana split"), list("cherry tart")};
    return library;
}

// Runs a system tool, as root mounts with.
bool run(const char* tool, const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(
        QString::fromLatin1(tool), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                    QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return !program.isEmpty() && QProcess::execute(program, arguments) == 0;
}

// A file system that keeps time stamps to the second: ext4 with 128-byte
// inodes in a file, loop-mounted. Only root may mount one; elsewhere there
// is none.
class WholeSecondFileSystem {
public:
    WholeSecondFileSystem()
    {
        if (::geteuid() != 0)
            return;
        const QString image = dir_.filePath(QStringLiteral("image"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20))
            return;
        file.close();
        QDir(dir_.path()).mkdir(QStringLiteral("mounted"));
        mounted_ =
            run("mkfs.ext4", {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-I"),
                              QStringLiteral("128"), image}) &&
            run("mount", {QStringLiteral("-o"), QStringLiteral("loop"), image, mountPoint()});
    }
    ~WholeSecondFileSystem()
    {
        if (mounted_)
            run("umount", {mountPoint()});
    }

    // A folder on it, none when it couldn't be mounted.
    std::optional<QString> folder() const
    {
        if (!mounted_)
            return std::nullopt;
        return mountPoint() + QStringLiteral("/data");
    }

private:
    QString mountPoint() const { return dir_.filePath(QStringLiteral("mounted")); }

    QTemporaryDir dir_;
    bool mounted_ = false;
};

// An overlay mount whose upper folder lies in `base`, as a container's files
// lie in a folder of the machine that runs it: a program there may write a
// file beneath the mount, past every lease taken through it. Only root may
// mount one; elsewhere there is none.
class OverlayMount {
public:
    explicit OverlayMount(const QString& base) : base_(base)
    {
        if (::geteuid() != 0)
            return;
        for (const char* name : {"lower", "upper", "work", "merged"})
            QDir().mkpath(at(name));
        mounted_ = run("mount", {QStringLiteral("-t"), QStringLiteral("overlay"),
                                 QStringLiteral("overlay"), QStringLiteral("-o"),
                                 QStringLiteral("lowerdir=%1,upperdir=%2,workdir=%3")
                                     .arg(at("lower"), at("upper"), at("work")),
                                 at("merged")});
    }
    ~OverlayMount()
    {
        if (mounted_)
            run("umount", {at("merged")});
    }

    // A folder seen through the mount, none when it couldn't be mounted.
    std::optional<QString> folder() const
    {
        if (!mounted_)
            return std::nullopt;
        return at("merged") + QStringLiteral("/data");
    }
    // The file `name` of that folder as it lies beneath the mount.
    QString beneath(const QString& name) const
    {
        return at("upper") + QStringLiteral("/data/") + name;
    }

private:
    QString at(const char* name) const { return base_ + QLatin1Char('/') + QLatin1String(name); }

    QString base_;
    bool mounted_ = false;
};

// Opens the file at `path` for writing from another process. Given `bytes`,
// writes them over its start and sets its modification time back to what it
// was, as a program that keeps time stamps would; else leaves every time
// stamp as it was on any file system.
void writeFromAnotherProcess(const QString& path, const std::optional<QByteArray>& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    ASSERT_EQ(::stat(name.constData(), &before), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        bool done = fd >= 0;
        if (done && bytes) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            done = ::pwrite(fd, bytes->constData(), size_t(bytes->size()), 0) == bytes->size() &&
                   ::futimens(fd, times) == 0;
        }
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// data.json in a folder of its own, written the way the writer thread
// writes it, with one encoder from save to save.
class SavedFile {
public:
    // In a temporary folder, or in the folder `at`.
    explicit SavedFile(const QString& at = {})
        : folder_(*PrivateFolder::open(at.isEmpty() ? dir_.path() : at))
    {
    }

    QString path() const { return folder_.filePath(QStringLiteral("data.json")); }
    QByteArray bytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void save(const AppData& library, const LibraryChange& change = LibraryChange::replacedWhole())
    {
        const auto saved = LibraryWriter::writeDataFile(library, change, folder_,
                                                        QStringLiteral("data.json"), encoder);
        ASSERT_TRUE(saved.has_value()) << saved.error().message.toStdString();
    }

    // Saves `library`, handing back the pieces that were written.
    std::vector<FilePiece> savePieces(const AppData& library,
                                      const LibraryChange& change = LibraryChange::replacedWhole())
    {
        std::vector<FilePiece> pieces;
        const auto written = folder_.replaceFile(
            QStringLiteral("data.json"),
            [&](const std::optional<FileIdentity>& existing, const PrivateFolder::PutPiece& put) {
                encoder.encode(library, change, existing, [&](const FilePiece& piece) {
                    pieces.push_back(piece);
                    // A copy of the bytes: the encoder reuses its buffer.
                    pieces.back().bytes.detach();
                    put(piece);
                });
            },
            &encoder.keptFile());
        EXPECT_TRUE(written.has_value());
        if (written)
            encoder.wrote(*written);
        this->written = written ? std::optional(*written) : std::nullopt;
        return pieces;
    }

    LibraryFileEncoder encoder;
    // The file savePieces() wrote last.
    std::optional<FileIdentity> written;

private:
    // Where the lease sees every writer, so that saves may copy.
    QTemporaryDir dir_{testenv::leaseRoot() + QStringLiteral("/saved-XXXXXX")};
    PrivateFolder folder_;
};

// Random values that reach every branch of the writer: escapes, control
// characters, UTF-8 of every length, lone surrogates, missing members, dates
// with and without fractions, folders inside folders.
class RandomLibrary {
public:
    explicit RandomLibrary(unsigned seed) : random_(seed) {}

    AppData library()
    {
        AppData library;
        library.schemaVersion = pick<qint64>({1, 0, -3, 42});
        library.folders = folders(2);
        library.loosePrompts = lists();
        library.trashedFolders = folders(1);
        library.trashedPrompts = lists();
        for (int i = count(3); i > 0; --i)
            library.trashedSnippets.append(TrashedSnippet{
                snippet(), id(), text(), pick<qint64>({0, 1, -1, 1LL << 40}), date()});
        return library;
    }

    Snippet snippet()
    {
        Snippet s;
        s.id = id();
        s.content = text();
        for (int i = count(3); i > 0; --i)
            s.customVariables.append(
                CustomVariable{text(), text(), allVariableInputTypes[count(6)]});
        if (coin())
            s.description = text();
        if (coin())
            s.launchTarget = LaunchTarget::allCases()[count(6) % 6];
        if (coin())
            s.appRun = AppRun{text(),
                              coin() ? std::optional<qint64>(pick<qint64>({0, 5173, 65535}))
                                     : std::nullopt,
                              coin() ? std::optional<QString>(text()) : std::nullopt};
        s.needsReview = coin();
        return s;
    }

    QString text()
    {
        static const char16_t units[] = {u'a',   u'Z',   u' ',   u'"',   u'\\',  u'/',   u'\n',
                                         u'\t',  u'\r',  u'\b',  u'\f',  0x01,   0x1f,   0x7f,
                                         0x80,   0xe9,   0x7ff,  0x800,  0x2713, 0xfffd, 0xffff,
                                         0xd83d, 0xde00, 0xdbff, 0xdc00, u'{',   u'}',   0x0};
        QString text;
        for (int i = count(12); i > 0; --i) {
            if (coin())
                text += QStringLiteral("plain words ");
            text += QChar(
                units[std::uniform_int_distribution<size_t>(0, std::size(units) - 1)(random_)]);
        }
        return text;
    }

    QUuid id() { return coin() ? QUuid::createUuid() : QUuid(); }

    QDateTime date()
    {
        return LibraryDate::fromSecondsSinceReferenceDate(
            pick<double>({0.0, 757382400.25, -63114076800.0, 0.1, 1e9 + 0.123, 700000012.0}));
    }

    QList<Prompt> lists()
    {
        QList<Prompt> lists;
        for (int i = count(3); i > 0; --i) {
            Prompt list{id(), text(), {}, date()};
            for (int j = count(4); j > 0; --j)
                list.snippets.append(snippet());
            lists.append(list);
        }
        return lists;
    }

    QList<Folder> folders(int depth)
    {
        QList<Folder> folders;
        for (int i = depth < 0 ? 0 : count(3); i > 0; --i)
            folders.append({id(), text(), lists(), this->folders(depth - 1), date()});
        return folders;
    }

    bool coin() { return std::bernoulli_distribution(0.5)(random_); }
    int count(int most) { return std::uniform_int_distribution<int>(0, most)(random_); }
    template <class T> T pick(std::initializer_list<T> values)
    {
        return values.begin()[std::uniform_int_distribution<size_t>(0, values.size() - 1)(random_)];
    }

private:
    std::mt19937 random_;
};

TEST(LibraryFileEncoderTest, WritesTheTreesBytesForAnyLibrary)
{
    const QList<AppData> fixed = {
        AppData{},
        AppData{0, {Folder{}}, {Prompt{}}, {Folder{}}, {Prompt{}}, {TrashedSnippet{}}},
    };
    for (const AppData& library : fixed)
        EXPECT_EQ(LibraryFileEncoder::encodeWhole(library), treeBytes(library));
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const AppData library = RandomLibrary(seed).library();
        ASSERT_EQ(LibraryFileEncoder::encodeWhole(library), treeBytes(library)) << "seed " << seed;
    }
}

// Each edit the program makes, applied the way the store applies it: to a
// copy of the value the encoder saw last, and saved with copies from the
// file saved before.
TEST(LibraryFileEncoderTest, KeptListsAreNeverWrittenAsTheyWereBeforeAnEdit)
{
    using Edit = std::function<void(AppData&, RandomLibrary&)>;
    const auto firstList = [](AppData& library) -> Prompt& {
        return library.folders[0].prompts[0];
    };
    const auto firstSnippet = [firstList](AppData& library) -> Snippet& {
        return firstList(library).snippets[0];
    };
    const std::vector<std::pair<const char*, Edit>> edits = {
        {"content",
         [&](AppData& l, RandomLibrary&) {
             firstSnippet(l).content = firstSnippet(l).content.toString() + u'x';
         }},
        {"content of the same length",
         [&](AppData& l, RandomLibrary&) {
             QString text = firstSnippet(l).content.toString();
             text[0] = u'q';
             firstSnippet(l).content = text;
         }},
        {"description",
         [&](AppData& l, RandomLibrary& r) { firstSnippet(l).description = r.text(); }},
        {"a variable's input type",
         [&](AppData& l, RandomLibrary&) {
             firstSnippet(l).customVariables.append(
                 {QStringLiteral("k"), QStringLiteral("K"), VariableInputType::text});
             firstSnippet(l).customVariables.last().inputType = VariableInputType::textarea;
         }},
        {"launch target",
         [&](AppData& l, RandomLibrary&) { firstSnippet(l).launchTarget = LaunchTarget::codex; }},
        {"app port",
         [&](AppData& l, RandomLibrary&) {
             firstSnippet(l).appRun = AppRun{QStringLiteral("~/a"), 4000, std::nullopt};
         }},
        {"review mark",
         [&](AppData& l, RandomLibrary&) {
             firstSnippet(l).needsReview = !firstSnippet(l).needsReview;
         }},
        {"snippet id",
         [&](AppData& l, RandomLibrary&) { firstSnippet(l).id = QUuid::createUuid(); }},
        {"snippet added",
         [&](AppData& l, RandomLibrary& r) { firstList(l).snippets.append(r.snippet()); }},
        {"snippets reordered",
         [&](AppData& l, RandomLibrary&) { firstList(l).snippets.move(0, 1); }},
        {"snippet moved to the Bin",
         [&](AppData& l, RandomLibrary&) {
             l.trashedSnippets.prepend({firstList(l).snippets.takeFirst(), firstList(l).id,
                                        firstList(l).title, 0, QDateTime::currentDateTimeUtc()});
         }},
        {"Bin entry's date",
         [&](AppData& l, RandomLibrary&) {
             l.trashedSnippets[0].deletedAt = l.trashedSnippets[0].deletedAt.addSecs(1);
         }},
        {"list renamed", [&](AppData& l, RandomLibrary& r) { firstList(l).title = r.text(); }},
        {"list moved to a loose list",
         [&](AppData& l, RandomLibrary&) {
             l.loosePrompts.prepend(l.folders[0].prompts.takeFirst());
             l.folders[0].prompts.prepend(l.loosePrompts.takeLast());
         }},
        {"list moved to the Bin",
         [&](AppData& l, RandomLibrary&) { l.trashedPrompts.append(firstList(l)); }},
        {"lists' snippets swapped",
         [&](AppData& l, RandomLibrary&) {
             std::swap(l.folders[0].prompts[0].snippets, l.loosePrompts[0].snippets);
         }},
        {"folder nested",
         [&](AppData& l, RandomLibrary&) {
             l.folders[1].subfolders.append(l.folders.takeFirst());
             l.folders.prepend(l.folders[0].subfolders.takeLast());
         }},
        {"the same library read back, sharing nothing",
         [&](AppData& l, RandomLibrary&) {
             l = *LibraryJson::decodeAppData(LibraryJson::encodeDataFile(l)).value;
             firstSnippet(l).content = firstSnippet(l).content.toString() + u'y';
         }},
    };
    for (unsigned seed = 1; seed <= 20; ++seed) {
        RandomLibrary random(seed);
        AppData library = random.library();
        library.folders.prepend(Folder{QUuid::createUuid(), QStringLiteral("F"), {}, {}, {}});
        library.folders.append(Folder{QUuid::createUuid(), QStringLiteral("G"), {}, {}, {}});
        library.folders[0].prompts = {Prompt{
            QUuid::createUuid(), QStringLiteral("L"), {random.snippet(), random.snippet()}, {}}};
        library.loosePrompts.append(
            Prompt{QUuid::createUuid(), QStringLiteral("M"), {random.snippet()}, {}});
        library.trashedSnippets.append({random.snippet(), {}, {}, 0, {}});
        SavedFile file;
        file.save(library);
        for (const auto& [what, edit] : edits) {
            AppData next = library;
            edit(next, random);
            file.save(next);
            ASSERT_TRUE(file.encoder.copied()) << what << ", seed " << seed;
            ASSERT_EQ(file.bytes(), treeBytes(next)) << what << ", seed " << seed;
            library = next;
        }
    }
}

TEST(LibraryFileEncoderTest, AOneSnippetEditEncodesOneListAndCopiesTheRest)
{
    AppData library = RandomLibrary(7).library();
    for (int i = 0; i < 3; ++i) {
        library.loosePrompts.append(Prompt{QUuid::createUuid(), QStringLiteral("L"), {}, {}});
        for (int j = 0; j < 3; ++j)
            library.loosePrompts.last().snippets.append(RandomLibrary(100 + j).snippet());
    }
    SavedFile file;
    file.savePieces(library);
    AppData next = library;
    next.loosePrompts[next.loosePrompts.size() - 2].snippets[1].content = QStringLiteral("edited");
    const std::vector<FilePiece> pieces = file.savePieces(next);

    ASSERT_EQ(file.bytes(), treeBytes(next));
    QByteArray encoded;
    for (const FilePiece& piece : pieces)
        encoded += piece.bytes;
    // Copies before and after the edited list's snippets, which come with
    // the bytes between them and the next list: those follow new bytes, not
    // a copy. Nothing else is encoded anew.
    AppData editedListAlone;
    editedListAlone.loosePrompts = {next.loosePrompts.at(next.loosePrompts.size() - 2)};
    EXPECT_EQ(pieces.size(), 3u);
    EXPECT_TRUE(encoded.contains("\"edited\""));
    EXPECT_LE(encoded.size(), LibraryFileEncoder::encodeWhole(editedListAlone).size());
    EXPECT_LT(encoded.size() * 3, file.bytes().size());
}

// Told which list an edit changed, the encoder encodes that list alone, even
// when every list of the library was copied on the way: the others are
// copied from the file written last.
TEST(LibraryFileEncoderTest, ToldOfAnEditInOneListItEncodesThatListAlone)
{
    AppData library;
    for (int i = 0; i < 5; ++i) {
        library.loosePrompts.append(Prompt{QUuid::createUuid(), QStringLiteral("L"), {}, {}});
        for (int j = 0; j < 3; ++j) {
            library.loosePrompts.last().snippets.append(RandomLibrary(10 * i + j).snippet());
            library.loosePrompts.last().snippets.last().id = QUuid::createUuid();
        }
    }
    library.folders = {Folder{QUuid::createUuid(), QStringLiteral("F"), {}, {}, {}}};
    library.folders[0].prompts = {library.loosePrompts.takeLast()};
    for (const qsizetype edited : {0, 2, 4}) {
        SavedFile file;
        file.save(library);
        AppData next = library;
        LibraryTree::forEachList(next, [](Prompt& list) {
            list.snippets = QList<Snippet>(list.snippets.cbegin(), list.snippets.cend());
        });
        QUuid snippetID;
        LibraryTree::findListWhere(next, [&, k = qsizetype(0)](const Prompt& list) mutable {
            snippetID = list.snippets[1].id;
            return k++ == edited;
        });
        const LibraryChange change = LibraryTree::changeSnippet(
            next, snippetID, [](Snippet& s) { s.content = QStringLiteral("edited"); });
        ASSERT_TRUE(change.lists.size() == 1 && !change.lists[0].isNull());
        file.save(next, change);
        EXPECT_EQ(file.encoder.encodedLists(), 1) << "list " << edited;
        EXPECT_EQ(file.bytes(), treeBytes(next)) << "list " << edited;
    }
}

// What changed since the file written last adds up over values that were
// refused a save or encoded without being written: a list edited in one of
// them is not copied as it was.
TEST(LibraryFileEncoderTest, ChangesOfValuesNotWrittenAreNotForgotten)
{
    AppData library = RandomLibrary(5).library();
    for (int i = 0; i < 2; ++i)
        library.loosePrompts.append(Prompt{
            QUuid::createUuid(), QStringLiteral("L"), {RandomLibrary(50 + i).snippet()}, {}});
    const qsizetype first = library.loosePrompts.size() - 2;
    const auto edit = [](AppData& l, qsizetype list) {
        l.loosePrompts[list].snippets[0].content = QStringLiteral("edited %1").arg(list);
        return LibraryChange::snippetEdited(l.loosePrompts[list].snippets[0].id,
                                            l.loosePrompts[list].id);
    };
    const struct {
        const char* how;
        std::function<void(SavedFile&, const AppData&, const LibraryChange&)> notWritten;
    } cases[] = {
        {"refused",
         [](SavedFile& f, const AppData&, const LibraryChange& c) { f.encoder.skipped(c); }},
        {"encoded, not written",
         [](SavedFile& f, const AppData& l, const LibraryChange& c) {
             f.encoder.encode(l, c, f.written, [](const FilePiece&) {});
             ASSERT_TRUE(f.encoder.copied());
         }},
    };
    for (const auto& c : cases) {
        SavedFile file;
        file.savePieces(library);
        AppData middle = library;
        const LibraryChange firstEdit = edit(middle, first);
        c.notWritten(file, middle, firstEdit);
        AppData last = middle;
        file.save(last, edit(last, first + 1));
        EXPECT_EQ(file.bytes(), treeBytes(last)) << c.how;
    }
}

// The file written last may have been changed or replaced by someone else;
// copying from it then would write what they wrote.
TEST(LibraryFileEncoderTest, AFileThatIsNoLongerTheOneWrittenIsNotCopiedFrom)
{
    const auto changeInPlace = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray bytes = file.readAll();
        file.seek(0);
        file.write(QByteArray(bytes.size(), ' ') + ' ');
    };
    const auto replace = [](const QString& path) {
        QFile file(path + QStringLiteral(".other"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
        file.close();
        ASSERT_TRUE(std::rename(qPrintable(file.fileName()), qPrintable(path)) == 0);
    };
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> changes = {
        {"changed in place", changeInPlace},
        {"replaced", replace},
        {"removed", [](const QString& path) { QFile::remove(path); }},
    };
    for (const auto& [what, change] : changes) {
        AppData library = RandomLibrary(3).library();
        library.loosePrompts.append(
            Prompt{QUuid::createUuid(), QStringLiteral("L"), {RandomLibrary(4).snippet()}, {}});
        SavedFile file;
        file.save(library);
        change(file.path());
        library.loosePrompts.last().title = QStringLiteral("renamed");
        file.save(library);
        EXPECT_FALSE(file.encoder.copied()) << what;
        EXPECT_EQ(file.bytes(), treeBytes(library)) << what;
    }
}

// Another program wrote to data.json in place since the last save, leaving
// its size and its modification time as they were; on a file system that
// keeps time stamps to the second the change time is the same too. The next
// save must write the library whole, never a byte of theirs, and the save
// after it copies again.
TEST(LibraryFileEncoderTest, AFileAnotherProcessOpenedForWritingIsNotCopiedFrom)
{
    using Rewrite = std::function<std::optional<QByteArray>(QByteArray)>;
    const std::vector<std::pair<const char*, Rewrite>> rewrites = {
        {"a text changed, same size",
         [](QByteArray bytes) { return bytes.replace("apple pie", "apple tea"); }},
        {"4 bytes in before the list saved next, 4 out after it",
         [](QByteArray bytes) {
             return bytes.replace("\"apple pie\"", "\"apple pie\"    ")
                 .replace("cherry tart", "cherry ");
         }},
        {"opened for writing, nothing written", [](QByteArray) { return std::nullopt; }},
    };
    const WholeSecondFileSystem wholeSeconds;
    std::vector<std::pair<const char*, QString>> folders = {{"ordinary folder", {}}};
    if (const auto folder = wholeSeconds.folder())
        folders.emplace_back("time stamps to the second", *folder);
    else
        std::cerr << "No file system with whole-second time stamps could be mounted\n";

    for (const auto& [where, folder] : folders) {
        for (const auto& [what, rewrite] : rewrites) {
            AppData library = threeOneSnippetLists();
            SavedFile file(folder);
            file.save(library);
            writeFromAnotherProcess(file.path(), rewrite(file.bytes()));

            library.loosePrompts[1].snippets[0].content = QStringLiteral("banana bread");
            file.save(library);
            EXPECT_FALSE(file.encoder.copied()) << what << ", " << where;
            EXPECT_EQ(file.bytes(), treeBytes(library)) << what << ", " << where;

            library.loosePrompts[2].title = QStringLiteral("renamed");
            file.save(library);
            EXPECT_TRUE(file.encoder.copied()) << what << ", " << where;
            EXPECT_EQ(file.bytes(), treeBytes(library)) << what << ", " << where;
        }
    }
}

// On an overlay mount data.json can be changed beneath the mount, where no
// lease taken through it sees the write; on a file system that keeps time
// stamps to the second, a change of the same size then leaves the file's
// identity as it was. No save there copies from the file written last.
TEST(LibraryFileEncoderTest, AFileBeneathAnOverlayMountIsNeverCopiedFrom)
{
    const WholeSecondFileSystem wholeSeconds;
    const std::optional<QString> base = wholeSeconds.folder();
    const OverlayMount overlay(base.value_or(QString()));
    const std::optional<QString> folder = base ? overlay.folder() : std::nullopt;
    if (!folder)
        GTEST_SKIP() << "No overlay over a file system with whole-second time stamps could be "
                        "mounted";
    AppData library = threeOneSnippetLists();
    SavedFile file(*folder);
    file.save(library);
    writeFromAnotherProcess(overlay.beneath(QStringLiteral("data.json")),
                            file.bytes().replace("apple pie", "apple tea"));

    library.loosePrompts[1].snippets[0].content = QStringLiteral("banana bread");
    file.save(library);
    EXPECT_FALSE(file.encoder.copied());
    EXPECT_EQ(file.bytes(), treeBytes(library));
}

} // namespace
