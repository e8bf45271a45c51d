// The text side of the main window's snippet edits: a description block
// taken out of the content, and a description folded into one line. The
// tree side (finding, taking, inserting, moving) is LibraryTree's.
#pragma once

#include <QString>

namespace LibraryEdits {

// The content with its description block taken out: the block's text, joined
// into one line, replaces `description` when not empty.
struct ContentAndDescription {
    QString content;
    QString description;
};
ContentAndDescription takeOutDescription(const QString& content, const QString& description);

// A description as one line: line breaks end pieces, empty pieces are
// dropped, the rest are joined with one space and the ends trimmed.
QString normalizedDescription(const QString& description);

} // namespace LibraryEdits
