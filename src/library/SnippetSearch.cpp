#include "library/SnippetSearch.h"

#include "library/RecentSnippetsStore.h"
#include "library/UnitSearch.h"
#include "text/TextUtil.h"

#include <algorithm>

namespace {

constexpr double descriptionWeight = 1.4;
constexpr double substringScore = 0.5;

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
    const FlatSnippet::TextFilter queryFilter = FlatSnippet::TextFilter::of(foldedQuery);

    std::vector<std::pair<qsizetype, double>> kept;
    // Snippets of one list follow each other and share its title's buffer, so
    // a title is matched once per list rather than once per snippet.
    QString lastTitle;
    std::optional<double> lastTitleScore;
    auto titleScore = [&](const QString& title) {
        if (title.constData() != lastTitle.constData() || title.size() != lastTitle.size()) {
            lastTitle = title;
            lastTitleScore = matcher.match(*pattern, title);
        }
        return lastTitleScore;
    };
    for (qsizetype i = 0; i < snippets.size(); ++i) {
        const FlatSnippet& flat = snippets[i];
        const FlatSnippet::SearchText& searchText = flat.searchText();
        double best = 0;
        bool matched = false;
        auto consider = [&](const std::optional<double>& score, double weight) {
            if (score) {
                matched = true;
                best = std::max(best, (1 - *score) * weight);
            }
        };
        if (pattern) {
            const QStringView description = text::trimmedView(flat.snippet.description);
            if (!description.isEmpty())
                consider(matcher.match(*pattern, description), descriptionWeight);
            consider(titleScore(flat.promptTitle), 1);
            consider(
                matcher.matchFolded(*pattern, searchText.foldedDisplay, searchText.displayGroups),
                1);
        }
        // Both sides are case-folded, which is what a case-insensitive
        // comparison does character by character.
        if (best < substringScore && searchText.cardFilter.mayContain(queryFilter) &&
            UnitSearch::contains(searchText.foldedCardText, foldedQuery)) {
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
