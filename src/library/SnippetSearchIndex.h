// What the search reads of one snapshot, laid out for scanning: for every
// snippet its trimmed description, its list's title and its display text,
// folded for the fuzzy matcher, in one contiguous buffer, and its fence-free
// card text case-folded for the substring test, in another: one byte a unit
// where the whole folded text is Latin-1, as most are, else two. A small bit
// set per snippet rules out most texts a needle can't be in. Built once per
// snapshot; immutable afterwards, so any number of threads may read it at once.
#pragma once

#include "library/FlatSnippet.h"

#include <QByteArray>
#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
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

    // One folded text: where it lies in the buffer and the unit groups
    // (code % 64) the matcher uses to turn texts away early.
    struct Span {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
        std::uint64_t groups = 0;
    };

    // Texts of snippets whose content is still the very text an entry of
    // `earlier` was made from are copied from it instead of derived again.
    explicit SnippetSearchIndex(const QList<FlatSnippet>& snippets,
                                const SnippetSearchIndex* earlier = nullptr);

    qsizetype size() const { return qsizetype(entries_.size()); }

    // Folded the way a case-insensitive BitapMatcher folds.
    QStringView description(qsizetype i) const { return view(entries_[i].description); }
    std::uint64_t descriptionGroups(qsizetype i) const { return entries_[i].description.groups; }
    QStringView display(qsizetype i) const { return view(entries_[i].display); }
    std::uint64_t displayGroups(qsizetype i) const { return entries_[i].display.groups; }
    // Neighbouring snippets of one list share their title: the same number here.
    qsizetype titleNumber(qsizetype i) const { return entries_[i].title; }
    QStringView title(qsizetype i) const { return view(titles_[entries_[i].title]); }
    std::uint64_t titleGroups(qsizetype i) const { return titles_[entries_[i].title].groups; }
    // Whether the snippet's card text, case-folded (QString::toCaseFolded),
    // contains the needle, made of a case-folded text.
    bool cardTextContains(qsizetype i, const Needle& needle) const;
    // False when none of the snippet's description, display text and card
    // text can contain `needle`; true when one may.
    bool mayContain(qsizetype i, const Needle& needle) const;

private:
    struct Entry {
        // The content the texts were made from (shares its buffer).
        QString source;
        Span description;
        Span display;
        Span cardText;
        std::uint32_t title = 0;
        // The card text is in cardLatin1_, else in cardUnits_.
        bool cardIsLatin1 = false;
        // The units of the three texts, and a bit set of their runs: a
        // power of two of bits, at least two per unit, from `runsStart` in
        // runs_.
        std::uint64_t units = 0;
        std::uint32_t runsStart = 0;
        std::uint32_t runWords = 0;
    };

    QStringView view(const Span& span) const
    {
        return QStringView(units_.data() + span.start, qsizetype(span.length));
    }
    QStringView cardView(const Span& span) const
    {
        return QStringView(cardUnits_.data() + span.start, qsizetype(span.length));
    }
    QLatin1StringView cardLatin1View(const Span& span) const
    {
        return QLatin1StringView(cardLatin1_.data() + span.start, qsizetype(span.length));
    }
    Span appendFolded(QStringView text);
    static Span appendUnits(QStringView units, std::vector<char16_t>& buffer);
    // Keeps `folded` as the entry's card text, narrow when it fits.
    void setCardText(Entry& entry, QStringView folded);
    Span appendLatin1(QLatin1StringView units);
    void addRuns(Entry& entry);
    void addEntry(const FlatSnippet& flat, const SnippetSearchIndex* earlier,
                  const QHash<const QChar*, qsizetype>& earlierBySource);

    // The short texts (descriptions, titles, display texts), which every
    // search reads, apart from the card texts, which few do.
    std::vector<char16_t> units_;
    std::vector<char> cardLatin1_;
    std::vector<char16_t> cardUnits_;
    std::vector<Entry> entries_;
    std::vector<Span> titles_;
    std::vector<std::uint64_t> runs_;
};
