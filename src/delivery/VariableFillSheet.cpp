/*
 * Works out what a fill form shows, as plain data without widgets or stored state. usedVariables
 * picks the variables the text names, buildSections groups them with the choice controls into
 * sections, and panelRows flattens one section into the rows to draw. firstFocus runs panelRows
 * again and names a control by its position there, so a view must lay out its rows with the same
 * items and header. The remaining functions settle sizes, button texts and the answers handed on.
 */
#include "delivery/VariableFillSheet.h"

#include "library/Snippet.h"
#include "template/StaticBlock.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace VariableFillSheet {

// Sets only the members that belong to its kind, as do the two makers below; readers must look at
// kind before anything else.
FillSection::Item FillSection::Item::text(const QList<CustomVariable>& variables)
{
    Item item;
    item.kind = Kind::text;
    item.variables = variables;
    return item;
}

// index is the group's number in the whole text, not in its section, and rows carry it on so that
// a control can find its answers.
FillSection::Item FillSection::Item::options(int index, const VariableOptionGroup& group)
{
    Item item;
    item.kind = Kind::options;
    item.index = index;
    item.group = group;
    return item;
}

FillSection::Item FillSection::Item::headingRow(const QString& heading)
{
    Item item;
    item.kind = Kind::heading;
    item.heading = heading;
    return item;
}

// Keeps the order of the snippet's variable list, not that of the text. A key is marked only once
// a variable matches, so when two share a key and the text names just the second one's label, the
// second can still be taken.
QList<CustomVariable> usedVariables(const Snippet& snippet)
{
    const StaticBlock::VariableTokenNames named(snippet.content.toString());
    QList<CustomVariable> used;
    QSet<QString> keys;
    for (const CustomVariable& variable : snippet.customVariables) {
        if (keys.contains(variable.key))
            continue;
        if (named.contains(variable.label, variable.key)) {
            used.append(variable);
            keys.insert(variable.key);
        }
    }
    return used;
}

QList<FillSection> buildSections(const QList<CustomVariable>& used, const QString& text)
{
    QHash<QString, CustomVariable> byKey;
    for (const CustomVariable& variable : used)
        byKey.insert(variable.key, variable);
    // Shared by all sections: a key is asked where it first appears, and later fields for it are
    // left out.
    QSet<QString> asked;
    QList<FillSection> sections;

    for (const QList<FillSheetBlock>& panel : VariableOptionScanner::fillSheetBlocks(text)) {
        QList<FillSection::Item> items;
        std::optional<QString> pendingHeading;
        for (const FillSheetBlock& block : panel) {
            switch (block.kind) {
            case FillSheetBlock::Kind::textFields: {
                QList<CustomVariable> variables;
                for (const QString& key : block.keys) {
                    if (!byKey.contains(key) || asked.contains(key))
                        continue;
                    asked.insert(key);
                    variables.append(byKey.value(key));
                }
                if (!variables.isEmpty())
                    items.append(FillSection::Item::text(variables));
                break;
            }
            case FillSheetBlock::Kind::options:
                items.append(FillSection::Item::options(block.index, block.group));
                break;
            case FillSheetBlock::Kind::heading:
                // Only the first heading ahead of any item waits to become the section's header.
                // With headings "A" and "B" before a field, "A" is the header and "B" a row above
                // the field.
                if (items.isEmpty() && !pendingHeading)
                    pendingHeading = block.title;
                else
                    items.append(FillSection::Item::headingRow(block.title));
                break;
            }
        }
        // A panel with nothing but one heading, or whose fields were all asked earlier, gives no
        // section.
        if (items.isEmpty())
            continue;
        std::optional<QString> header = pendingHeading;
        // Next choice for the header: the first heading of an option group. It is searched through
        // all items before any label is considered, so a later group's heading wins over an
        // earlier group's label.
        for (const auto& item : items) {
            if (header)
                break;
            if (item.kind == FillSection::Item::Kind::options && item.group.heading)
                header = item.group.heading;
        }
        // Last choice: the first group label, except that of a select, which panelRows does not
        // turn into a heading row either.
        for (const auto& item : items) {
            if (header)
                break;
            if (item.kind == FillSection::Item::Kind::options && item.group.label &&
                item.group.type != VariableInputType::select)
                header = item.group.label;
        }
        sections.append({items, header});
    }

    // Variables the text names but no block asked for go into a last section without a header, so
    // none in use is left without a field.
    QList<CustomVariable> unasked;
    for (const CustomVariable& variable : used) {
        if (!asked.contains(variable.key))
            unasked.append(variable);
    }
    if (!unasked.isEmpty())
        sections.append({{FillSection::Item::text(unasked)}, std::nullopt});
    return sections;
}

// header must be the one buildSections gave with these items; another value changes which heading
// rows appear and so shifts the row numbers firstFocus returns.
QList<PanelRow> panelRows(const QList<FillSection::Item>& items,
                          const std::optional<QString>& header)
{
    QList<PanelRow> rows;
    for (const FillSection::Item& item : items) {
        switch (item.kind) {
        case FillSection::Item::Kind::text:
            for (const CustomVariable& variable : item.variables) {
                PanelRow row;
                row.kind = PanelRow::Kind::field;
                row.variable = variable;
                rows.append(row);
            }
            break;
        case FillSection::Item::Kind::heading: {
            PanelRow row;
            row.kind = PanelRow::Kind::heading;
            row.heading = item.heading;
            rows.append(row);
            break;
        }
        case FillSection::Item::Kind::options: {
            const VariableOptionGroup& group = item.group;
            // A label that already stands as the header is not repeated. The texts are compared,
            // so a second group with the same label in that section gets no heading row either.
            if (group.label && group.type != VariableInputType::select && group.label != header) {
                PanelRow row;
                row.kind = PanelRow::Kind::heading;
                row.heading = *group.label;
                rows.append(row);
            }
            auto choiceRow = [&](PanelRow::Kind kind, std::optional<int> option) {
                PanelRow row;
                row.kind = kind;
                row.group = group;
                row.index = item.index;
                row.option = option;
                rows.append(row);
            };
            const int count = static_cast<int>(group.options.size());
            switch (group.type) {
            case VariableInputType::radio:
                // The leading row without an option is the choice of none. Three options thus give
                // four radio rows, but three checkbox or toggle rows, since those are simply left
                // unset.
                choiceRow(PanelRow::Kind::radio, std::nullopt);
                for (int k = 0; k < count; ++k)
                    choiceRow(PanelRow::Kind::radio, k);
                break;
            case VariableInputType::select:
                // One row for the whole control, so option stays empty here and the options are
                // read from group.
                choiceRow(PanelRow::Kind::select, std::nullopt);
                break;
            case VariableInputType::checkbox:
                for (int k = 0; k < count; ++k)
                    choiceRow(PanelRow::Kind::checkbox, k);
                break;
            case VariableInputType::toggle:
                for (int k = 0; k < count; ++k)
                    choiceRow(PanelRow::Kind::toggle, k);
                break;
            // These types add no choice rows, though a label may already have added its heading
            // row above.
            case VariableInputType::text:
            case VariableInputType::textarea:
            case VariableInputType::label:
                break;
            }
            break;
        }
        }
    }
    return rows;
}

// Heading rows take no focus but do count in the row number: a radio group under its own heading
// row in the first section gives control(0, 1), and control(0, 0) when its label is the header. A
// field is named by key instead, which does not depend on its position.
std::optional<FocusTarget> firstFocus(const QList<FillSection>& sections)
{
    for (int s = 0; s < sections.size(); ++s) {
        const QList<PanelRow> rows = panelRows(sections.at(s).items, sections.at(s).header);
        for (int r = 0; r < rows.size(); ++r) {
            const PanelRow& row = rows.at(r);
            if (row.kind == PanelRow::Kind::heading)
                continue;
            if (row.kind == PanelRow::Kind::field)
                return FocusTarget::field(row.variable.key);
            return FocusTarget::control(s, r);
        }
    }
    return std::nullopt;
}

bool hasMultiLineField(const QList<CustomVariable>& used)
{
    return std::any_of(used.begin(), used.end(), [](const CustomVariable& variable) {
        return variable.inputType == VariableInputType::textarea;
    });
}

int formWidth(bool multiLine)
{
    return multiLine ? 560 : 420;
}

QString primaryButtonTitle(const Snippet& snippet)
{
    return snippet.launchTarget ? QStringLiteral("Launch") : QStringLiteral("Copy");
}

QString shortcutHint(const Snippet& snippet)
{
    return snippet.launchTarget ? QStringLiteral("Ctrl+\u21a9 to launch")
                                : QStringLiteral("Ctrl+\u21a9 to copy");
}

// As high as the panels, up to a cap of 70 percent of the screen but never under 280. A screen of
// 864 caps at 604, one of 300 at 280 rather than 210; without a screen the cap is 630. Empty
// panels still get a height of 1.
int scrollAreaHeight(int panelsHeight, std::optional<int> availableScreenHeight)
{
    const int cap = availableScreenHeight
                        ? std::max(280, static_cast<int>(std::floor(0.7 * *availableScreenHeight)))
                        : 630;
    return std::min(cap, std::max(panelsHeight, 1));
}

// Passes on only the variables the text names, the same choice the form is built from, together
// with the function that applies case modifiers.
QList<VariableRevertController::FilledVar> copyAnswers(const Snippet& snippet,
                                                       const QHash<QString, QString>& values)
{
    return VariableRevertController::buildFilledVars(
        snippet.content.toString(), usedVariables(snippet), values, StaticBlock::applyCaseModifier);
}

} // namespace VariableFillSheet
