// Turning multi-line text into one line the way titles, search, imported
// descriptions and one-line fields need it: every line break (LF, VT, FF,
// CR, CR LF, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR) ends a piece, empty
// pieces are dropped and the rest are joined with one space.
#pragma once

#include <QString>

namespace LineJoin {

bool isLineBreak(QChar c);
bool hasLineBreak(QStringView text);

// The pieces joined, with nothing trimmed: each run of line breaks between
// two pieces becomes one space, and runs at either end go. What a one-line
// field holds of `text`. A `position` in `text` is moved to the same place
// in the result.
QString oneLine(const QString& text, qsizetype* position = nullptr);

// `oneLine` with the result's ends trimmed of whitespace: spaces inside and
// around pieces stay.
QString joinedLines(const QString& text);

} // namespace LineJoin
