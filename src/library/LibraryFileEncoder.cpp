// The library file's members written in order from the value types, and the
// places of the lists' encoded snippets in the file written last.
#include "library/LibraryFileEncoder.h"

#include "library/JsonWriter.h"
#include "library/LibraryDate.h"

namespace {

constexpr char upperHex[] = "0123456789ABCDEF";

void appendText(QByteArray& out, const QString& text)
{
    JsonWriter::appendString(out, text);
}

void appendText(QByteArray& out, const CompactText& text)
{
    text.visit([&out](auto view) { JsonWriter::appendString(out, view); });
}

// The canonical upper-case form, quoted, without the two strings the
// QUuid route makes for every identifier.
void appendUuid(QByteArray& out, const QUuid& id)
{
    // 32 digits, 4 dashes and 2 quotes. There is no closing zero, so the append below passes the
    // length.
    char text[38];
    char* d = text;
    *d++ = '"';
    const auto appendHex = [&d](quint64 value, int digits) {
        // The highest digit goes first: 8 digits start at a shift of 28 and end at 0.
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            *d++ = upperHex[(value >> shift) & 0xF];
    };
    appendHex(id.data1, 8);
    *d++ = '-';
    appendHex(id.data2, 4);
    *d++ = '-';
    appendHex(id.data3, 4);
    *d++ = '-';
    // The first two bytes of data4 form the fourth group, and the other six the last.
    appendHex(quint64(id.data4[0]) << 8 | id.data4[1], 4);
    *d++ = '-';
    for (int i = 2; i < 8; ++i)
        appendHex(id.data4[i], 2);
    *d++ = '"';
    out.append(text, d - text);
}

// "[", the items, each written by `appendOne`, with commas between, "]".
// `out` may be a member that appendOne itself writes to.
template <class T, class F> void appendArray(QByteArray& out, const QList<T>& items, F appendOne)
{
    out += '[';
    bool first = true;
    for (const T& item : items) {
        if (!first)
            out += ',';
        first = false;
        appendOne(item);
    }
    out += ']';
}

void appendDate(QByteArray& out, const QDateTime& date)
{
    JsonWriter::appendNumber(out, LibraryDate::secondsSinceReferenceDate(date));
}

void appendSnippet(QByteArray& out, const Snippet& snippet)
{
    out += "{\"id\":";
    appendUuid(out, snippet.id);
    out += ",\"content\":";
    appendText(out, snippet.content);
    out += ",\"customVariables\":";
    appendArray(out, snippet.customVariables, [&out](const CustomVariable& variable) {
        out += "{\"key\":";
        appendText(out, variable.key);
        out += ",\"label\":";
        appendText(out, variable.label);
        // Members at their default are left out: a text variable has no "inputType", and below, an
        // empty description, an unset option or a false needsReview writes no key.
        if (variable.inputType != VariableInputType::text) {
            out += ",\"inputType\":";
            appendText(out, rawValue(variable.inputType));
        }
        out += '}';
    });
    if (!snippet.description.isEmpty()) {
        out += ",\"description\":";
        appendText(out, snippet.description);
    }
    if (snippet.launchTarget) {
        out += ",\"launchTarget\":";
        appendText(out, snippet.launchTarget->rawValue());
    }
    if (snippet.appRun) {
        out += ",\"appRun\":{\"folder\":";
        appendText(out, snippet.appRun->folder);
        if (snippet.appRun->port) {
            out += ",\"port\":";
            JsonWriter::appendInteger(out, *snippet.appRun->port);
        }
        if (snippet.appRun->stopCommand) {
            out += ",\"stopCommand\":";
            appendText(out, *snippet.appRun->stopCommand);
        }
        out += '}';
    }
    if (snippet.needsReview)
        out += ",\"needsReview\":true";
    out += '}';
}

// New bytes are handed over once this many wait, so that a whole encode
// reuses one buffer rather than touching fresh memory for the whole file.
constexpr qsizetype handOverAt = 1 << 20;

} // namespace

QByteArray LibraryFileEncoder::encodeWhole(const AppData& library)
{
    QByteArray whole;
    // A new encoder with no existing file has nothing to copy from, so every piece carries bytes
    // and joining them gives the whole file.
    LibraryFileEncoder().encode(library, LibraryChange::replacedWhole(), std::nullopt,
                                [&whole](const FilePiece& piece) { whole += piece.bytes; });
    return whole;
}

void LibraryFileEncoder::skipped(const LibraryChange& change)
{
    // Changes add up until wrote() is called. A list changed in a skipped save therefore still
    // counts as changed in the next encode, and its old bytes are not copied.
    sinceWritten_ = LibraryChange::merged(sinceWritten_, change);
}

void LibraryFileEncoder::encode(const AppData& library, const LibraryChange& change,
                                const std::optional<FileIdentity>& existing,
                                const PrivateFolder::PutPiece& put)
{
    // This encode's change joins those still waiting before the changed lists are gathered. If the
    // write then fails and wrote() is not called, the change stays noted for the next try.
    skipped(change);
    changedLists_ = IdentifierSet(sinceWritten_.lists.cbegin(), sinceWritten_.lists.cend());
    encodedLists_ = 0;
    // Offsets kept from the last write hold only for that very file, so copying needs the existing
    // file's identity to equal the one wrote() was given.
    copying_ = existing && written_ && *existing == *written_;
    if (!copying_) {
        // What was kept describes a file that is gone.
        written_.reset();
        kept_.clear();
        keptByAddress_.clear();
        keptTrash_.reset();
        between_.clear();
    }
    // Points at the caller's function for the length of this call only, and is cleared at the end.
    put_ = &put;
    current_.clear();
    bytes_.clear();
    copy_.reset();
    // The length of the new file so far, counting copies and bytes still waiting to be put; the
    // offsets kept for the next encode are taken from it.
    size_ = 0;
    // The places in the new file are gathered apart from the old ones, which are still needed for
    // copying and stay valid if this write never completes. Anything left by such an encode is
    // dropped here.
    keptNow_.clear();
    keptNow_.reserve(kept_.size());
    keptByAddressNow_.clear();
    keptByAddressNow_.reserve(keptByAddress_.size());
    keptTrashNow_.reset();
    betweenNow_.clear();
    const auto appendLists = [this](const QList<Prompt>& lists) {
        appendArray(current_, lists, [this](const Prompt& list) { appendList(list); });
    };
    const auto appendFolders = [this](const QList<Folder>& folders) {
        appendArray(current_, folders, [this](const Folder& folder) { appendFolder(folder); });
    };
    // Text between the lists' snippets gathers in current_. endBytes then turns it into part of a
    // copy or moves it to bytes_, while snippets go straight to bytes_ or become a copy.
    current_ += "{\"schemaVersion\":";
    JsonWriter::appendInteger(current_, library.schemaVersion);
    current_ += ",\"folders\":";
    appendFolders(library.folders);
    current_ += ",\"loosePrompts\":";
    appendLists(library.loosePrompts);
    current_ += ",\"trashedFolders\":";
    appendFolders(library.trashedFolders);
    current_ += ",\"trashedPrompts\":";
    appendLists(library.trashedPrompts);
    current_ += ",\"trashedSnippets\":";
    appendTrash(library.trashedSnippets);
    current_ += '}';
    // The last text has to be settled first, as it may lengthen the waiting copy or add to the
    // waiting bytes. After that only one of the two can be waiting, because each is put before the
    // other begins.
    endBytes();
    putCopy();
    putBytes();
    bytes_ = {};
    put_ = nullptr;
}

void LibraryFileEncoder::wrote(const FileIdentity& written)
{
    // To be called only when the file from the last encode is in place: from here on its offsets
    // are the ones copied from, and the changes gathered so far are forgotten.
    written_ = written;
    sinceWritten_ = LibraryChange::none();
    // Lists that are gone or changed let go of their copies here.
    kept_ = std::exchange(keptNow_, {});
    keptByAddress_ = std::exchange(keptByAddressNow_, {});
    keptTrash_ = std::exchange(keptTrashNow_, {});
    between_ = std::exchange(betweenNow_, {});
}

void LibraryFileEncoder::endBytes()
{
    if (current_.isEmpty())
        return;
    // current_ is emptied before appendCopy is reached, since that calls endBytes again and must
    // find nothing to do.
    const QByteArray chunk = std::exchange(current_, {});
    betweenNow_.emplace(size_, chunk);
    // The text's old place is known only at the start of the file or right after a waiting copy,
    // where the old file goes on. After newly encoded snippets it is written as bytes, until
    // another copy begins.
    if (copying_ && (copy_ || size_ == 0)) {
        const qint64 from = copy_ ? copy_->from + copy_->length : 0;
        const auto there = between_.find(from);
        if (there != between_.end() && there->second == chunk) {
            appendCopy(from, chunk.size());
            return;
        }
    }
    putCopy();
    bytes_ += chunk;
    size_ += chunk.size();
}

void LibraryFileEncoder::putCopy()
{
    if (copy_)
        (*put_)(*std::exchange(copy_, std::nullopt));
}

// Without a minimum, whatever waits is put; with one, smaller amounts go on gathering.
void LibraryFileEncoder::putBytes(qsizetype atLeast)
{
    if (bytes_.isEmpty() || bytes_.size() < atLeast)
        return;
    (*put_)(FilePiece{bytes_});
    // Keeps the buffer's room for the bytes to come.
    bytes_.resize(0);
}

void LibraryFileEncoder::appendCopy(qint64 from, qint64 length)
{
    // Everything that comes before the copy in the file must be put first, or the pieces would
    // arrive out of order.
    endBytes();
    putBytes();
    size_ += length;
    // Ranges that follow each other in the old file become one piece: 50 bytes from 100, then 20
    // from 150, is one copy of 70 bytes from 100. A run of unchanged lists and the text between
    // them thus takes a single copy.
    if (copy_ && copy_->from + copy_->length == from) {
        copy_->length += length;
        return;
    }
    putCopy();
    copy_ = FilePiece{{}, from, length};
}

void LibraryFileEncoder::appendList(const Prompt& list)
{
    current_ += "{\"id\":";
    appendUuid(current_, list.id);
    current_ += ",\"title\":";
    appendText(current_, list.title);
    current_ += ",\"snippets\":";
    // An empty list is written as part of the surrounding text, so nothing is kept for it.
    if (list.snippets.isEmpty()) {
        current_ += "[]";
    } else {
        // Lists that share their data have the same address, which finds a list's earlier bytes
        // even under another id.
        const Snippet* const address = list.snippets.constData();
        const Kept* kept = nullptr;
        if (copying_ && !changedLists_.contains(list.id)) {
            // A list no change named is the one kept under its id. Else equal
            // lists encode alike, and one left shared compares equal without
            // looking at a single snippet.
            const auto byID = kept_.find(list.id);
            const auto byAddress = keptByAddress_.find(address);
            // The id is enough only if a single list had it in the last file and the changes name
            // what they touched. A replaced library names no lists, so there the snippets
            // themselves must be compared.
            if (byID != kept_.end() && !byID->second.shared &&
                sinceWritten_.kind != LibraryChange::Kind::replaced)
                kept = &byID->second;
            else if (byAddress != keptByAddress_.end() && byAddress->second.items == list.snippets)
                kept = &byAddress->second;
        }
        // Settles the text before the list, so that size_ is now the place of its opening bracket.
        endBytes();
        const qint64 offset = size_;
        if (kept) {
            appendCopy(kept->offset, kept->length);
        } else {
            // A waiting copy belongs before these bytes in the file, so it is put first.
            putCopy();
            const qsizetype before = bytes_.size();
            appendArray(bytes_, list.snippets,
                        [this](const Snippet& snippet) { appendSnippet(bytes_, snippet); });
            size_ += bytes_.size() - before;
            // Small lists wait in the buffer together and are put once 1048576 bytes have
            // gathered.
            putBytes(handOverAt);
            ++encodedLists_;
        }
        // Noted for copied lists too, since their place in the new file may differ from the old
        // one. Holding the snippets also keeps their address from being reused by another list
        // while this entry lives.
        const Kept made{list.snippets, offset, size_ - offset};
        keptByAddressNow_.insert_or_assign(address, made);
        // A second list with the same id does not replace the first entry but marks it as shared,
        // so the next encode will not rely on that id.
        const auto [now, first] = keptNow_.try_emplace(list.id, made);
        if (!first)
            now->second.shared = true;
    }
    current_ += ",\"createdAt\":";
    appendDate(current_, list.createdAt);
    current_ += '}';
}

void LibraryFileEncoder::appendFolder(const Folder& folder)
{
    current_ += "{\"id\":";
    appendUuid(current_, folder.id);
    current_ += ",\"name\":";
    appendText(current_, folder.name);
    current_ += ",\"prompts\":";
    appendArray(current_, folder.prompts, [this](const Prompt& list) { appendList(list); });
    current_ += ",\"subfolders\":";
    appendArray(current_, folder.subfolders,
                [this](const Folder& subfolder) { appendFolder(subfolder); });
    current_ += ",\"createdAt\":";
    appendDate(current_, folder.createdAt);
    current_ += '}';
}

void LibraryFileEncoder::appendTrash(const QList<TrashedSnippet>& entries)
{
    endBytes();
    const qint64 offset = size_;
    // The entries are compared themselves, without asking the changes whether the trash was
    // touched.
    if (copying_ && keptTrash_ && keptTrash_->items == entries) {
        appendCopy(keptTrash_->offset, keptTrash_->length);
    } else {
        putCopy();
        const qsizetype before = bytes_.size();
        QByteArray& out = bytes_;
        appendArray(out, entries, [&out](const TrashedSnippet& entry) {
            out += "{\"snippet\":";
            appendSnippet(out, entry.snippet);
            out += ",\"originPromptID\":";
            appendUuid(out, entry.originPromptID);
            out += ",\"originPromptTitle\":";
            appendText(out, entry.originPromptTitle);
            out += ",\"originIndex\":";
            JsonWriter::appendInteger(out, entry.originIndex);
            out += ",\"deletedAt\":";
            appendDate(out, entry.deletedAt);
            out += '}';
        });
        size_ += bytes_.size() - before;
    }
    // Kept even after a copy, as the trash moves whenever something before it grows or shrinks.
    keptTrashNow_ = KeptTrash{entries, offset, size_ - offset};
}
