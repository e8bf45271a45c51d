// System variables: "{{clipboard}}", "{{time}}", "{{date}}", "{{datetime}}",
// "{{id}}" and "{{number}}", with an optional "(argument)" and "| modifier"
// pieces, filled in when a snippet is copied.
#pragma once

#include "text/Regex.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <utility>

// One expanded system variable, for the card's after-copy animation.
struct SystemVariableAnimationToken {
    // The body as written between the braces, trimmed, e.g. "date(iso)".
    QString inner;
    // The value, with braces swapped for full-width ones so it never looks like a token.
    QString expandedDisplay;

    bool operator==(const SystemVariableAnimationToken&) const = default;
};

// A text after expansion and the system variables expanded in it, in text order.
struct ExpandedText {
    QString text;
    QList<SystemVariableAnimationToken> tokens;
};

namespace SystemVariableExpander {

// Replaces every system-variable token of the text. Reads the shared clipboard
// and clock, and advances the snippet's running number when the text uses it.
ExpandedText expand(const QString& text, const QUuid& snippetID);
// The range (braces included) and trimmed body of every token that expand()
// would replace, in text order. Reads and writes nothing.
QList<std::pair<TextRange, QString>> systemTokenRanges(const QString& text);
// The preferences key of a snippet's running number.
QString snippetNumberKey(const QUuid& snippetID);

} // namespace SystemVariableExpander
