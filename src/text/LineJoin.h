// Turning multi-line text into one line the way titles, search and imported
// descriptions need it: every line break (LF, VT, FF, CR, CR LF, NEL, LINE
// SEPARATOR, PARAGRAPH SEPARATOR) ends a piece, empty pieces are dropped, the
// rest are joined with one space and the ends are trimmed.
#pragma once

#include <QString>

namespace LineJoin {

bool isLineBreak(QChar c);

// Spaces inside and around pieces stay; only the joined result's ends are
// trimmed of whitespace and line breaks.
QString joinedLines(const QString& text);

} // namespace LineJoin
