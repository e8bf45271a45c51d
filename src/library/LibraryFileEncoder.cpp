// The library file's members written in order from the value types, and the
// lists' encoded snippets kept between saves.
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
    char text[38];
    char* d = text;
    *d++ = '"';
    const auto appendHex = [&d](quint64 value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            *d++ = upperHex[(value >> shift) & 0xF];
    };
    appendHex(id.data1, 8);
    *d++ = '-';
    appendHex(id.data2, 4);
    *d++ = '-';
    appendHex(id.data3, 4);
    *d++ = '-';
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

QByteArray encodedSnippets(const QList<Snippet>& snippets)
{
    QByteArray out;
    appendArray(out, snippets, [&out](const Snippet& snippet) { appendSnippet(out, snippet); });
    return out;
}

} // namespace

QByteArrayList LibraryFileEncoder::encode(const AppData& library)
{
    pieces_.clear();
    current_.clear();
    keptNow_.clear();
    keptNow_.reserve(kept_.size());
    const auto appendLists = [this](const QList<Prompt>& lists) {
        appendArray(current_, lists, [this](const Prompt& list) { appendList(list); });
    };
    const auto appendFolders = [this](const QList<Folder>& folders) {
        appendArray(current_, folders, [this](const Folder& folder) { appendFolder(folder); });
    };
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
    pieces_.append(std::exchange(current_, {}));
    // Lists that are gone or changed let go of their bytes here.
    kept_.swap(keptNow_);
    keptNow_.clear();
    return std::exchange(pieces_, {});
}

void LibraryFileEncoder::appendPiece(const QByteArray& bytes)
{
    if (!current_.isEmpty())
        pieces_.append(std::exchange(current_, {}));
    pieces_.append(bytes);
}

void LibraryFileEncoder::appendList(const Prompt& list)
{
    current_ += "{\"id\":";
    appendUuid(current_, list.id);
    current_ += ",\"title\":";
    appendText(current_, list.title);
    current_ += ",\"snippets\":";
    if (list.snippets.isEmpty()) {
        current_ += "[]";
    } else {
        const Snippet* const key = list.snippets.constData();
        auto kept = kept_.find(key);
        // Equal lists encode alike; a list the edit left shared compares
        // equal without looking at a single snippet.
        if (kept == kept_.end() || kept->second.snippets != list.snippets)
            kept = kept_.insert_or_assign(key, Kept{list.snippets, encodedSnippets(list.snippets)})
                       .first;
        appendPiece(kept->second.bytes);
        keptNow_.insert_or_assign(key, kept->second);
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
    if (keptTrashBytes_.isEmpty() || keptTrash_ != entries) {
        QByteArray out;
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
        keptTrash_ = entries;
        keptTrashBytes_ = std::move(out);
    }
    appendPiece(keptTrashBytes_);
}
