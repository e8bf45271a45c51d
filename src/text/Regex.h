// Regular expressions over QString's UTF-16 buffer, run by ICU so that \s,
// \w, \b, case folding and offsets behave as the template patterns expect.
// Offsets are QString indexes. A Regex is immutable and safe to share across
// threads: every call matches with its own clone of the compiled pattern.
#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

// A span of a QString; location -1 stands for "no range" (a group that did not
// take part in the match).
struct TextRange {
    qsizetype location = -1;
    qsizetype length = 0;

    bool isValid() const { return location >= 0; }
    qsizetype end() const { return location + length; }
    bool contains(qsizetype index) const { return index >= location && index < end(); }
    bool operator==(const TextRange&) const = default;
};

class Regex {
public:
    enum Option {
        NoOptions = 0,
        CaseInsensitive = 1,
        DotMatchesLineSeparators = 2,
        AnchorsMatchLines = 4,
        AllowCommentsAndWhitespace = 8,
    };

    struct Match {
        std::vector<TextRange> groups; // groups[0] is the whole match

        TextRange range(size_t group = 0) const
        {
            return group < groups.size() ? groups[group] : TextRange{};
        }
        // The group's text, or a null QString when the group did not match.
        QString captured(const QString& text, size_t group = 0) const;
    };

    explicit Regex(const QString& pattern, int options = NoOptions);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    bool isValid() const;
    const QString& pattern() const { return pattern_; }

    // Every non-overlapping match inside `range` (the whole text by default).
    std::vector<Match> matches(const QString& text, TextRange range = {}) const;
    std::optional<Match> firstMatch(const QString& text, TextRange range = {}) const;
    bool matchesAny(const QString& text) const { return firstMatch(text).has_value(); }
    // Replaces every match with `replacement`, where $0..$9 name groups and a
    // backslash makes the next character literal.
    QString replace(const QString& text, const QString& replacement) const;

private:
    struct Compiled;
    QString pattern_;
    std::unique_ptr<Compiled> compiled_;
};
