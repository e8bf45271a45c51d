/*
 * Holds the completion list's rows and one highlighted index, and works out from the rows how they
 * are grouped and how tall the panel is. update() replaces the rows, and handleKey() moves the
 * index or runs a handler. sections() hands out indexes, so highlight and clicks refer to the same
 * row.
 */
#include "editor/VariableAutocompleteModel.h"

#include <algorithm>

void VariableAutocompleteModel::update(const QList<AutocompleteSuggestion>& rows,
                                       const AutocompleteLevel& rowsLevel)
{
    suggestions = rows;
    level = rowsLevel;
    selectedIndex = 0;
}

void VariableAutocompleteModel::selectCurrent()
{
    // An empty list still has selectedIndex 0, so the upper bound stops it here.
    if (selectedIndex >= 0 && selectedIndex < suggestions.size() && onSelectSuggestion)
        onSelectSuggestion(suggestions[selectedIndex]);
}

bool VariableAutocompleteModel::handleKey(int key)
{
    const int count = int(suggestions.size());
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        selectCurrent();
        return true;
    case Qt::Key_Escape:
        if (onDismiss)
            onDismiss();
        return true;
    case Qt::Key_Down:
        // With 3 rows, 2 wraps to (2 + 1) % 3 = 0. The guard avoids a remainder by zero; the key
        // is taken either way.
        if (count > 0)
            selectedIndex = (selectedIndex + 1) % count;
        return true;
    case Qt::Key_Up:
        // Adding count keeps the remainder from going negative: from 0 of 3 rows, (0 - 1 + 3) % 3
        // = 2.
        if (count > 0)
            selectedIndex = (selectedIndex - 1 + count) % count;
        return true;
    default:
        return false;
    }
}

QList<VariableAutocompleteModel::Section> VariableAutocompleteModel::sections() const
{
    auto rowsOf = [this](SuggestionKind kind) {
        QList<int> rows;
        for (int i = 0; i < suggestions.size(); ++i) {
            if (suggestions[i].kind == kind)
                rows.append(i);
        }
        return rows;
    };
    QList<Section> result;
    const Section candidates[] = {
        {{}, false, rowsOf(SuggestionKind::system)},
        {{}, false, rowsOf(SuggestionKind::inputType)},
        {QStringLiteral("Custom"), false, rowsOf(SuggestionKind::custom)},
        {{}, true, rowsOf(SuggestionKind::createNew)},
    };
    for (const Section& section : candidates) {
        if (!section.rows.isEmpty())
            result.append(section);
    }
    return result;
}

namespace {
int extraHeight(const QList<AutocompleteSuggestion>& rows)
{
    auto has = [&](SuggestionKind kind) {
        return std::any_of(rows.begin(), rows.end(),
                           [kind](const AutocompleteSuggestion& s) { return s.kind == kind; });
    };
    return 8 + (has(SuggestionKind::custom) ? 26 : 0) + (has(SuggestionKind::createNew) ? 12 : 0);
}
} // namespace

int VariableAutocompleteModel::listHeight(const QList<AutocompleteSuggestion>& rows)
{
    const int n = int(rows.size());
    const int extra = extraHeight(rows);
    // Beyond 14 rows the cap decides, since 15 rows already ask for at least 52 * 15 + 8 = 788.
    return n <= 14 ? 54 * n + extra : std::min(52 * n + extra, 420);
}

int VariableAutocompleteModel::panelHeight(const QList<AutocompleteSuggestion>& rows)
{
    return std::min(listHeight(rows) + 1 + footerHeight, maximumPanelHeight);
}

int VariableAutocompleteModel::visibleListHeight(const QList<AutocompleteSuggestion>& rows)
{
    // Takes the capped height apart again: ten system rows ask for 548, the panel stops at 560,
    // and 511 is left for the list.
    return panelHeight(rows) - 1 - footerHeight;
}
