/*
 * Answers line and substring lookups from remembered positions, scanning further only when a
 * request falls outside the span already searched.
 */
#include "text/TextCursors.h"

#include "text/TextUtil.h"

TextRange LineCursor::linesOf(TextRange range)
{
    for (; scannedTo_ < range.location; ++scannedTo_) {
        if (text::isLineTerminator(text_[scannedTo_]))
            lineStart_ = scannedTo_ + 1;
    }
    // The first terminator at or after the range's end is remembered while
    // later ranges end before it.
    if (range.end() < terminatorFrom_ || range.end() > terminator_) {
        terminatorFrom_ = range.end();
        terminator_ = terminatorFrom_;
        while (terminator_ < text_.size() && !text::isLineTerminator(text_[terminator_]))
            ++terminator_;
    }
    // For "ab\r\ncd", range {0, 2} stops at index 2 and takes both units of CR LF, giving {0, 4};
    // {4, 2} then gives {4, 2}.
    qsizetype end = terminator_;
    if (end < text_.size()) {
        const bool crlf = text_[end] == u'\r' && end + 1 < text_.size() && text_[end + 1] == u'\n';
        end += crlf ? 2 : 1;
    }
    return {lineStart_, end - lineStart_};
}

qsizetype NextIndex::operator()(qsizetype from)
{
    if (from < from_ || from > found_) {
        from_ = from;
        found_ = text_.indexOf(needle_, from);
        // Storing the size lets later offsets reuse a failed search.
        if (found_ < 0)
            found_ = text_.size();
    }
    return found_;
}
