// Fenced ":::" blocks of snippet text and the segments built from them: what
// is copied, what a card shows, the description, and the custom-variable
// tokens of the live text. Pure functions of the text.
#pragma once

#include "template/SystemVariableExpander.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

namespace StaticBlock {

class PlainTextCache;

struct Segment {
    // One or more lines joined by "\n".
    QString text;
    // Text of a ":::static" block, used verbatim.
    bool isStatic = false;

    bool operator==(const Segment&) const = default;
};

struct DescriptionExtraction {
    std::optional<QString> description;
    QString body;
    bool found = false;
};

// forCard true gives what cards and previews show, false what is copied.
QList<Segment> segments(const QString& text, bool forCard);
QString cardText(const QString& text);
// The first description block's text and the text without any description block.
DescriptionExtraction extractDescription(const QString& text);
// Lines of static, note and description blocks, fence lines included.
std::set<int> staticLineIndexes(const QString& text);

// Bodies of every "{{ }}" token in the live text of the copy variant, in
// order, duplicates and system variables included.
QStringList tokenBodies(const QString& text);
// Whether the live text of the copy variant holds a token for a variable,
// by its label (any case) or its key, asked for many variables: the text is
// read once, and each question is then a lookup (a name that could sit oddly
// in a token is still searched for in the text).
class VariableTokenNames {
public:
    explicit VariableTokenNames(const QString& templateText);
    bool contains(const QString& label, const QString& key) const;

private:
    bool named(const QString& name) const;

    QStringList loweredLiveTexts_;
    QSet<QString> names_;
};
// "upper"/"uppercase", "lower"/"lowercase", "capitalize"/"title"; anything else
// leaves the value unchanged.
QString applyCaseModifier(const QString& modifier, const QString& value);
// Replaces each token whose key has a value; other tokens stay as written.
QString substituteCustomValues(const QString& text, const QHash<QString, QString>& values);

// The text to paste: copy segments with the typed values substituted, code
// fences removed (through the memo `plainTexts`) and system variables
// expanded in the live text, static text as written. Without `values`
// nothing is substituted.
ExpandedText resolvedCopyText(const QString& text, const ExpansionContext& context,
                              const std::optional<QHash<QString, QString>>& values,
                              PlainTextCache& plainTexts);

} // namespace StaticBlock
