// Reading the library's JSON form with simdjson's On-Demand parser, straight
// into the model. On-Demand reads a value only when asked for it, so every
// value is read or walked here, the members the library ignores included: the
// text must be JSON throughout, or no library is read from it.
//
// A value of the wrong shape throws DecodeFailure, but only once the value has
// been read to its end, so that reading can go on wherever the library's rules
// ignore the failure (a snippet's optional members, one element of a list's
// snippets). An object's members are gathered first and judged after its end,
// in the order the model names them, so the failure reported does not depend
// on the order of the members; of a member named twice the later one counts.
#include "library/LibraryJson.h"

#include "library/LibraryDate.h"
#include "text/TextUtil.h"

#include <simdjson.h>

#include <cmath>
#include <memory>
#include <string_view>

namespace LibraryJson {

namespace {

namespace od = simdjson::ondemand;

static_assert(readAhead >= qsizetype(simdjson::SIMDJSON_PADDING));

// The text is not JSON: nothing survives it.
struct SyntaxFailure {
    QString description;
};

// A value of the wrong shape, described with where it sits.
struct DecodeFailure {
    QString description;
};

// Containers nest no deeper than this (as with Qt's own parser), which also
// bounds the recursion of the readers.
constexpr int maxDepth = 1024;

[[noreturn]] void syntaxFailure(simdjson::error_code error)
{
    throw SyntaxFailure{QString::fromUtf8(simdjson::error_message(error))};
}

template <class T> T take(simdjson::simdjson_result<T>&& result)
{
    T value;
    if (const simdjson::error_code error = std::move(result).get(value))
        syntaxFailure(error);
    return value;
}

// simdjson refuses a \u escape of a surrogate without its partner, since
// UTF-8 can't hold one; QString can, and the library keeps such text as it
// was written. Decodes the string whose raw text starts at `p` (just after
// its opening quote) escape by escape; any other fault is a syntax error.
QString textWithLoneSurrogates(const char* p)
{
    const auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    const auto invalid = [] { syntaxFailure(simdjson::STRING_ERROR); };
    QString out;
    const char* run = p;
    for (;;) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20)
            invalid();
        if (c != '"' && c != '\\') {
            ++p;
            continue;
        }
        out += text::decodeUtf8(run, p - run);
        if (c == '"')
            return out;
        const char escape = p[1];
        p += 2;
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            out += QLatin1Char(escape);
            break;
        case 'b':
            out += QLatin1Char('\b');
            break;
        case 'f':
            out += QLatin1Char('\f');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'u': {
            char16_t unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexValue(p[i]);
                if (digit < 0)
                    invalid();
                unit = char16_t(unit << 4 | digit);
            }
            out += QChar(unit);
            p += 4;
            break;
        }
        default:
            invalid();
        }
        run = p;
    }
}

// One parse: the bytes, the parser, a buffer for unescaped strings, and what
// the lenient rules left out.
class Parse {
public:
    explicit Parse(const QByteArray& bytes)
    {
        const char* data = bytes.constData();
        size_t size = size_t(bytes.size());
        size_t room = size_t(std::max(bytes.capacity(), bytes.size()));
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            data += 3;
            size -= 3;
            room -= 3;
        }
        if (room - size < simdjson::SIMDJSON_PADDING) {
            copy_ = simdjson::padded_string(data, size);
            data = copy_.data();
            room = size + simdjson::SIMDJSON_PADDING;
        }
        text_ = simdjson::padded_string_view(data, size, room);
        // No string unescapes longer than the text it was written as.
        strings_ = std::make_unique_for_overwrite<uint8_t[]>(size + simdjson::SIMDJSON_PADDING);
        names_ = std::make_unique_for_overwrite<uint8_t[]>(size + simdjson::SIMDJSON_PADDING);
    }

    od::document iterate() { return take(parser_.iterate(text_)); }

    QString text(od::raw_json_string raw)
    {
        return decoded<QString>(raw, [](std::string_view utf8) {
            return text::decodeUtf8(utf8.data(), qsizetype(utf8.size()));
        });
    }

    // A snippet's text, narrow where it can be, without a wide copy on the way.
    CompactText compactText(od::raw_json_string raw)
    {
        return decoded<CompactText>(raw, [](std::string_view utf8) {
            return CompactText::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        });
    }

    // A member's name, valid until the next name; empty for a name with a
    // lone surrogate, which is valid JSON but names nothing of the library's.
    std::string_view name(od::raw_json_string raw) { return utf8(raw, names_.get()); }

    // A string's UTF-8, valid until the next text is read; empty for one with
    // a lone surrogate.
    std::string_view utf8(od::raw_json_string raw) { return utf8(raw, strings_.get()); }

    std::vector<Dropped> dropped;

private:
    std::string_view utf8(od::raw_json_string raw, uint8_t* end)
    {
        std::string_view unescaped;
        const simdjson::error_code error = parser_.unescape(raw, end).get(unescaped);
        if (!error)
            return unescaped;
        if (error != simdjson::STRING_ERROR)
            syntaxFailure(error);
        textWithLoneSurrogates(raw.raw());
        return {};
    }

    template <class Text, class F> Text decoded(od::raw_json_string raw, F fromUtf8)
    {
        uint8_t* end = strings_.get();
        std::string_view unescaped;
        const simdjson::error_code error = parser_.unescape(raw, end).get(unescaped);
        if (!error)
            return fromUtf8(unescaped);
        if (error != simdjson::STRING_ERROR)
            syntaxFailure(error);
        return textWithLoneSurrogates(raw.raw());
    }

    simdjson::padded_string copy_;
    simdjson::padded_string_view text_;
    od::parser parser_;
    std::unique_ptr<uint8_t[]> strings_;
    std::unique_ptr<uint8_t[]> names_;
};

// Where a value sits, for a failure's message. The path is spelled out only
// when something fails; a reader refers to its parent, which the recursive
// readers keep alive while their children are in use.
class Reader {
public:
    explicit Reader(Parse& parse) : parse_(parse) {}
    Reader(const Reader& parent, const char* key)
        : parse_(parent.parse_), parent_(&parent), key_(key), depth_(parent.depth_ + 1)
    {
    }
    Reader(const Reader& parent, qsizetype index)
        : parse_(parent.parse_), parent_(&parent), index_(index), depth_(parent.depth_ + 1)
    {
    }

    Parse& parse() const { return parse_; }
    int depth() const { return depth_; }
    QString key() const { return QString::fromLatin1(key_); }

    // "folders[0].prompts[2].id"; empty at the top.
    QString path() const
    {
        if (!parent_)
            return QString();
        const QString base = parent_->path();
        if (index_ >= 0)
            return base + QStringLiteral("[%1]").arg(index_);
        const QString key = QString::fromLatin1(key_);
        return base.isEmpty() ? key : base + QLatin1Char('.') + key;
    }

    QString described(const QString& what) const
    {
        const QString where = path();
        return where.isEmpty() ? what : what + QStringLiteral(" at ") + where;
    }

    [[noreturn]] void fail(const QString& what) const { throw DecodeFailure{described(what)}; }

private:
    Parse& parse_;
    const Reader* parent_ = nullptr;
    const char* key_ = "";
    qsizetype index_ = -1;
    int depth_ = 1;
};

od::json_type typeOf(od::value& value)
{
    return take(value.type());
}

void enterContainer(const Reader& at)
{
    if (at.depth() > maxDepth)
        throw SyntaxFailure{QStringLiteral("The document is too deeply nested")};
}

// A member's name; empty for a name that can't be one of the library's.
std::string_view memberName(simdjson::simdjson_result<od::field>& member, const Reader& at)
{
    return at.parse().name(take(member.key()));
}

// Calls `read(name, value)` for each member of the object `value` in order.
template <class F> void forEachMember(od::value& value, const Reader& at, F read)
{
    enterContainer(at);
    od::object object = take(value.get_object());
    for (simdjson::simdjson_result<od::field> member : object) {
        const std::string_view name = memberName(member, at);
        od::value memberValue = take(member.value());
        read(name, memberValue);
    }
}

// Calls `read(element, index)` for each element of the array `value` in order.
template <class F> void forEachElement(od::value& value, const Reader& at, F read)
{
    enterContainer(at);
    od::array array = take(value.get_array());
    qsizetype index = 0;
    for (simdjson::simdjson_result<od::value> element : array) {
        od::value elementValue = take(std::move(element));
        read(elementValue, index++);
    }
}

bool isNull(od::value& value)
{
    if (typeOf(value) != od::json_type::null)
        return false;
    if (!take(value.is_null()))
        syntaxFailure(simdjson::N_ATOM_ERROR);
    return true;
}

// Reads `value` to its end and checks that it is JSON, keeping nothing.
void walk(od::value& value, const Reader& at)
{
    switch (typeOf(value)) {
    case od::json_type::object:
        forEachMember(value, at,
                      [&](std::string_view, od::value& member) { walk(member, Reader(at, "")); });
        return;
    case od::json_type::array:
        forEachElement(value, at, [&](od::value& element, qsizetype index) {
            walk(element, Reader(at, index));
        });
        return;
    case od::json_type::string:
        at.parse().text(take(value.get_raw_json_string()));
        return;
    case od::json_type::number:
        take(value.get_double());
        return;
    case od::json_type::boolean:
        take(value.get_bool());
        return;
    case od::json_type::null:
        isNull(value);
        return;
    }
}

// The value must be of `type`; otherwise it is walked to its end and the
// failure `what` is thrown.
void expect(od::value& value, const Reader& at, od::json_type type, const char* what)
{
    if (typeOf(value) == type)
        return;
    walk(value, at);
    at.fail(QString::fromLatin1(what));
}

QString readString(od::value& value, const Reader& at)
{
    expect(value, at, od::json_type::string, "Expected a string");
    return at.parse().text(take(value.get_raw_json_string()));
}

CompactText readCompactText(od::value& value, const Reader& at)
{
    expect(value, at, od::json_type::string, "Expected a string");
    return at.parse().compactText(take(value.get_raw_json_string()));
}

bool readBoolean(od::value& value, const Reader& at)
{
    expect(value, at, od::json_type::boolean, "Expected a boolean");
    return take(value.get_bool());
}

qint64 readInteger(od::value& value, const Reader& at)
{
    expect(value, at, od::json_type::number, "Expected an integer");
    const double d = take(value.get_double());
    if (std::trunc(d) != d || std::fabs(d) > 9.2e18)
        at.fail(QStringLiteral("Expected an integer"));
    return static_cast<qint64>(d);
}

QUuid readUuid(od::value& value, const Reader& at)
{
    expect(value, at, od::json_type::string, "Expected a string");
    const std::string_view text = at.parse().utf8(take(value.get_raw_json_string()));
    const auto id = parseUuid(QLatin1StringView(text.data(), qsizetype(text.size())));
    if (!id)
        at.fail(QStringLiteral("Invalid UUID string"));
    return *id;
}

// The library's date rule (decodeFlexibleDate): a number is seconds after the
// reference date, a string an ISO 8601 date-time.
QDateTime readDate(od::value& value, const Reader& at)
{
    const od::json_type type = typeOf(value);
    std::optional<QDateTime> date;
    if (type == od::json_type::number)
        date = LibraryDate::fromSecondsSinceReferenceDate(take(value.get_double()));
    else if (type == od::json_type::string)
        date = LibraryDate::parseIso8601(readString(value, at));
    else
        walk(value, at);
    if (!date)
        at.fail(QString::fromLatin1(LibraryDate::unrecognizedDateEncoding));
    return *date;
}

// One member of an object as the object's rules need it: absent, null, read,
// or failed to read.
template <class T> class Member {
public:
    template <class F> void read(od::value& value, const Reader& at, F readValue)
    {
        // The later of two values wins, and the earlier one is noted like any
        // other lenient drop, so that the file as read is kept before a save.
        if (seen_)
            at.parse().dropped.push_back({Dropped::What::repeatedMember, std::nullopt, at.key()});
        seen_ = true;
        value_.reset();
        failure_.reset();
        if (isNull(value))
            return;
        try {
            value_ = readValue(value, at);
        } catch (const DecodeFailure& failure) {
            failure_ = failure;
        }
    }

    // Present and not null, or the failure "Missing value for key".
    T required(const char* name, const Reader& object)
    {
        if (failure_)
            throw *failure_;
        if (!value_) {
            throw DecodeFailure{object.described(
                QStringLiteral("Missing value for key \"%1\"").arg(QLatin1String(name)))};
        }
        return std::move(*value_);
    }

    // Missing or null gives none; a failure fails the object.
    std::optional<T> optional()
    {
        if (failure_)
            throw *failure_;
        return std::move(value_);
    }

    // Missing, null or failed gives none; a failure is noted as dropped.
    std::optional<T> lenient(Dropped::What what, std::vector<Dropped>& dropped)
    {
        if (failure_)
            dropped.push_back({what, std::nullopt});
        return std::move(value_);
    }

    // The value read, whatever else fails.
    const std::optional<T>& value() const { return value_; }

private:
    std::optional<T> value_;
    std::optional<DecodeFailure> failure_;
    bool seen_ = false;
};

// Every element must read; the first failure fails the array once it is read.
template <class T, class F> QList<T> readArray(od::value& value, const Reader& at, F readElement)
{
    expect(value, at, od::json_type::array, "Expected an array");
    QList<T> out;
    std::optional<DecodeFailure> failure;
    forEachElement(value, at, [&](od::value& element, qsizetype index) {
        const Reader elementAt(at, index);
        if (failure) {
            walk(element, elementAt);
            return;
        }
        try {
            out.append(readElement(element, elementAt));
        } catch (const DecodeFailure& f) {
            failure = f;
        }
    });
    if (failure)
        throw *failure;
    return out;
}

CustomVariable readCustomVariable(od::value& value, const Reader& at)
{
    expect(value, at, od::json_type::object, "Expected an object");
    Member<QString> key, label;
    Member<VariableInputType> inputType;
    forEachMember(value, at, [&](std::string_view name, od::value& member) {
        if (name == "key")
            key.read(member, Reader(at, "key"), readString);
        else if (name == "label")
            label.read(member, Reader(at, "label"), readString);
        else if (name == "inputType")
            inputType.read(member, Reader(at, "inputType"), [](od::value& v, const Reader& r) {
                const QString raw = readString(v, r);
                const auto type = variableInputTypeFromRawValue(raw);
                if (!type)
                    r.fail(QStringLiteral("Unknown input type \"%1\"").arg(raw));
                return *type;
            });
        else
            walk(member, Reader(at, ""));
    });
    CustomVariable v;
    v.key = key.required("key", at);
    v.label = label.required("label", at);
    v.inputType = inputType.optional().value_or(VariableInputType::text);
    return v;
}

AppRun readAppRun(od::value& value, const Reader& at)
{
    expect(value, at, od::json_type::object, "Expected an object");
    Member<QString> folder, stopCommand;
    Member<qint64> port;
    forEachMember(value, at, [&](std::string_view name, od::value& member) {
        if (name == "folder")
            folder.read(member, Reader(at, "folder"), readString);
        else if (name == "port")
            port.read(member, Reader(at, "port"), readInteger);
        else if (name == "stopCommand")
            stopCommand.read(member, Reader(at, "stopCommand"), readString);
        else
            walk(member, Reader(at, ""));
    });
    AppRun run;
    run.folder = folder.required("folder", at);
    run.port = port.optional();
    run.stopCommand = stopCommand.optional();
    return run;
}

LaunchTarget readLaunchTarget(od::value& value, const Reader& at)
{
    const QString raw = readString(value, at);
    const auto target = LaunchTarget::fromRawValue(raw);
    if (!target)
        at.fail(QStringLiteral("Unknown launch target \"%1\"").arg(raw));
    return *target;
}

// What the snippet's lenient members leave out goes to the parse's list.
Snippet readSnippet(od::value& value, const Reader& at)
{
    expect(value, at, od::json_type::object, "Expected an object");
    Member<QUuid> id;
    Member<CompactText> content;
    Member<QString> description;
    Member<QList<CustomVariable>> customVariables;
    Member<LaunchTarget> launchTarget;
    Member<AppRun> appRun;
    Member<bool> needsReview;
    forEachMember(value, at, [&](std::string_view name, od::value& member) {
        if (name == "id")
            id.read(member, Reader(at, "id"), readUuid);
        else if (name == "content")
            content.read(member, Reader(at, "content"), readCompactText);
        else if (name == "customVariables")
            customVariables.read(member, Reader(at, "customVariables"),
                                 [](od::value& v, const Reader& r) {
                                     return readArray<CustomVariable>(v, r, readCustomVariable);
                                 });
        else if (name == "description")
            description.read(member, Reader(at, "description"), readString);
        else if (name == "launchTarget")
            launchTarget.read(member, Reader(at, "launchTarget"), readLaunchTarget);
        else if (name == "appRun")
            appRun.read(member, Reader(at, "appRun"), readAppRun);
        else if (name == "needsReview")
            needsReview.read(member, Reader(at, "needsReview"), readBoolean);
        else
            walk(member, Reader(at, ""));
    });
    using What = Dropped::What;
    std::vector<Dropped>& dropped = at.parse().dropped;
    Snippet s;
    s.id = id.required("id", at);
    s.content = content.required("content", at);
    s.customVariables =
        customVariables.lenient(What::customVariables, dropped).value_or(QList<CustomVariable>());
    s.description = description.lenient(What::description, dropped).value_or(QString());
    s.launchTarget = launchTarget.lenient(What::launchTarget, dropped);
    s.appRun = appRun.lenient(What::appRun, dropped);
    s.needsReview = needsReview.lenient(What::needsReview, dropped).value_or(false);
    return s;
}

// Elements that fail to decode are dropped, and noted; the list's other
// snippets survive.
QList<Snippet> readSnippetArray(od::value& value, const Reader& at)
{
    expect(value, at, od::json_type::array, "Expected an array");
    std::vector<Dropped>& dropped = at.parse().dropped;
    QList<Snippet> out;
    forEachElement(value, at, [&](od::value& element, qsizetype index) {
        const size_t droppedBefore = dropped.size();
        try {
            out.append(readSnippet(element, Reader(at, index)));
        } catch (const DecodeFailure&) {
            // The snippet as a whole, not what it had left out so far.
            dropped.resize(droppedBefore);
            dropped.push_back({Dropped::What::snippet, std::nullopt});
        }
    });
    // The array grew an append at a time; the library keeps it for the run.
    out.squeeze();
    return out;
}

Prompt readPrompt(od::value& value, const Reader& at)
{
    expect(value, at, od::json_type::object, "Expected an object");
    std::vector<Dropped>& dropped = at.parse().dropped;
    const size_t droppedBefore = dropped.size();
    Member<QUuid> id;
    Member<QString> title;
    Member<QList<Snippet>> snippets, sniplets;
    Member<QDateTime> createdAt;
    forEachMember(value, at, [&](std::string_view name, od::value& member) {
        if (name == "id")
            id.read(member, Reader(at, "id"), readUuid);
        else if (name == "title")
            title.read(member, Reader(at, "title"), readString);
        else if (name == "snippets")
            snippets.read(member, Reader(at, "snippets"), readSnippetArray);
        else if (name == "sniplets")
            sniplets.read(member, Reader(at, "sniplets"), readSnippetArray);
        else if (name == "createdAt")
            createdAt.read(member, Reader(at, "createdAt"), readDate);
        else
            walk(member, Reader(at, ""));
    });
    Prompt p;
    p.id = id.required("id", at);
    p.title = title.required("title", at);
    if (auto read = snippets.optional())
        p.snippets = std::move(*read);
    else if (auto legacy = sniplets.optional())
        p.snippets = std::move(*legacy);
    p.createdAt = createdAt.optional().value_or(LibraryDate::distantPast());
    for (size_t i = droppedBefore; i < dropped.size(); ++i)
        dropped[i].listTitle = p.title;
    return p;
}

Folder readFolder(od::value& value, const Reader& at)
{
    expect(value, at, od::json_type::object, "Expected an object");
    Member<QUuid> id;
    Member<QString> name;
    Member<QList<Prompt>> prompts;
    Member<QList<Folder>> subfolders;
    Member<QDateTime> createdAt;
    forEachMember(value, at, [&](std::string_view key, od::value& member) {
        if (key == "id")
            id.read(member, Reader(at, "id"), readUuid);
        else if (key == "name")
            name.read(member, Reader(at, "name"), readString);
        else if (key == "prompts")
            prompts.read(member, Reader(at, "prompts"), [](od::value& v, const Reader& r) {
                return readArray<Prompt>(v, r, readPrompt);
            });
        else if (key == "subfolders")
            subfolders.read(member, Reader(at, "subfolders"), [](od::value& v, const Reader& r) {
                return readArray<Folder>(v, r, readFolder);
            });
        else if (key == "createdAt")
            createdAt.read(member, Reader(at, "createdAt"), readDate);
        else
            walk(member, Reader(at, ""));
    });
    Folder f;
    f.id = id.required("id", at);
    f.name = name.required("name", at);
    f.prompts = prompts.optional().value_or(QList<Prompt>());
    f.subfolders = subfolders.optional().value_or(QList<Folder>());
    f.createdAt = createdAt.optional().value_or(LibraryDate::distantPast());
    return f;
}

TrashedSnippet readTrashedSnippet(od::value& value, const Reader& at)
{
    expect(value, at, od::json_type::object, "Expected an object");
    Member<Snippet> snippet;
    Member<QUuid> originPromptID;
    Member<QString> originPromptTitle;
    Member<qint64> originIndex;
    Member<QDateTime> deletedAt;
    forEachMember(value, at, [&](std::string_view name, od::value& member) {
        if (name == "snippet")
            snippet.read(member, Reader(at, "snippet"), readSnippet);
        else if (name == "originPromptID")
            originPromptID.read(member, Reader(at, "originPromptID"), readUuid);
        else if (name == "originPromptTitle")
            originPromptTitle.read(member, Reader(at, "originPromptTitle"), readString);
        else if (name == "originIndex")
            originIndex.read(member, Reader(at, "originIndex"), readInteger);
        else if (name == "deletedAt")
            deletedAt.read(member, Reader(at, "deletedAt"), readDate);
        else
            walk(member, Reader(at, ""));
    });
    TrashedSnippet t;
    t.snippet = snippet.required("snippet", at);
    t.originPromptID = originPromptID.required("originPromptID", at);
    t.originPromptTitle = originPromptTitle.optional().value_or(QString());
    t.originIndex = originIndex.optional().value_or(0);
    t.deletedAt = deletedAt.optional().value_or(LibraryDate::distantPast());
    return t;
}

// `version` hears the schema version as soon as the members are read, also
// when the library then fails.
AppData readAppData(od::value& value, const Reader& at, std::optional<qint64>& version)
{
    expect(value, at, od::json_type::object, "Expected an object");
    Member<qint64> schemaVersion;
    Member<QList<Folder>> folders, trashedFolders;
    Member<QList<Prompt>> loosePrompts, trashedPrompts;
    Member<QList<TrashedSnippet>> trashedSnippets;
    const auto readFolders = [](od::value& v, const Reader& r) {
        return readArray<Folder>(v, r, readFolder);
    };
    const auto readPrompts = [](od::value& v, const Reader& r) {
        return readArray<Prompt>(v, r, readPrompt);
    };
    forEachMember(value, at, [&](std::string_view name, od::value& member) {
        if (name == "schemaVersion")
            schemaVersion.read(member, Reader(at, "schemaVersion"), readInteger);
        else if (name == "folders")
            folders.read(member, Reader(at, "folders"), readFolders);
        else if (name == "loosePrompts")
            loosePrompts.read(member, Reader(at, "loosePrompts"), readPrompts);
        else if (name == "trashedFolders")
            trashedFolders.read(member, Reader(at, "trashedFolders"), readFolders);
        else if (name == "trashedPrompts")
            trashedPrompts.read(member, Reader(at, "trashedPrompts"), readPrompts);
        else if (name == "trashedSnippets")
            trashedSnippets.read(member, Reader(at, "trashedSnippets"),
                                 [](od::value& v, const Reader& r) {
                                     return readArray<TrashedSnippet>(v, r, readTrashedSnippet);
                                 });
        else
            walk(member, Reader(at, ""));
    });
    version = schemaVersion.value();
    AppData d;
    d.schemaVersion = schemaVersion.optional().value_or(AppData::currentSchemaVersion);
    d.folders = folders.required("folders", at);
    d.loosePrompts = loosePrompts.required("loosePrompts", at);
    d.trashedFolders = trashedFolders.optional().value_or(QList<Folder>());
    d.trashedPrompts = trashedPrompts.optional().value_or(QList<Prompt>());
    d.trashedSnippets = trashedSnippets.optional().value_or(QList<TrashedSnippet>());
    return d;
}

// A document whose top is no object or array: checked, then refused.
void walkScalarDocument(od::document& document)
{
    switch (take(document.type())) {
    case od::json_type::string:
        take(document.get_raw_json_string());
        return;
    case od::json_type::number:
        take(document.get_double());
        return;
    case od::json_type::boolean:
        take(document.get_bool());
        return;
    default:
        if (!take(document.is_null()))
            syntaxFailure(simdjson::N_ATOM_ERROR);
        return;
    }
}

} // namespace

DecodedLibrary decodeAppData(const QByteArray& bytes, const char* member)
{
    DecodedLibrary decoded;
    Parse parse(bytes);
    std::optional<DecodeFailure> failure;
    try {
        od::document document = parse.iterate();
        const od::json_type type = take(document.type());
        if (type != od::json_type::object && type != od::json_type::array) {
            walkScalarDocument(document);
            failure = DecodeFailure{QStringLiteral("Expected an object")};
        } else {
            od::value top = take(document.get_value());
            const Reader at(parse);
            try {
                if (!member) {
                    decoded.value = readAppData(top, at, decoded.schemaVersion);
                } else {
                    expect(top, at, od::json_type::object, "Expected an object");
                    Member<AppData> library;
                    forEachMember(top, at, [&](std::string_view name, od::value& value) {
                        if (name != member) {
                            walk(value, Reader(at, ""));
                            return;
                        }
                        // Paths in messages start at the member's own value.
                        library.read(value, at, [](od::value& v, const Reader& r) {
                            std::optional<qint64> version;
                            return readAppData(v, Reader(r.parse()), version);
                        });
                    });
                    decoded.value = library.required(member, at);
                }
            } catch (const DecodeFailure& f) {
                failure = f;
            }
        }
        // On-Demand stops after the top value; anything but white space after
        // it is no JSON.
        const char* rest = nullptr;
        if (document.current_location().get(rest) != simdjson::OUT_OF_BOUNDS)
            syntaxFailure(simdjson::TRAILING_CONTENT);
    } catch (const SyntaxFailure& syntax) {
        return {std::nullopt,
                QStringLiteral("The data isn't valid JSON (%1)").arg(syntax.description),
                std::nullopt,
                {}};
    }
    if (failure) {
        decoded.value.reset();
        decoded.error = failure->description;
        return decoded;
    }
    decoded.dropped = std::move(parse.dropped);
    return decoded;
}

} // namespace LibraryJson
