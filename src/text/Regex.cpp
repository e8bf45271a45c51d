/*
 * Wraps ICU's regular expression calls: the constructor compiles the pattern once, and the search
 * and replace methods clone the result, attach the caller's text and read offsets back as
 * TextRange values. ICU keeps the text, region and search position inside the expression object,
 * so the clone is what lets const methods search. A pattern that fails to compile leaves compiled_
 * null; searches then find nothing and replace returns its input.
 */
#include "text/Regex.h"

#include <unicode/uregex.h>

#include <algorithm>

struct Regex::Compiled {
    URegularExpression* pattern = nullptr;
    ~Compiled()
    {
        if (pattern)
            uregex_close(pattern);
    }
};

namespace {

// Owns one clone for the length of a call. A failed clone leaves re null, which callers check
// before use; copying is deleted because two owners would close the same handle twice.
struct Matcher {
    URegularExpression* re = nullptr;
    explicit Matcher(URegularExpression* source)
    {
        UErrorCode status = U_ZERO_ERROR;
        re = uregex_clone(source, &status);
        if (U_FAILURE(status))
            re = nullptr;
    }
    ~Matcher()
    {
        if (re)
            uregex_close(re);
    }
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;
};

const UChar* utf16(const QString& text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}

// An invalid range means the whole text; others are cut to fit. With 10 units, {7, 8} becomes {7,
// 3} and {12, 2} becomes {10, 0}: bounding the end below by start keeps the length from going
// negative.
TextRange clampRange(const QString& text, TextRange range)
{
    if (!range.isValid())
        return {0, text.size()};
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, text.size());
    const qsizetype end = std::clamp<qsizetype>(range.end(), start, text.size());
    return {start, end - start};
}

Regex::Match currentMatch(URegularExpression* re)
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t count = uregex_groupCount(re, &status);
    Regex::Match match;
    match.groups.reserve(size_t(count) + 1);
    for (int32_t g = 0; g <= count; ++g) {
        // Reset for each group, since ICU calls do nothing once status holds a failure. A group
        // that took no part starts at -1 and still gets an entry, keeping indexes aligned: (a)|(b)
        // on "b" gives {0, 1}, {-1, 0}, {0, 1}.
        status = U_ZERO_ERROR;
        const int32_t start = uregex_start(re, g, &status);
        const int32_t end = uregex_end(re, g, &status);
        if (U_FAILURE(status) || start < 0)
            match.groups.push_back({});
        else
            match.groups.push_back({start, end - start});
    }
    return match;
}

} // namespace

QString Regex::Match::captured(const QString& text, size_t group) const
{
    const TextRange r = range(group);
    return r.isValid() ? text.mid(r.location, r.length) : QString();
}

Regex::Regex(const QString& pattern, int options) : pattern_(pattern)
{
    uint32_t flags = 0;
    if (options & CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & DotMatchesLineSeparators)
        flags |= UREGEX_DOTALL;
    if (options & AnchorsMatchLines)
        flags |= UREGEX_MULTILINE;
    if (options & AllowCommentsAndWhitespace)
        flags |= UREGEX_COMMENTS;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    URegularExpression* re =
        uregex_open(utf16(pattern), int32_t(pattern.size()), flags, &parseError, &status);
    if (U_SUCCESS(status)) {
        compiled_ = std::make_unique<Compiled>();
        compiled_->pattern = re;
    }
}

// Defined here, where Compiled is complete, because unique_ptr needs the full type to delete it.
Regex::~Regex() = default;

bool Regex::isValid() const
{
    return compiled_ != nullptr;
}

std::vector<Regex::Match> Regex::matches(const QString& text, TextRange range) const
{
    std::vector<Match> out;
    if (!compiled_)
        return out;
    Matcher m(compiled_->pattern);
    if (!m.re)
        return out;
    const TextRange region = clampRange(text, range);
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(m.re, utf16(text), int32_t(text.size()), &status);
    // Must follow uregex_setText, which resets the region. By ICU's default, ^ and $ also match at
    // the region's edges.
    uregex_setRegion(m.re, int32_t(region.location), int32_t(region.end()), &status);
    if (U_FAILURE(status))
        return out;
    while (true) {
        status = U_ZERO_ERROR;
        // ICU steps past an empty match by itself, so the loop ends: a* on "b" gives {0, 0} and
        // {1, 0}.
        if (!uregex_findNext(m.re, &status) || U_FAILURE(status))
            break;
        out.push_back(currentMatch(m.re));
    }
    return out;
}

std::optional<Regex::Match> Regex::firstMatch(const QString& text, TextRange range) const
{
    if (!compiled_)
        return std::nullopt;
    Matcher m(compiled_->pattern);
    if (!m.re)
        return std::nullopt;
    const TextRange region = clampRange(text, range);
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(m.re, utf16(text), int32_t(text.size()), &status);
    uregex_setRegion(m.re, int32_t(region.location), int32_t(region.end()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    if (!uregex_findNext(m.re, &status) || U_FAILURE(status))
        return std::nullopt;
    return currentMatch(m.re);
}

QString Regex::replace(const QString& text, const QString& replacement) const
{
    if (!compiled_)
        return text;
    Matcher m(compiled_->pattern);
    if (!m.re)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(m.re, utf16(text), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return text;
    // First call measures, second fills.
    const int32_t needed = uregex_replaceAll(m.re, utf16(replacement), int32_t(replacement.size()),
                                             nullptr, 0, &status);
    // Overflow is the expected result of measuring with no buffer; other failures return the text
    // unchanged.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return text;
    QString out(needed, Qt::Uninitialized);
    // Clears the overflow left by measuring, which would make the next calls return at once.
    status = U_ZERO_ERROR;
    uregex_reset(m.re, 0, &status);
    uregex_replaceAll(m.re, utf16(replacement), int32_t(replacement.size()),
                      reinterpret_cast<UChar*>(out.data()), needed, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return text;
    return out;
}
