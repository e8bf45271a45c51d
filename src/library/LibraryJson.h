// The JSON form of the library's value types, as the library file and the
// archives hold it. Reading is strict outside snippets (a bad required member
// fails the whole library) and lenient inside one (a bad optional member falls
// back to its default); members that hold nothing are left out when written.
#pragma once

#include "library/AppData.h"
#include "library/JsonWriter.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace LibraryJson {

// The library file stores dates as seconds since 2001-01-01 UTC; archives as
// ISO 8601 texts. Readers accept both.
enum class DateEncoding { secondsSinceReferenceDate, iso8601 };

// Something the lenient rules left out while reading: a whole snippet that
// failed to decode, one member of a snippet, or the earlier value of a member
// that an object names twice (the later one is kept).
struct Dropped {
    enum class What {
        snippet,
        customVariables,
        description,
        launchTarget,
        appRun,
        needsReview,
        repeatedMember
    };
    What what = What::snippet;
    // The title of the list that held it; none for a snippet in the Bin's
    // own entries and for anything outside lists.
    std::optional<QString> listTitle;
    // The name of a repeated member.
    QString member = {};

    bool operator==(const Dropped&) const = default;
};

// A library read from JSON text, or the description of why it could not be.
struct DecodedLibrary {
    std::optional<AppData> value;
    QString error;
    // The top-level "schemaVersion" when the text is JSON with an object at
    // the top whose member converts to an integer, whether or not the rest
    // decodes.
    std::optional<qint64> schemaVersion;
    // What the lenient rules left out, in document order.
    std::vector<Dropped> dropped;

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

// Room after the end of the bytes that lets decodeAppData read them in place
// (capacity beyond size); with less, it reads a copy.
inline constexpr qsizetype readAhead = 64;

// Bytes must hold one JSON object, the library; or, with `member`, an object
// whose member of that name is the library (the later one, if named twice).
// A UTF-8 byte order mark at the start is passed over.
DecodedLibrary decodeAppData(const QByteArray& bytes, const char* member = nullptr);

// Canonical 36-character hyphenated upper-case form.
QString uuidString(const QUuid& id);
// The canonical form in either letter case; nothing else.
std::optional<QUuid> parseUuid(const QString& text);
// The same read from a file's bytes, without making a QString of them.
std::optional<QUuid> parseUuid(QLatin1StringView text);

} // namespace LibraryJson
