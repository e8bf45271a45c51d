// Encodes library values as data.json's bytes straight from the model, in
// the layout of the library file (compact, members in declaration order,
// dates as numbers). An encoder kept from one save to the next remembers
// where each list's snippets went in the file it wrote last, together with
// the list itself, and the few bytes it wrote between them. While that file
// is still the very one it wrote, the snippets of a list that no change since
// then named are copied from there instead of being encoded again, and so are
// the bytes between such lists when they came out the same: a one-snippet
// edit encodes one list and makes a handful of pieces. After a replacement a
// list is copied only when it equals the one kept. Pieces are handed over as they are
// made, so at most a megabyte of encoded text is held at a time.
#pragma once

#include "library/AppData.h"
#include "library/IdentifierHash.h"
#include "library/LibraryChange.h"
#include "platform/PrivateFolder.h"

#include <QByteArray>
#include <QList>

#include <map>
#include <optional>
#include <unordered_map>

class LibraryFileEncoder {
public:
    // The whole file's bytes.
    static QByteArray encodeWhole(const AppData& library);

    // Hands the file's pieces to `put`, in order. When `existing` is the
    // file this encoder wrote last, pieces may copy from it; else every
    // byte is encoded anew. `change` says what differs between `library`
    // and the library of the encode() before (or of the value skipped()).
    void encode(const AppData& library, const LibraryChange& change,
                const std::optional<FileIdentity>& existing, const PrivateFolder::PutPiece& put);
    // A value that was not encoded, whose change the next encode() is to
    // take into account as well.
    void skipped(const LibraryChange& change);
    // The pieces of the last encode() are on disk as the file `written`.
    void wrote(const FileIdentity& written);
    // Whether the last encode() made pieces that copy.
    bool copied() const { return copying_; }
    // The file written last, held so that a write can tell whether anyone
    // opened it for writing since: only then may pieces copy from it.
    KeptFile& keptFile() { return keptFile_; }
    // How many lists' snippets the last encode() encoded anew.
    qsizetype encodedLists() const { return encodedLists_; }

private:
    // Where a list's snippets are in a file, and where the Bin's entries are.
    struct Kept {
        QList<Snippet> items;
        qint64 offset = 0;
        qint64 length = 0;
        // More than one list had the id: it tells none of them.
        bool shared = false;
    };
    struct KeptTrash {
        QList<TrashedSnippet> items;
        qint64 offset = 0;
        qint64 length = 0;
    };

    void appendList(const Prompt& list);
    void appendFolder(const Folder& folder);
    void appendTrash(const QList<TrashedSnippet>& entries);
    // Ends the bytes between lists being written, copied from the file
    // written last when it holds the same bytes right where the copy before
    // them ended.
    void endBytes();
    // Hands over the copy that waits, so that new bytes can follow it.
    void putCopy();
    // Hands over the new bytes that wait; `atLeast` leaves fewer waiting.
    void putBytes(qsizetype atLeast = 0);
    void appendCopy(qint64 from, qint64 length);

    const PrivateFolder::PutPiece* put_ = nullptr;
    // The bytes between lists being written.
    QByteArray current_;
    // New bytes not yet handed over, or else a copy that may still grow.
    QByteArray bytes_;
    std::optional<FilePiece> copy_;
    // The size of the file being made, current_ left out.
    qint64 size_ = 0;
    bool copying_ = false;
    // The file written last: its identity, its lists by id and by the
    // address of their elements (which the kept copy holds on to; it is
    // compared before it is used), its Bin, and the bytes written between
    // them by offset; and what changed since the library written there.
    std::optional<FileIdentity> written_;
    KeptFile keptFile_;
    IdentifierMap<Kept> kept_;
    std::unordered_map<const Snippet*, Kept> keptByAddress_;
    std::optional<KeptTrash> keptTrash_;
    std::map<qint64, QByteArray> between_;
    LibraryChange sinceWritten_ = LibraryChange::replacedWhole();
    // The lists sinceWritten_ names, while encoding.
    IdentifierSet changedLists_;
    qsizetype encodedLists_ = 0;
    // The same for the file being made, until it is written.
    IdentifierMap<Kept> keptNow_;
    std::unordered_map<const Snippet*, Kept> keptByAddressNow_;
    std::optional<KeptTrash> keptTrashNow_;
    std::map<qint64, QByteArray> betweenNow_;
};
