// Finding snippets for a typed query: the recent snippets for an empty query,
// otherwise a fuzzy match over each snippet's description, list title and the
// start of its one-line text, with a plain substring test as fallback. A
// query longer than the matcher's 32 characters finds the snippets that hold
// its words instead (in their description, list title or card text), those
// with the most of them first, then by the mean of the words' scores, each
// scored as an exact match where it first occurs. Reads only the
// immutable snapshot, so it may run on any thread; the scan of a large
// library is split over the cores.
#pragma once

#include "library/BitapMatcher.h"
#include "library/FlatSnippet.h"
#include "library/LibrarySnapshot.h"

#include <QList>
#include <QString>

#include <vector>

class RecentSnippetsStore;

// The one matcher of the search: expected at the start, distance 100,
// threshold 0.4, pieces of at most 32 characters, case-insensitive.
const BitapMatcher& snippetMatcher();

// At most `limit` snippets, best first; equal scores keep the order of the
// snapshot. A blank query gives the recent snippets of `recents`, so only
// the recents' thread may pass one.
QList<FlatSnippet> searchSnippets(const LibrarySnapshot& snapshot, const QString& query,
                                  qsizetype limit, const RecentSnippetsStore& recents);

// For a non-empty, trimmed query; any thread.
QList<FlatSnippet> rankSnippets(const LibrarySnapshot& snapshot, const QString& query,
                                qsizetype limit);

struct SnippetHit {
    qsizetype index = 0; // into the snapshot's snippets
    // For a query of words: how many of them the snippet holds; 0 otherwise.
    int words = 0;
    // A description scores up to 1.4, a list title or the text up to 1, a
    // substring-only hit 0.5; for a query of words, the mean over its words.
    double score = 0;
};

// How many snippets one worker scans at a time; a snapshot holding more is
// scanned by several cores at once.
inline constexpr qsizetype defaultSearchChunk = 512;

// The best `limit` matches of a non-empty, trimmed query, best first with
// ties in snapshot order: the same whatever `chunk` is.
std::vector<SnippetHit> scoreSnippets(const LibrarySnapshot& snapshot, const QString& query,
                                      qsizetype limit, qsizetype chunk = defaultSearchChunk);
