// The drag payload of a snippet card as compact JSON.
#include "sidebar/SnippetDragPayload.h"

#include "library/JsonWriter.h"
#include "library/LibraryJson.h"

#include <QJsonDocument>
#include <QJsonObject>

// Turns the two ids into a flat JSON object of UUID strings and back; reading gives a payload only
// when both ids parse, never a half-filled one.
QByteArray SnippetDragPayload::toJson() const
{
    JsonNode o = JsonNode::object();
    o.insert(QStringLiteral("sourcePromptID"), LibraryJson::uuidString(sourcePromptID));
    o.insert(QStringLiteral("snippetID"), LibraryJson::uuidString(snippetID));
    return JsonWriter::write(o, JsonWriter::compact());
}

std::optional<SnippetDragPayload> SnippetDragPayload::fromJson(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Malformed bytes give a null document, which is no object either, so this test covers parse
    // errors as well as a top-level array.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    const QJsonValue source = o.value(QStringLiteral("sourcePromptID"));
    const QJsonValue snippet = o.value(QStringLiteral("snippetID"));
    // A missing key yields an undefined value, which also fails isString().
    if (!source.isString() || !snippet.isString())
        return std::nullopt;
    const auto sourceID = LibraryJson::parseUuid(source.toString());
    const auto snippetID = LibraryJson::parseUuid(snippet.toString());
    if (!sourceID || !snippetID)
        return std::nullopt;
    return SnippetDragPayload{*sourceID, *snippetID};
}
