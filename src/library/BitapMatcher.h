// Approximate string matching for the snippet search: a Bitap (shift-or with
// errors) matcher that scores how well a short pattern occurs in a text,
// counting edit errors and how far the match lies from an expected location.
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class BitapMatcher {
public:
    struct Options {
        // Where in the text a match is expected to start (a UTF-16 index).
        qsizetype location = 0;
        // How many characters away from `location` a match may lie before its
        // distance alone costs a whole point of score. 0: only `location` itself
        // is free; any other place costs 1.
        int distance = 100;
        // Matches scoring above this (0 perfect .. 1) are not reported.
        double threshold = 0.6;
        // Longer patterns are matched in pieces of at most this length; never
        // more than the 64 bits of the state word.
        int maxPatternLength = 32;
        bool caseSensitive = false;
    };

    // A prepared query: one or more pieces, each short enough for one state word.
    // Each piece's masks are those of the piece read backwards, for the
    // right-to-left scan.
    class Pattern {
    public:
        qsizetype length() const { return length_; }

    private:
        friend class BitapMatcher;
        struct Chunk {
            qsizetype offset = 0; // where the piece starts in the whole pattern
            int length = 0;
            std::array<std::uint64_t, 256> latinMasks{};
            std::vector<std::pair<char16_t, std::uint64_t>> otherMasks;
            // Characters grouped by code % 64: which groups occur, and how often.
            std::uint64_t groupMask = 0;
            // As wide as a window's counts, so that both are compared side by side.
            std::array<std::uint16_t, 64> groupCounts{};

            std::uint64_t maskFor(char16_t c) const
            {
                return c < latinMasks.size() ? latinMasks[c] : otherMaskFor(c);
            }
            std::uint64_t otherMaskFor(char16_t c) const;
        };
        std::vector<Chunk> chunks_;
        qsizetype length_ = 0;
    };

    BitapMatcher() : BitapMatcher(Options{}) {}
    explicit BitapMatcher(Options options);

    const Options& options() const { return options_; }

    // Nothing for an empty query.
    std::optional<Pattern> makePattern(const QString& query) const;

    // The best score over every alignment of the pattern in `text`, or nothing
    // when no alignment scores within the threshold. A pattern cut into pieces
    // scores the length-weighted mean of its pieces, each expected at its own
    // offset from `location`, and matches only when every piece does.
    std::optional<double> match(const Pattern& pattern, QStringView text) const;

    // A text that is matched again and again can be folded once: `text` with
    // the case rule of a matcher (case-sensitive or not), and the groups
    // (code % 64) of its units.
    static QString foldedText(QStringView text, bool caseSensitive);
    static void appendFolded(QStringView text, bool caseSensitive, std::vector<char16_t>& out);
    static std::uint64_t unitGroups(QStringView folded);
    // As match(), for a text folded by foldedText() with this matcher's case
    // rule, whose unitGroups() are `groups`. A `threshold` below the
    // matcher's own reports only better matches, and looks at less text.
    std::optional<double> matchFolded(const Pattern& pattern, QStringView folded,
                                      std::uint64_t groups) const;
    std::optional<double> matchFolded(const Pattern& pattern, QStringView folded,
                                      std::uint64_t groups, double threshold) const;
    // matchFolded() with `threshold` for `count` texts at once: scores[k] for
    // folded[k], whose unitGroups() are groups[k]. Eight texts share one pass
    // where the processor has AVX2 and the pattern is one piece of at most
    // 32 units; the scores are the same either way.
    void matchFoldedBatch(const Pattern& pattern, const QStringView* folded,
                          const std::uint64_t* groups, qsizetype count, double threshold,
                          std::optional<double>* scores) const;

    // For a pattern of one piece, the most edit errors a match may have and
    // still score within `threshold`; nothing for a pattern of several.
    std::optional<int> maxErrors(const Pattern& pattern, double threshold) const;

private:
    // Where a piece can match within a threshold: its errors and the places
    // its start may lie, and the text it must read to know.
    struct Window {
        int length = 0; // of the piece
        int distance = 0;
        int maxErrors = 0;
        qsizetype location = 0;
        qsizetype radius = 0;
        // Set by fit() for a text: the starts that can score, and where the
        // text read ends.
        qsizetype first = 0;
        qsizetype last = -1;
        qsizetype end = 0;
        // A place's cost is its score times `scale` (the piece's length times
        // the distance), a whole number, so that equal scores compare equal
        // however they arose. Costs up to `limit` are within the threshold.
        std::int64_t scale = 1;
        std::int64_t limit = 0;
        void fit(qsizetype textLength);
        std::int64_t errorsCost(int errors) const;
        std::int64_t awayCost(qsizetype start) const;
        double score(std::int64_t cost) const { return double(cost) / double(scale); }
    };
    Window window(const Pattern::Chunk& chunk, double threshold) const;
    static bool mayMatch(const Pattern::Chunk& chunk, std::uint64_t groups, int maxErrors);
    template <class UnitAt>
    static bool windowMayMatch(const Pattern::Chunk& chunk, const Window& w, UnitAt unitAt);
    // How many of the piece's units a window holding `held` units of each
    // group (code % 64) lacks.
    static int missingUnits(const Pattern::Chunk& chunk, const std::array<std::uint16_t, 64>& held);
    bool batchable(const Pattern& pattern) const;
    template <bool Folded>
    std::optional<double> matchPieces(const Pattern& pattern, QStringView text,
                                      std::uint64_t groups, double threshold) const;
    template <bool Folded>
    std::optional<double> matchChunk(const Pattern::Chunk& chunk, QStringView text,
                                     std::uint64_t groups, double threshold) const;
    // Called once for every character matched, so the common case stays inline.
    static char16_t fold(char16_t c, bool caseSensitive)
    {
        if (caseSensitive)
            return c;
        if (c < 0x80)
            return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        return foldOutsideAscii(c);
    }
    char16_t fold(char16_t c) const { return fold(c, options_.caseSensitive); }
    static char16_t foldOutsideAscii(char16_t c);

    Options options_;
};
