// Archive detection, version checks and the envelope's JSON form. The
// envelope is read with QJsonDocument; the library inside it with the
// library file's own reader.
#include "library/LibraryArchive.h"

#include "library/ImportNormalization.h"
#include "library/JsonWriter.h"
#include "library/LibraryJson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

// A JSON number with a whole value (2 and 2.0 alike), saturated to qint64.
std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // A number with a fraction, such as 2.5, has no whole value and gives nothing, just like a
    // text or a missing key.
    if (std::trunc(d) != d)
        return std::nullopt;
    // Casting a double outside qint64's range is undefined, so large values are cut off before the
    // cast. The limit lies a little under 2^63 (about 9.223e18), and a version such as 1e300
    // becomes the largest qint64.
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

// The whole envelope must decode, though only its data is used; `bytes` are
// the archive's, read again for the library in its "data".
Result<AppData, ImportError> decodeEnvelope(const QJsonObject& object, const QByteArray& bytes)
{
    const auto missing = [](const char* key) {
        return failure(ImportError::corrupt(
            QStringLiteral("Missing value for key \"%1\"").arg(QLatin1String(key))));
    };
    const auto wrongType = [](const char* key, const char* type) {
        return failure(ImportError::corrupt(
            QStringLiteral("Expected %1 at %2").arg(QLatin1String(type), QLatin1String(key))));
    };
    // An explicit null counts as missing, so it is reported that way and not as a wrong type.
    const auto isAbsent = [&](const char* key) {
        const QJsonValue v = object.value(QLatin1String(key));
        return v.isNull() || v.isUndefined();
    };
    // Every key is looked for before any type is checked, so the failure names the first missing
    // key in this order even when an earlier one also has the wrong type.
    for (const char* key : {"format", "schemaVersion", "appVersion", "exportedAt", "data"}) {
        if (isAbsent(key))
            return missing(key);
    }
    if (!object.value(QLatin1String("format")).isString())
        return wrongType("format", "a string");
    if (!wholeNumber(object.value(QLatin1String("schemaVersion"))))
        return wrongType("schemaVersion", "an integer");
    if (!object.value(QLatin1String("appVersion")).isString())
        return wrongType("appVersion", "a string");
    // The date only has to be readable; its value is dropped.
    if (!decodeFlexibleDate(object.value(QLatin1String("exportedAt"))))
        return failure(
            ImportError::corrupt(QString::fromLatin1(LibraryDate::unrecognizedDateEncoding) +
                                 QStringLiteral(" at exportedAt")));
    // The reader gets the raw bytes and the key to descend into, not the QJsonObject already
    // parsed.
    auto data = LibraryJson::decodeAppData(bytes, "data");
    if (!data)
        return failure(ImportError::corrupt(data.error + QStringLiteral(" in data")));
    return std::move(*data.value);
}

} // namespace

QByteArray ArchiveEncoder::encode(const ArchiveEnvelope& envelope) const
{
    using LibraryJson::DateEncoding;
    // The order of the inserts does not matter, since the archive layout sorts the keys.
    JsonNode o = JsonNode::object();
    o.insert(QStringLiteral("format"), envelope.format);
    o.insert(QStringLiteral("schemaVersion"), envelope.schemaVersion);
    o.insert(QStringLiteral("appVersion"), envelope.appVersion);
    o.insert(QStringLiteral("exportedAt"),
             LibraryJson::encodeDate(envelope.exportedAt, DateEncoding::iso8601));
    o.insert(QStringLiteral("data"), LibraryJson::encode(envelope.data, DateEncoding::iso8601));
    return JsonWriter::write(o, JsonWriter::archive());
}

ArchiveEncoder makeArchiveEncoder()
{
    return ArchiveEncoder();
}

QByteArray encodeLibraryArchive(const AppData& library, const QString& appVersion,
                                const QDateTime& exportedAt)
{
    ArchiveEnvelope envelope{currentArchiveFormat, currentArchiveSchemaVersion, appVersion,
                             exportedAt, library};
    // Set on the envelope's own copy, so the caller's library keeps its number.
    envelope.data.schemaVersion = AppData::currentSchemaVersion;
    return makeArchiveEncoder().encode(envelope);
}

Result<AppData, ImportError> decodeLibraryArchive(const QByteArray& bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return failure(ImportError::invalidJSON());
    const QJsonObject object = document.object();

    bool isEnvelope = false;
    const QJsonValue format = object.value(QLatin1String("format"));
    // Only a text under "format" makes this an envelope. With any other value there, the document
    // can still pass as a bare library if it has "folders" or "loosePrompts".
    if (format.isString()) {
        const QString f = format.toString();
        if (f != currentArchiveFormat && !acceptedEarlierArchiveFormats.contains(f))
            return failure(ImportError::unrecognized());
        isEnvelope = true;
    } else if (!object.contains(QLatin1String("folders")) &&
               !object.contains(QLatin1String("loosePrompts"))) {
        return failure(ImportError::unrecognized());
    }

    // A version that is missing or not whole counts as 1 here. An envelope with such a version
    // still fails in decodeEnvelope, which insists on a whole number; for a bare library the
    // decision is left to its own reader.
    const qint64 version = wholeNumber(object.value(QLatin1String("schemaVersion"))).value_or(1);
    // This comes before the contents are decoded, so a file from a newer version is reported as
    // newer and not as corrupt for a layout this reader does not know.
    if (version >= 2)
        return failure(ImportError::newerVersion(version, currentArchiveSchemaVersion));
    // Only 0 and negative versions get this far. An envelope without an object in "data" is told
    // so first, ahead of the message about migration.
    if (version != 1) {
        if (isEnvelope && !object.value(QLatin1String("data")).isObject())
            return failure(ImportError::corrupt(QStringLiteral("Missing data payload")));
        return failure(ImportError::corrupt(QStringLiteral("No migration path from version ") +
                                            QString::number(version)));
    }

    Result<AppData, ImportError> decoded;
    if (isEnvelope) {
        decoded = decodeEnvelope(object, bytes);
    } else {
        auto library = LibraryJson::decodeAppData(bytes);
        if (library)
            decoded = std::move(*library.value);
        else
            decoded = failure(ImportError::corrupt(library.error));
    }
    // Both forms meet here, so an envelope's library and a bare one are normalised by the same
    // step.
    return decoded.map(normalizeImportedLibrary);
}

std::optional<QByteArray> migrateLibraryJSON(const QByteArray&, qint64)
{
    return std::nullopt;
}
