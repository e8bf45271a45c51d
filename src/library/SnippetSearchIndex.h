// What the search reads of one snapshot, laid out for scanning: for every
// snippet its trimmed description, its list's title and its display text,
// folded for the fuzzy matcher, in one contiguous buffer, and its fence-free
// card text case-folded for the substring test, in another: one byte a unit
// where the whole folded text is Latin-1, else two. Most card texts are their
// snippet's content as written, held in Latin-1, and are not copied at all:
// the index keeps the content's bytes and folds them as it reads. A small bit
// set per snippet rules out most texts a needle can't be in. Immutable once
// built, so any number of threads may read it at once.
//
// The snippets are laid out in parts of a fixed number, each immutable and
// shared: an index made after an edit takes over every part that holds none
// of the lists the edit changed, or (when lists came, went or moved) whose
// snippets are still the very texts it was made from, so an edit costs the
// parts it touched, and the parts of a fresh index are built on all cores. The
// helpers doing that, and the searches' scans, belong to the index and pass
// on to the indexes made from it.
#pragma once

#include "library/FlatSnippetList.h"
#include "library/LibraryChange.h"
#include "library/SearchHelpers.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class SnippetSearchIndex {
public:
    // What a text must hold to contain a needle: the units it is made of and
    // its runs of two units (a needle of two) or three (a longer one), each
    // run as a hash. The empty needle needs nothing. Also the needle itself,
    // in Latin-1 too when it fits, for the card texts kept that way.
    struct Needle {
        std::uint64_t units = 0;
        std::vector<std::uint32_t> runs;
        QString text;
        std::optional<QByteArray> latin1;

        static Needle of(const QString& text);
    };

    // What a text must hold to match a fuzzy pattern of one piece with few
    // errors: the pattern's units by group (code % 64) with how often each
    // occurs, and the hash of each of its runs of three units, one per
    // place. Made from the pattern folded as the matcher folds.
    struct Sketch {
        int length = 0;
        std::vector<std::pair<std::uint32_t, int>> groups;
        std::vector<std::uint32_t> triples;

        static Sketch of(QStringView folded);
    };

    // Snippets a part holds (the last one may hold fewer).
    static constexpr qsizetype partSize = 256;
    static constexpr size_t wordsPerSet = size_t(partSize) / 64;

    // Some of the snippets of one part, a bit each.
    struct Set {
        qsizetype first = 0; // the part's first snippet
        std::array<std::uint64_t, wordsPerSet> words{};

        bool has(qsizetype i) const
        {
            const qsizetype k = i - first;
            return (words[size_t(k) / 64] >> (k % 64)) & 1;
        }
    };

    // Parts of `earlier` whose snippets are unchanged are shared, and the
    // texts of other snippets whose content is still the very text an entry
    // of `earlier` was made from are copied from it instead of derived again.
    // `change` says what differs from the snippets `earlier` was made from:
    // after edits inside lists, the parts that hold those lists are made
    // again and no other. Without `helpers`, those of `earlier` are used,
    // else new ones.
    explicit SnippetSearchIndex(const FlatSnippetList& snippets,
                                const SnippetSearchIndex* earlier = nullptr,
                                std::shared_ptr<SearchHelpers> helpers = nullptr,
                                const LibraryChange& change = LibraryChange::replacedWhole());
    ~SnippetSearchIndex();

    qsizetype size() const { return size_; }
    SearchHelpers& helpers() const { return *helpers_; }

    // Folded the way a case-insensitive BitapMatcher folds.
    QStringView description(qsizetype i) const;
    QStringView display(qsizetype i) const;
    // Neighbouring snippets of one list share their title: the same number here.
    qsizetype titleNumber(qsizetype i) const;
    QStringView title(qsizetype i) const;
    std::uint64_t titleGroups(qsizetype i) const;
    // Whether the snippet's card text, case-folded (QString::toCaseFolded),
    // contains the needle, made of a case-folded text.
    bool cardTextContains(qsizetype i, const Needle& needle) const;
    // Which texts of a snippet: its description, display text and card
    // text, or one of the first two.
    enum class Texts { all, description, display };
    // The descriptions or display texts (`which`) of `count` snippets, the
    // k-th being `snippets[k]`, with their unit groups
    // (BitapMatcher::unitGroups): what a scan reads in a row.
    void texts(Texts which, const qsizetype* snippets, qsizetype count, QStringView* texts,
               std::uint64_t* groups) const;
    // The snippets of the part that holds snippet `i` whose `texts` may
    // contain `needle`: those left out can't.
    Set mayContain(qsizetype i, const Needle& needle, Texts texts = Texts::all) const;

    // The snippets of the part that holds snippet `i` whose description or
    // display text (`texts`) may match the pattern of `sketch` with at most
    // `maxErrors` errors: each error removes at most one of the pattern's
    // units, and at most three of its runs of three.
    Set mayMatch(qsizetype i, const Sketch& sketch, int maxErrors, Texts texts) const;

    // How many parts this index shares with `other`.
    qsizetype sharedParts(const SnippetSearchIndex& other) const;

    class Part;
    class Lender;

private:
    const Part& part(qsizetype i) const { return *parts_[size_t(i / partSize)]; }

    qsizetype size_ = 0;
    std::vector<std::shared_ptr<const Part>> parts_;
    std::shared_ptr<SearchHelpers> helpers_;
};
