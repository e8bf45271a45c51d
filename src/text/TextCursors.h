// Searches over a text asked again and again from growing offsets, answered
// by cursors that only move forward: visiting every token of a text reads it
// about once, where searching afresh each time reads a long stretch once per
// token in it.
#pragma once

#include "text/Regex.h"

#include <QStringView>

// The lines that hold a series of ranges visited in text order.
class LineCursor {
public:
    explicit LineCursor(QStringView text) : text_(text) {}

    // What text::lineRange gives for `range` (every line terminator counts, a
    // CR LF pair as one, the last terminator included), for a range that
    // neither starts nor ends with a terminator. Ranges come in text order.
    TextRange linesOf(TextRange range);

private:
    QStringView text_;
    qsizetype scannedTo_ = 0;
    qsizetype lineStart_ = 0;
    qsizetype terminatorFrom_ = 0;
    qsizetype terminator_ = -1;
};

// The first index at or after an offset where `needle` starts (the text's
// size when there is none); an answer is reused while later offsets don't
// pass it.
class NextIndex {
public:
    NextIndex(QStringView text, QStringView needle) : text_(text), needle_(needle) {}
    qsizetype operator()(qsizetype from);

private:
    QStringView text_;
    QStringView needle_;
    qsizetype from_ = 0;
    qsizetype found_ = -1;
};
