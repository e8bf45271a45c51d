#include "library/SnippetSearch.h"

#include "library/RecentSnippetsStore.h"
#include "template/TextUtil.h"

#include <algorithm>

namespace {

constexpr double descriptionWeight = 1.4;
constexpr double substringScore = 0.5;
// Only the start of the one-line text is matched fuzzily; the substring
// fallback sees all of it.
constexpr qsizetype displayTextLength = 80;

} // namespace

const BitapMatcher& snippetMatcher()
{
    static const BitapMatcher matcher([] {
        BitapMatcher::Options options;
        options.location = 0;
        options.distance = 100;
        options.threshold = 0.4;
        options.maxPatternLength = 32;
        options.caseSensitive = false;
        return options;
    }());
    return matcher;
}

std::vector<std::pair<qsizetype, double>> scoreSnippets(const QList<FlatSnippet>& snippets,
                                                        const QString& query)
{
    const BitapMatcher& matcher = snippetMatcher();
    const std::optional<BitapMatcher::Pattern> pattern = matcher.makePattern(query);
    const QString foldedQuery = query.toCaseFolded();

    std::vector<std::pair<qsizetype, double>> kept;
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        const FlatSnippet& flat = snippets[i];
        double best = 0;
        bool matched = false;
        auto consider = [&](QStringView text, double weight) {
            if (const auto score = matcher.match(*pattern, text)) {
                matched = true;
                best = std::max(best, (1 - *score) * weight);
            }
        };
        if (pattern) {
            consider(text::trimmedView(flat.snippet.description), descriptionWeight);
            consider(flat.promptTitle, 1);
            consider(flat.collapsedPrefix(displayTextLength), 1);
        }
        if (best < substringScore && flat.foldedFenceFreeCardText().contains(foldedQuery)) {
            best = substringScore;
            matched = true;
        }
        if (matched)
            kept.emplace_back(i, best);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return kept;
}

QList<FlatSnippet> rankSnippets(const QList<FlatSnippet>& snippets, const QString& query,
                                qsizetype limit)
{
    const auto scored = scoreSnippets(snippets, query);
    QList<FlatSnippet> out;
    const qsizetype count = std::min<qsizetype>(std::max<qsizetype>(limit, 0), scored.size());
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        out.append(snippets[scored[i].first]);
    return out;
}

QList<FlatSnippet> searchSnippets(const QList<FlatSnippet>& snippets, const QString& query,
                                  qsizetype limit, const RecentSnippetsStore& recents)
{
    const QString trimmed = text::trimmed(query);
    if (trimmed.isEmpty())
        return recents.recentSnippets(snippets, limit);
    return rankSnippets(snippets, trimmed, limit);
}

QList<FlatSnippet> searchSnippets(const QList<FlatSnippet>& snippets, const QString& query,
                                  qsizetype limit)
{
    return searchSnippets(snippets, query, limit, RecentSnippetsStore::shared());
}
