// A folder that only this user can reach: the runtime, launch, data and cache
// folders. Opening one makes it (0700) when missing and then checks what is
// there through its descriptor: a real folder, owned by this user, not open to
// others, and reached through folders that no other user can swap it out of
// (each owned by this user or root, and either closed to others or sticky).
// Anything else is refused with a message that says why, never replaced by a
// shared folder. The value keeps the folder's descriptor, so files are made
// relative to the very folder that was checked.
#pragma once

#include "platform/FileIdentity.h"
#include "platform/KeptFile.h"
#include "result/Result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One stretch of a file being written: bytes of its own, or `length` bytes
// copied from offset `from` of the file it replaces.
struct FilePiece {
    QByteArray bytes;
    qint64 from = -1;
    qint64 length = 0;

    bool copies() const { return from >= 0; }
};

struct stat;

// Why a file was not replaced. When the new file took the name all the same,
// but the folder's entries that say so may not have reached the disk (a
// crash could still bring the old file back) and what held the name before
// couldn't be put back, `landed` is its identity.
struct ReplaceError {
    QString why;
    std::optional<FileIdentity> landed;
};

// Why the folder at a private folder's path is not that folder any more:
// what is there, and where the folder went or that it was deleted.
struct FolderElsewhere {
    QString why;
    bool deleted = false;
};

class PrivateFolder {
public:
    // Makes `path` and its missing parents (0700) and checks the chain.
    static Result<PrivateFolder, QString> open(const QString& path);

    const QString& path() const { return path_; }
    int descriptor() const { return *fd_; }

    // `name` inside, as a path the system resolves through this folder's
    // descriptor (for interfaces that take only a path, such as a local
    // socket's address): a rename of the folder can't redirect it.
    QString pinnedPath(const QString& name) const;
    // `name` inside, for messages and for programs started with it.
    QString filePath(const QString& name) const;
    // The status of the item `name` inside, a symbolic link's own rather
    // than its target's; false when nothing of that name is there.
    bool entryStatus(const QString& name, struct stat& info) const;
    // Whether the folder at path() is still this one. A folder renamed, or
    // removed, while it was open goes on taking files, which then land where
    // nobody looks for them.
    Result<void, FolderElsewhere> stillAtItsPath() const;

    // The private folder `name` inside this one, made when missing.
    Result<PrivateFolder, QString> subfolder(const QString& name) const;
    // A new private folder inside with a fresh random name starting with
    // `prefix`.
    Result<PrivateFolder, QString> newSubfolder(const QString& prefix) const;

    // Writes `bytes` as the new file `name` (0600); an existing item of that
    // name, a link included, is never opened. The error is the system's reason.
    Result<void, QString> writeNewFile(const QString& name, const QByteArray& bytes) const;
    // The same with a copy of the regular file open as `source`, flushed to
    // disk under a temporary name "name.XXXXXX" and then given its own, so
    // that a copy cut short by a crash never bears the name.
    Result<void, QString> writeNewCopy(const QString& name, int source) const;
    // Gives the regular file open as `source` the new name `name` too (a hard
    // link), which takes no room for its bytes; the folder must be on the
    // same file system.
    Result<void, QString> linkNew(const QString& name, int source) const;
    // Replaces the file `name` with `bytes` (0600) at once: written to a new
    // temporary file "name.XXXXXX" beside it, flushed to disk, then renamed
    // over it. The error is the system's reason.
    Result<void, QString> replaceFile(const QString& name, const QByteArray& bytes) const;
    // Takes each piece of a file being written, in order, and writes it at
    // once: the bytes of a piece may be reused as soon as it returns.
    using PutPiece = std::function<void(const FilePiece& piece)>;
    // Makes the pieces of a replacement for the file of that name as it is
    // now (its identity, none when there is no regular file of that name)
    // and hands each to `put`.
    using MakePieces =
        std::function<void(const std::optional<FileIdentity>& existing, const PutPiece& put)>;
    // Asked once the new file is complete, just before it takes the name:
    // an error ends the replacement, and the file of that name stays.
    using BeforeReplacing = std::function<Result<void, QString>()>;
    // The same with the file's bytes given as pieces, written one after
    // another as they are made; pieces that copy come from the file being
    // replaced, exactly the version whose identity `make` was given (else
    // the write fails). `make` is given an identity only when the file is
    // the one `kept` holds and no process has opened it for writing since:
    // its time stamps alone can't tell, as a file system may keep them to
    // the second. On success `kept` holds the new file, when the system lets
    // it be kept: never on a file system where a lease may miss a writer,
    // so nothing is copied there. Without `kept` nothing is copied either.
    // Succeeds once the new name is on disk with the folder's entries, and
    // answers the identity of the new file. When the entries don't get
    // there, the file that held the name (or no file) is put back in its
    // place before the failure is answered, on every file system that can
    // swap two names or make hard links.
    Result<FileIdentity, ReplaceError> replaceFile(const QString& name, const MakePieces& make,
                                                   KeptFile* kept = nullptr,
                                                   const BeforeReplacing& before = {}) const;
    // Removes the item `name` inside (not a folder); true when this call
    // removed it, false when nothing of that name was there to remove.
    bool removeFile(const QString& name) const;
    // Removes this folder and the plain files directly inside it.
    void removeWithFiles() const;

private:
    PrivateFolder(QString path, int fd);

    QString path_;
    std::shared_ptr<const int> fd_;
};
