// The JSON form of the library's value types, as the library file and the
// archives hold it. Reading is strict outside snippets (a bad required member
// fails the whole library) and lenient inside one (a bad optional member falls
// back to its default); members that hold nothing are left out when written.
#pragma once

#include "library/AppData.h"
#include "library/JsonWriter.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace LibraryJson {

// The library file stores dates as seconds since 2001-01-01 UTC; archives as
// ISO 8601 texts. Readers accept both.
enum class DateEncoding { secondsSinceReferenceDate, iso8601 };

// A decoded value, or the description of why it could not be decoded.
template <class T> struct Decoded {
    std::optional<T> value;
    QString error;

    explicit operator bool() const { return value.has_value(); }
};

JsonNode encode(const AppData& library, DateEncoding dates);
JsonNode encode(const Folder& folder, DateEncoding dates);
JsonNode encode(const Prompt& list, DateEncoding dates);
JsonNode encode(const TrashedSnippet& entry, DateEncoding dates);
JsonNode encode(const Snippet& snippet);
JsonNode encode(const CustomVariable& variable);
JsonNode encode(const AppRun& appRun);
JsonNode encodeDate(const QDateTime& date, DateEncoding dates);

// The bytes of data.json: compact, members in declaration order, dates as numbers.
QByteArray encodeDataFile(const AppData& library);

// Bytes must hold one JSON object.
Decoded<AppData> decodeAppData(const QByteArray& bytes);
// The same for bytes already parsed, with what parsing them reported.
Decoded<AppData> decodeAppData(const QJsonDocument& document, const QJsonParseError& parseError);
Decoded<AppData> decodeAppData(const QJsonValue& value);
Decoded<Snippet> decodeSnippet(const QJsonValue& value);

// Canonical 36-character hyphenated upper-case form.
QString uuidString(const QUuid& id);
// The canonical form in either letter case; nothing else.
std::optional<QUuid> parseUuid(const QString& text);

} // namespace LibraryJson
