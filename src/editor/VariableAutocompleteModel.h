// The state of the "{{" completion list: its rows and level, the highlighted
// row, the navigation keys, the sections the rows are shown in and the
// panel's sizing rule. No widgets, so it can be driven without a screen.
#pragma once

#include "template/VariableAutocomplete.h"

#include <QList>
#include <QString>

#include <functional>

class VariableAutocompleteModel {
public:
    QList<AutocompleteSuggestion> suggestions;
    AutocompleteLevel level = AutocompleteLevel::rootVariables();
    int selectedIndex = 0;
    std::function<void(const AutocompleteSuggestion&)> onSelectSuggestion;
    std::function<void()> onDismiss;

    // New rows; the highlight starts again at the first.
    void update(const QList<AutocompleteSuggestion>& rows, const AutocompleteLevel& rowsLevel);
    // Chooses the highlighted row, when there is one and a handler.
    void selectCurrent();
    // Return, Enter and Tab choose, Escape dismisses, the arrows move the
    // highlight round the list (in the rows' own order). True when the key
    // was taken; modifiers are not looked at.
    bool handleKey(int key);

    // The rows as shown: system rows, input types, the "Custom" section, then
    // the create row under a divider. Each holds indexes into `suggestions`.
    struct Section {
        QString heading; // "Custom", or empty
        bool dividerAbove = false;
        QList<int> rows;
    };
    QList<Section> sections() const;

    static constexpr int panelWidth = 440;
    static constexpr int footerHeight = 48;
    static constexpr int maximumPanelHeight = 560;
    // The height the list asks for.
    static int listHeight(const QList<AutocompleteSuggestion>& rows);
    // The panel's height: the list, a divider and the footer, at most 560.
    static int panelHeight(const QList<AutocompleteSuggestion>& rows);
    // The list's visible height inside a panel of panelHeight; rows beyond it scroll.
    static int visibleListHeight(const QList<AutocompleteSuggestion>& rows);
};
