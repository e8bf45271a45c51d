// The lines that hold a series of ranges visited in text order, found by
// cursors that only move forward: visiting every token of a text reads it
// about once, where looking each line up afresh reads a long line once per
// token on it.
#pragma once

#include "template/Regex.h"

#include <QStringView>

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
