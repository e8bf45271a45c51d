// The floating "{{" completion list under the editor's caret: a frameless
// window that never takes focus (keys reach it through the editor), showing
// the model's sections, the highlighted row and a footer. With more rows than
// fit, the list scrolls and keeps the highlighted row in view.
#pragma once

#include "editor/VariableAutocompleteModel.h"

#include <QFrame>

#include <functional>
#include <vector>

class QKeyEvent;
class QScrollArea;
class QVBoxLayout;

class VariableAutocompletePanel : public QFrame {
    Q_OBJECT

public:
    explicit VariableAutocompletePanel(QWidget* parent = nullptr);

    std::function<void(const AutocompleteSuggestion&)> onSelect;
    std::function<void()> onDismiss;

    // New rows: the highlight goes back to the first, the panel takes the
    // sizing rule's height at its current position. Does not show or move it.
    void updateSuggestions(const QList<AutocompleteSuggestion>& suggestions,
                           const AutocompleteLevel& level);
    // The navigation keys; true when the key was taken.
    bool handleKeyDown(QKeyEvent* event);
    // A click on the row at `index` of the suggestions.
    void tapRow(int index);

    const VariableAutocompleteModel& model() const { return model_; }
    // The row widget showing suggestion `index`.
    QWidget* rowWidget(int index) const;
    // Whether the row of suggestion `index` is wholly inside the visible list.
    bool isRowVisible(int index) const;

private:
    void refreshContent();
    void refreshSelection();

    VariableAutocompleteModel model_;
    QScrollArea* listArea_ = nullptr;
    QWidget* listContent_ = nullptr;
    std::vector<QWidget*> rows_; // by suggestion index
};
