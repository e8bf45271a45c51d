// Finding snippets for a typed query: the recent snippets for an empty query,
// otherwise a fuzzy match over each snippet's description, list title and the
// start of its one-line text, with a plain substring test as fallback.
#pragma once

#include "library/BitapMatcher.h"
#include "library/FlatSnippet.h"

#include <QList>
#include <QString>

#include <utility>
#include <vector>

class RecentSnippetsStore;

// The one matcher of the search: expected at the start, distance 100,
// threshold 0.4, pieces of at most 32 characters, case-insensitive.
const BitapMatcher& snippetMatcher();

// At most `limit` snippets, best first; equal scores keep the order of `snippets`.
QList<FlatSnippet> searchSnippets(const QList<FlatSnippet>& snippets, const QString& query,
                                  qsizetype limit);
// The same with the recent list taken from `recents` rather than the shared store.
QList<FlatSnippet> searchSnippets(const QList<FlatSnippet>& snippets, const QString& query,
                                  qsizetype limit, const RecentSnippetsStore& recents);

// For a non-empty, trimmed query.
QList<FlatSnippet> rankSnippets(const QList<FlatSnippet>& snippets, const QString& query,
                                qsizetype limit);

// Every snippet that matches `query`, as (index into `snippets`, score), best
// first with ties in the order of `snippets`. A description scores up to 1.4,
// a list title or the text up to 1, a substring-only hit 0.5.
std::vector<std::pair<qsizetype, double>> scoreSnippets(const QList<FlatSnippet>& snippets,
                                                        const QString& query);
