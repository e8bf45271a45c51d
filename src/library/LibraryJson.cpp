// Writing the library's value types as JSON nodes, and the identifier forms.
#include "library/LibraryJson.h"

#include "library/LibraryFileEncoder.h"

#include <array>

namespace LibraryJson {

namespace {

// Gives an array with one node for each item, in list order. An empty list becomes an empty array,
// not a missing member, which matters for members the reader requires.
template <class T, class F> JsonNode encodeArray(const QList<T>& items, F encodeOne)
{
    JsonNode array = JsonNode::array(items.size());
    for (const T& item : items)
        array.append(encodeOne(item));
    return array;
}

// A library holds an identifier for every snippet, list and folder: a table
// reads their digits without a branch each.
constexpr std::array<signed char, 256> hexDigits = [] {
    std::array<signed char, 256> digits{};
    // Zero is a valid digit value, so entries that are no digit have to hold -1; this is also why
    // the element type is signed.
    digits.fill(-1);
    for (int i = 0; i < 10; ++i)
        digits['0' + i] = char(i);
    for (int i = 0; i < 6; ++i) {
        digits['a' + i] = char(10 + i);
        digits['A' + i] = char(10 + i);
    }
    return digits;
}();

int hexDigit(char16_t c)
{
    // A UTF-16 unit can be as high as 65535, far past the table's 256 entries, so the bound is
    // checked before indexing.
    return c < hexDigits.size() ? hexDigits[c] : -1;
}

// 8-4-4-4-12 hexadecimal digits: every group is whole bytes, so the digits
// are read two at a time between the hyphens.
template <class View> std::optional<QUuid> canonicalUuid(View text)
{
    // The fixed length keeps both text.at(i) and text.at(i + 1) in range below, and leaves exactly
    // 32 digits beside the four hyphens: 16 bytes, the size of the buffer.
    if (text.size() != 36)
        return std::nullopt;
    char bytes[16];
    int n = 0;
    for (qsizetype i = 0; i < 36;) {
        // The groups start at 0, 9, 14, 19 and 24 and have even lengths, so a pair of digits never
        // straddles a hyphen.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (QChar(text.at(i)) != u'-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexDigit(QChar(text.at(i)).unicode());
        const int low = hexDigit(QChar(text.at(i + 1)).unicode());
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "3f", high is 3 and low is 15, giving 3 << 4 | 15 = 63.
        bytes[n++] = char(high << 4 | low);
        i += 2;
    }
    // RFC 4122 order is the order of the digits in the text, so the bytes need no swapping.
    return QUuid::fromRfc4122(QByteArrayView(bytes, 16));
}

} // namespace

QString uuidString(const QUuid& id)
{
    // QUuid writes lower-case digits, hence the conversion.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString& text)
{
    return canonicalUuid(QStringView(text));
}

// Bytes from 0x80 up map to -1 in the digit table, so text that isn't ASCII is refused here too.
std::optional<QUuid> parseUuid(QLatin1StringView text)
{
    return canonicalUuid(text);
}

// The two forms differ in JSON type, string or number, and readDate tells them apart by that
// alone.
JsonNode encodeDate(const QDateTime& date, DateEncoding dates)
{
    if (dates == DateEncoding::iso8601)
        return JsonNode(LibraryDate::iso8601String(date));
    return JsonNode(LibraryDate::secondsSinceReferenceDate(date));
}

JsonNode encode(const CustomVariable& variable)
{
    JsonNode o = JsonNode::object(3);
    o.insert(QStringLiteral("key"), variable.key);
    o.insert(QStringLiteral("label"), variable.label);
    // The reader takes a missing inputType as text, so leaving it out loses nothing.
    if (variable.inputType != VariableInputType::text)
        o.insert(QStringLiteral("inputType"), rawValue(variable.inputType));
    return o;
}

JsonNode encode(const AppRun& appRun)
{
    JsonNode o = JsonNode::object(3);
    o.insert(QStringLiteral("folder"), appRun.folder);
    // Presence decides, not the value: a port of 0 or an empty stopCommand is still written.
    if (appRun.port)
        o.insert(QStringLiteral("port"), *appRun.port);
    if (appRun.stopCommand)
        o.insert(QStringLiteral("stopCommand"), *appRun.stopCommand);
    return o;
}

JsonNode encode(const Snippet& snippet)
{
    // Seven is the most members a snippet can have; the last four are left out when they hold
    // nothing, and the reader then restores the same defaults.
    JsonNode o = JsonNode::object(7);
    o.insert(QStringLiteral("id"), uuidString(snippet.id));
    o.insert(QStringLiteral("content"), snippet.content.toString());
    o.insert(
        QStringLiteral("customVariables"),
        encodeArray(snippet.customVariables, [](const CustomVariable& v) { return encode(v); }));
    if (!snippet.description.isEmpty())
        o.insert(QStringLiteral("description"), snippet.description);
    if (snippet.launchTarget)
        o.insert(QStringLiteral("launchTarget"), snippet.launchTarget->rawValue());
    if (snippet.appRun)
        o.insert(QStringLiteral("appRun"), encode(*snippet.appRun));
    if (snippet.needsReview)
        o.insert(QStringLiteral("needsReview"), true);
    return o;
}

// `dates` affects only createdAt, since snippets hold no dates.
JsonNode encode(const Prompt& list, DateEncoding dates)
{
    JsonNode o = JsonNode::object(4);
    o.insert(QStringLiteral("id"), uuidString(list.id));
    o.insert(QStringLiteral("title"), list.title);
    o.insert(QStringLiteral("snippets"),
             encodeArray(list.snippets, [](const Snippet& s) { return encode(s); }));
    o.insert(QStringLiteral("createdAt"), encodeDate(list.createdAt, dates));
    return o;
}

JsonNode encode(const Folder& folder, DateEncoding dates)
{
    JsonNode o = JsonNode::object(5);
    o.insert(QStringLiteral("id"), uuidString(folder.id));
    o.insert(QStringLiteral("name"), folder.name);
    o.insert(QStringLiteral("prompts"),
             encodeArray(folder.prompts, [dates](const Prompt& p) { return encode(p, dates); }));
    // Recurses once per level of folders. Each level adds an array and an object to the nesting,
    // which counts toward the reader's limit of 1024.
    o.insert(QStringLiteral("subfolders"),
             encodeArray(folder.subfolders, [dates](const Folder& f) { return encode(f, dates); }));
    o.insert(QStringLiteral("createdAt"), encodeDate(folder.createdAt, dates));
    return o;
}

JsonNode encode(const TrashedSnippet& entry, DateEncoding dates)
{
    JsonNode o = JsonNode::object(5);
    o.insert(QStringLiteral("snippet"), encode(entry.snippet));
    o.insert(QStringLiteral("originPromptID"), uuidString(entry.originPromptID));
    o.insert(QStringLiteral("originPromptTitle"), entry.originPromptTitle);
    o.insert(QStringLiteral("originIndex"), entry.originIndex);
    o.insert(QStringLiteral("deletedAt"), encodeDate(entry.deletedAt, dates));
    return o;
}

JsonNode encode(const AppData& library, DateEncoding dates)
{
    // The lambdas choose the overload of encode() and carry `dates` to it, as encodeArray passes
    // only the item.
    const auto folders = [dates](const Folder& f) { return encode(f, dates); };
    const auto lists = [dates](const Prompt& p) { return encode(p, dates); };
    JsonNode o = JsonNode::object(6);
    o.insert(QStringLiteral("schemaVersion"), library.schemaVersion);
    // The reader requires folders and loosePrompts, so both are written even when empty.
    o.insert(QStringLiteral("folders"), encodeArray(library.folders, folders));
    o.insert(QStringLiteral("loosePrompts"), encodeArray(library.loosePrompts, lists));
    o.insert(QStringLiteral("trashedFolders"), encodeArray(library.trashedFolders, folders));
    o.insert(QStringLiteral("trashedPrompts"), encodeArray(library.trashedPrompts, lists));
    o.insert(QStringLiteral("trashedSnippets"),
             encodeArray(library.trashedSnippets,
                         [dates](const TrashedSnippet& t) { return encode(t, dates); }));
    return o;
}

// Takes the encoder's bytes rather than the node tree built above, so the result is what
// LibraryFileVersion::holds compares a written file with.
QByteArray encodeDataFile(const AppData& library)
{
    return LibraryFileEncoder::encodeWhole(library);
}

} // namespace LibraryJson
