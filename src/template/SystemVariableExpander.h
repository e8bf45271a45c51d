// System variables: "{{clipboard}}", "{{time}}", "{{date}}", "{{datetime}}",
// "{{id}}" and "{{number}}", with an optional "(argument)" and "| modifier"
// pieces, filled in when a snippet is copied.
#pragma once

#include "text/Regex.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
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

// What system variables are filled in from, gathered by the caller at copy
// time: the clipboard's flavours (the caller falls back to the plain text for
// a missing one), the time, and the snippet's running number, whose storage
// is the caller's.
struct ExpansionContext {
    QDateTime now;
    QString clipboardPlain;
    QString clipboardHTML;
    QString clipboardRTFPlain;
    // Advances the running number and gives the new one. Called once for a
    // text that uses "{{number}}", never for one that doesn't.
    std::function<qint64()> nextNumber;
};

namespace SystemVariableExpander {

// Replaces every system-variable token of the text with its value from `context`.
ExpandedText expand(const QString& text, const ExpansionContext& context);
// The range (braces included) and trimmed body of every token that expand()
// would replace, in text order. Reads and writes nothing.
QList<std::pair<TextRange, QString>> systemTokenRanges(const QString& text);

} // namespace SystemVariableExpander
