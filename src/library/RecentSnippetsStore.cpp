#include "library/RecentSnippetsStore.h"

#include "platform/Preferences.h"

#include <algorithm>
#include <optional>

namespace {

// Only the hyphenated 36-character form counts; QUuid alone would also take
// braces and report a parse failure as the nil identifier.
std::optional<QUuid> parseIdentifier(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

} // namespace

RecentSnippetsStore::RecentSnippetsStore(Preferences& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences)
{
    for (const QString& text : preferences_.stringList(defaultsKey)) {
        if (const auto id = parseIdentifier(text))
            recentIDs_.append(*id);
    }
}

void RecentSnippetsStore::record(const QUuid& id)
{
    recentIDs_.removeAll(id);
    recentIDs_.prepend(id);
    if (recentIDs_.size() > capacity)
        recentIDs_.resize(capacity);

    QStringList stored;
    stored.reserve(recentIDs_.size());
    for (const QUuid& recent : recentIDs_)
        stored.append(recent.toString(QUuid::WithoutBraces).toUpper());
    preferences_.setValue(defaultsKey, stored);
    emit recentIDsChanged();
}

QList<FlatSnippet> RecentSnippetsStore::recentSnippets(const FlatSnippetList& snippets,
                                                       qsizetype limit) const
{
    QList<FlatSnippet> out;
    // At most twenty identifiers: a walk over the snippets for each is cheaper
    // than building an index of the whole library on every call.
    for (const QUuid& id : recentIDs_) {
        if (out.size() >= limit)
            break;
        const auto found = std::find_if(snippets.begin(), snippets.end(),
                                        [&id](const FlatSnippet& flat) { return flat.id == id; });
        if (found != snippets.end())
            out.append(*found);
    }
    return out;
}
