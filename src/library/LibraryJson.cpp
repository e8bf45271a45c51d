// Decoding throws DecodeFailure from deep inside the tree and catches it at the
// nearest place where the library's rules ignore failures (a snippet's
// optional members, one element of a list's snippets) or at the top.
#include "library/LibraryJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>

namespace LibraryJson {

namespace {

struct DecodeFailure {
    QString description;
};

// A JSON value together with where it sits in the document. The path is
// spelled out only for a failure's message: building it for every value read
// took most of the decoding time. A reader refers to its parent, which the
// recursive readers keep alive for as long as their children are in use.
class Reader {
public:
    explicit Reader(QJsonValue value) : value_(std::move(value)) {}
    Reader(QJsonValue value, const Reader& parent, QString key)
        : value_(std::move(value)), parent_(&parent), key_(std::move(key))
    {
    }
    Reader(QJsonValue value, const Reader& parent, qsizetype index)
        : value_(std::move(value)), parent_(&parent), index_(index)
    {
    }

    const QJsonValue& value() const { return value_; }
    bool isNull() const { return value_.isNull() || value_.isUndefined(); }

    // "folders[0].prompts[2].id"; empty at the top.
    QString path() const
    {
        if (!parent_)
            return QString();
        const QString base = parent_->path();
        if (index_ >= 0)
            return base + QStringLiteral("[%1]").arg(index_);
        return base.isEmpty() ? key_ : base + QLatin1Char('.') + key_;
    }

    [[noreturn]] void fail(const QString& what) const
    {
        const QString where = path();
        throw DecodeFailure{where.isEmpty() ? what : what + QStringLiteral(" at ") + where};
    }

    QJsonObject object() const
    {
        if (!value_.isObject())
            fail(QStringLiteral("Expected an object"));
        return value_.toObject();
    }

    QJsonArray array() const
    {
        if (!value_.isArray())
            fail(QStringLiteral("Expected an array"));
        return value_.toArray();
    }

    QString string() const
    {
        if (!value_.isString())
            fail(QStringLiteral("Expected a string"));
        return value_.toString();
    }

    bool boolean() const
    {
        if (!value_.isBool())
            fail(QStringLiteral("Expected a boolean"));
        return value_.toBool();
    }

    qint64 integer() const
    {
        if (!value_.isDouble())
            fail(QStringLiteral("Expected an integer"));
        const double d = value_.toDouble();
        if (std::trunc(d) != d || std::fabs(d) > 9.2e18)
            fail(QStringLiteral("Expected an integer"));
        return static_cast<qint64>(d);
    }

    QUuid uuid() const
    {
        const auto id = parseUuid(string());
        if (!id)
            fail(QStringLiteral("Invalid UUID string"));
        return *id;
    }

    QDateTime date() const
    {
        const auto d = decodeFlexibleDate(value_);
        if (!d)
            fail(QString::fromLatin1(LibraryDate::unrecognizedDateEncoding));
        return *d;
    }

    Reader element(const QJsonArray& array, qsizetype index) const
    {
        return Reader(array.at(index), *this, index);
    }

private:
    QJsonValue value_;
    const Reader* parent_ = nullptr;
    QString key_;
    qsizetype index_ = -1;
};

// An object being read, member by member. Lives no longer than `reader`.
class ObjectReader {
public:
    explicit ObjectReader(const Reader& reader) : object_(reader.object()), reader_(reader) {}

    Reader member(const QString& key) const { return Reader(object_.value(key), reader_, key); }

    // A required member: present and not null.
    Reader required(const QString& key) const
    {
        Reader r = member(key);
        if (r.isNull()) {
            const QString where = reader_.path();
            throw DecodeFailure{
                QStringLiteral("Missing value for key \"%1\"%2")
                    .arg(key, where.isEmpty() ? QString() : QStringLiteral(" at ") + where)};
        }
        return r;
    }

    // An optional member: missing or null gives none.
    std::optional<Reader> optional(const QString& key) const
    {
        Reader r = member(key);
        if (r.isNull())
            return std::nullopt;
        return r;
    }

private:
    QJsonObject object_;
    const Reader& reader_;
};

template <class T, class F> QList<T> readArray(const Reader& reader, F readElement)
{
    const QJsonArray array = reader.array();
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        out.append(readElement(reader.element(array, i)));
    return out;
}

// A failure inside `read` gives `fallback`.
template <class T, class F> T orDefault(F read, T fallback)
{
    try {
        return read();
    } catch (const DecodeFailure&) {
        return fallback;
    }
}

CustomVariable readCustomVariable(const Reader& reader)
{
    const ObjectReader o(reader);
    CustomVariable v;
    v.key = o.required(QStringLiteral("key")).string();
    v.label = o.required(QStringLiteral("label")).string();
    if (const auto type = o.optional(QStringLiteral("inputType"))) {
        const auto parsed = variableInputTypeFromRawValue(type->string());
        if (!parsed)
            type->fail(QStringLiteral("Unknown input type \"%1\"").arg(type->string()));
        v.inputType = *parsed;
    }
    return v;
}

AppRun readAppRun(const Reader& reader)
{
    const ObjectReader o(reader);
    AppRun run;
    run.folder = o.required(QStringLiteral("folder")).string();
    if (const auto port = o.optional(QStringLiteral("port")))
        run.port = port->integer();
    if (const auto stop = o.optional(QStringLiteral("stopCommand")))
        run.stopCommand = stop->string();
    return run;
}

Snippet readSnippet(const Reader& reader)
{
    const ObjectReader o(reader);
    Snippet s;
    s.id = o.required(QStringLiteral("id")).uuid();
    s.content = o.required(QStringLiteral("content")).string();
    s.customVariables = orDefault(
        [&] {
            const auto r = o.optional(QStringLiteral("customVariables"));
            return r ? readArray<CustomVariable>(*r, readCustomVariable) : QList<CustomVariable>{};
        },
        QList<CustomVariable>{});
    s.description = orDefault(
        [&] {
            const auto r = o.optional(QStringLiteral("description"));
            return r ? r->string() : QString();
        },
        QString());
    s.launchTarget = orDefault(
        [&]() -> std::optional<LaunchTarget> {
            const auto r = o.optional(QStringLiteral("launchTarget"));
            return r ? LaunchTarget::fromRawValue(r->string()) : std::nullopt;
        },
        std::optional<LaunchTarget>{});
    s.appRun = orDefault(
        [&]() -> std::optional<AppRun> {
            const auto r = o.optional(QStringLiteral("appRun"));
            return r ? std::optional<AppRun>(readAppRun(*r)) : std::nullopt;
        },
        std::optional<AppRun>{});
    s.needsReview = orDefault(
        [&] {
            const auto r = o.optional(QStringLiteral("needsReview"));
            return r ? r->boolean() : false;
        },
        false);
    return s;
}

// Elements that fail to decode are dropped; the list's other snippets survive.
QList<Snippet> readSnippetArray(const Reader& reader)
{
    const QJsonArray array = reader.array();
    QList<Snippet> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        try {
            out.append(readSnippet(reader.element(array, i)));
        } catch (const DecodeFailure&) {
        }
    }
    return out;
}

QDateTime readOptionalDate(const ObjectReader& o, const QString& key)
{
    const auto r = o.optional(key);
    return r ? r->date() : LibraryDate::distantPast();
}

Prompt readPrompt(const Reader& reader)
{
    const ObjectReader o(reader);
    Prompt p;
    p.id = o.required(QStringLiteral("id")).uuid();
    p.title = o.required(QStringLiteral("title")).string();
    if (const auto r = o.optional(QStringLiteral("snippets")))
        p.snippets = readSnippetArray(*r);
    else if (const auto legacy = o.optional(QStringLiteral("sniplets")))
        p.snippets = readSnippetArray(*legacy);
    p.createdAt = readOptionalDate(o, QStringLiteral("createdAt"));
    return p;
}

Folder readFolder(const Reader& reader)
{
    const ObjectReader o(reader);
    Folder f;
    f.id = o.required(QStringLiteral("id")).uuid();
    f.name = o.required(QStringLiteral("name")).string();
    if (const auto r = o.optional(QStringLiteral("prompts")))
        f.prompts = readArray<Prompt>(*r, readPrompt);
    if (const auto r = o.optional(QStringLiteral("subfolders")))
        f.subfolders = readArray<Folder>(*r, readFolder);
    f.createdAt = readOptionalDate(o, QStringLiteral("createdAt"));
    return f;
}

TrashedSnippet readTrashedSnippet(const Reader& reader)
{
    const ObjectReader o(reader);
    TrashedSnippet t;
    t.snippet = readSnippet(o.required(QStringLiteral("snippet")));
    t.originPromptID = o.required(QStringLiteral("originPromptID")).uuid();
    if (const auto r = o.optional(QStringLiteral("originPromptTitle")))
        t.originPromptTitle = r->string();
    if (const auto r = o.optional(QStringLiteral("originIndex")))
        t.originIndex = r->integer();
    t.deletedAt = readOptionalDate(o, QStringLiteral("deletedAt"));
    return t;
}

AppData readAppData(const Reader& reader)
{
    const ObjectReader o(reader);
    AppData d;
    if (const auto r = o.optional(QStringLiteral("schemaVersion")))
        d.schemaVersion = r->integer();
    d.folders = readArray<Folder>(o.required(QStringLiteral("folders")), readFolder);
    d.loosePrompts = readArray<Prompt>(o.required(QStringLiteral("loosePrompts")), readPrompt);
    if (const auto r = o.optional(QStringLiteral("trashedFolders")))
        d.trashedFolders = readArray<Folder>(*r, readFolder);
    if (const auto r = o.optional(QStringLiteral("trashedPrompts")))
        d.trashedPrompts = readArray<Prompt>(*r, readPrompt);
    if (const auto r = o.optional(QStringLiteral("trashedSnippets")))
        d.trashedSnippets = readArray<TrashedSnippet>(*r, readTrashedSnippet);
    return d;
}

template <class T, class F> Decoded<T> decodeWith(const QJsonValue& value, F read)
{
    try {
        return {read(Reader(value)), QString()};
    } catch (const DecodeFailure& failure) {
        return {std::nullopt, failure.description};
    }
}

template <class T, class F> JsonNode encodeArray(const QList<T>& items, F encodeOne)
{
    JsonNode array = JsonNode::array(items.size());
    for (const T& item : items)
        array.append(encodeOne(item));
    return array;
}

} // namespace

QString uuidString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                         (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (dash ? c != QLatin1Char('-') : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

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
    if (variable.inputType != VariableInputType::text)
        o.insert(QStringLiteral("inputType"), rawValue(variable.inputType));
    return o;
}

JsonNode encode(const AppRun& appRun)
{
    JsonNode o = JsonNode::object(3);
    o.insert(QStringLiteral("folder"), appRun.folder);
    if (appRun.port)
        o.insert(QStringLiteral("port"), *appRun.port);
    if (appRun.stopCommand)
        o.insert(QStringLiteral("stopCommand"), *appRun.stopCommand);
    return o;
}

JsonNode encode(const Snippet& snippet)
{
    JsonNode o = JsonNode::object(7);
    o.insert(QStringLiteral("id"), uuidString(snippet.id));
    o.insert(QStringLiteral("content"), snippet.content);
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
    const auto folders = [dates](const Folder& f) { return encode(f, dates); };
    const auto lists = [dates](const Prompt& p) { return encode(p, dates); };
    JsonNode o = JsonNode::object(6);
    o.insert(QStringLiteral("schemaVersion"), library.schemaVersion);
    o.insert(QStringLiteral("folders"), encodeArray(library.folders, folders));
    o.insert(QStringLiteral("loosePrompts"), encodeArray(library.loosePrompts, lists));
    o.insert(QStringLiteral("trashedFolders"), encodeArray(library.trashedFolders, folders));
    o.insert(QStringLiteral("trashedPrompts"), encodeArray(library.trashedPrompts, lists));
    o.insert(QStringLiteral("trashedSnippets"),
             encodeArray(library.trashedSnippets,
                         [dates](const TrashedSnippet& t) { return encode(t, dates); }));
    return o;
}

QByteArray encodeDataFile(const AppData& library)
{
    return JsonWriter::write(encode(library, DateEncoding::secondsSinceReferenceDate),
                             JsonWriter::compact());
}

Decoded<AppData> decodeAppData(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    return decodeAppData(document, error);
}

Decoded<AppData> decodeAppData(const QJsonDocument& document, const QJsonParseError& error)
{
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt, QStringLiteral("The data isn't valid JSON (%1 at offset %2)")
                                  .arg(error.errorString())
                                  .arg(error.offset)};
    if (!document.isObject())
        return {std::nullopt, QStringLiteral("Expected an object")};
    return decodeAppData(QJsonValue(document.object()));
}

Decoded<AppData> decodeAppData(const QJsonValue& value)
{
    return decodeWith<AppData>(value, readAppData);
}

Decoded<Snippet> decodeSnippet(const QJsonValue& value)
{
    return decodeWith<Snippet>(value, readSnippet);
}

} // namespace LibraryJson
