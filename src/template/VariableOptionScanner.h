// Finds the form controls of a snippet's text: the "{{ }}" tokens outside
// static lines, the choice controls built from neighbouring option tokens with
// the labels that title them, and the blocks and panels of the fill form.
// Position in the text is the only grouping rule. Pure functions of the text.
#pragma once

#include "template/VariableInputType.h"
#include "template/VariableToken.h"
#include "text/Regex.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The answers of a form's choice controls: group index (position in
// VariableOptionScanner::groups) to the chosen option positions within the
// group. An empty map means nothing is chosen.
using ChoiceAnswers = QMap<int, QSet<int>>;

// One option of a choice control.
struct VariableOption {
    TextRange range;   // the option's token in the text
    QString label;     // the token's name, shown in the form
    QString pasteText; // the token's "<< >>" text when it has one, else its name

    bool operator==(const VariableOption&) const = default;
};

// One choice control: neighbouring option tokens of one choice type.
struct VariableOptionGroup {
    VariableInputType type = VariableInputType::radio;
    std::optional<QString> label;   // the label token touching the first option
    std::optional<QString> heading; // the label token stacked above that label
    QList<VariableOption> options;  // at least one, in text order
    int startLine = 0;
    int endLine = 0;

    bool operator==(const VariableOptionGroup&) const = default;
};

// One block of the fill form.
struct FillSheetBlock {
    enum class Kind { textFields, options, heading };

    Kind kind = Kind::textFields;
    QStringList keys;          // textFields: variable keys asked through text fields
    int index = -1;            // options: the group's position in VariableOptionScanner::groups
    VariableOptionGroup group; // options
    QString title;             // heading: a free-standing title row

    static FillSheetBlock textFields(const QStringList& keys);
    static FillSheetBlock options(int index, const VariableOptionGroup& group);
    static FillSheetBlock heading(const QString& title);

    bool operator==(const FillSheetBlock&) const = default;
};

namespace VariableOptionScanner {

// One scanned token.
struct Found {
    TextRange range; // the whole token, braces included
    VariableToken token;
    int lineNumber = 0; // the line of its first character
    bool isAloneOnItsLine = false;
};

// A form block with the place that orders it and splits panels.
struct PositionedBlock {
    qsizetype start = 0;
    int startLine = 0;
    int endLine = 0;
    FillSheetBlock block;
};

struct Grouping {
    QList<VariableOptionGroup> groups;
    QSet<qsizetype> usedLabelStarts; // start offsets of the labels used as a label or heading
};

// The tokens outside static lines, in text order.
QList<Found> scan(const QString& text);
// True when the text has a choice control, so the fill form must open.
bool hasChoices(const QString& text);
Grouping groups(const QList<Found>& founds, const QString& text);
// The label token that touches `found` from before, if any.
std::optional<Found> precedingLabel(const Found& found, const QList<Found>& founds,
                                    const QString& text);
bool hasBlankLineBetween(int fromLine, int toLine, const QStringList& lines);
QList<PositionedBlock> positionedBlocks(const QString& text);
// The form's panels in text order; each is a non-empty list drawn as one framed box.
QList<QList<FillSheetBlock>> fillSheetBlocks(const QString& text);

// Radio, select, checkbox and toggle: the types whose tokens are options.
bool isChoiceType(std::optional<VariableInputType> type);

// The text lines as the scan counts them: "\r\n" read as "\n", split at "\n".
QStringList scanLines(const QString& text);

} // namespace VariableOptionScanner

// True when `string` holds a character outside the whitespace-and-newline set.
bool containsNonWhitespace(QStringView string);
