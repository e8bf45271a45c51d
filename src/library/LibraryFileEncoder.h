// Encodes library values as data.json's bytes straight from the model, in
// the layout of the library file (compact, members in declaration order,
// dates as numbers). An encoder kept from one save to the next remembers the
// encoded snippets of every list it wrote together with the list itself: a
// list that is still the same (an edit elsewhere leaves it shared, so that is
// one comparison of two pointers) is copied from there instead of being
// encoded again, and a one-snippet edit encodes one list.
#pragma once

#include "library/AppData.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

#include <unordered_map>

class LibraryFileEncoder {
public:
    // The file's bytes as pieces to be written one after another; pieces
    // that were kept from an earlier call share their bytes with it.
    QByteArrayList encode(const AppData& library);

private:
    struct Kept {
        QList<Snippet> snippets;
        QByteArray bytes;
    };

    void appendList(const Prompt& list);
    void appendFolder(const Folder& folder);
    void appendTrash(const QList<TrashedSnippet>& entries);
    // Ends the piece being written and adds `bytes` as a piece of its own.
    void appendPiece(const QByteArray& bytes);

    QByteArrayList pieces_;
    QByteArray current_;
    // Keyed by the address of the list's elements, which the kept copy of
    // the list holds on to; the copy is compared before its bytes are used.
    std::unordered_map<const Snippet*, Kept> kept_;
    std::unordered_map<const Snippet*, Kept> keptNow_;
    QList<TrashedSnippet> keptTrash_;
    QByteArray keptTrashBytes_;
};
