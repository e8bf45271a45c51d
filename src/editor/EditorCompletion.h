// The "{{" completion list of the snippet editor: when it opens (after "{{"
// is typed or inserted), what it suggests for the fragment typed since, the
// suggestion it inserts, where it sits (under the caret, following the
// window) and when it goes (caret out of the token, token closed, a new
// line, focus gone). The editor hands it the text view, its custom variables
// and a way to make an edit.
#pragma once

#include "editor/EditorTextCommands.h"
#include "editor/FocusAwareTextView.h"
#include "editor/VariableAutocompletePanel.h"
#include "library/CustomVariable.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class EditorCompletion : public QObject {
    Q_OBJECT
public:
    struct Host {
        QWidget* editor = nullptr;
        FocusAwareTextView* textView = nullptr;
        // The text view's text, as the editor keeps it.
        std::function<QString()> text;
        std::function<QList<CustomVariable>()> customVariables;
        // Makes the edit as one undo step of the editor's own.
        std::function<void(const TextEdit& edit)> applyEdit;
        // A custom variable picked from the list.
        std::function<void(const QString& name)> variableCreated;
    };

    explicit EditorCompletion(Host host, QObject* parent = nullptr);
    ~EditorCompletion() override;

    // The open list, or null.
    VariableAutocompletePanel* panel() const { return panel_; }

    // Opens the list for the "{{" at `location`; `typedByOpening` when the
    // editor typed those braces to open it, so that Escape takes them out
    // again.
    void show(qsizetype location, bool typedByOpening = false);
    // The text or the caret moved: the list follows, opens or goes.
    void update();
    // Under the caret again.
    void place();
    void dismiss();
    // A key pressed in the text view: true when the open list took it.
    bool handleKey(QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void insert(const AutocompleteSuggestion& suggestion);
    // Escape: the list goes, and so do the braces opening it typed.
    void cancel();

    Host host_;
    QPointer<VariableAutocompletePanel> panel_;
    std::optional<qsizetype> openLocation_;
    bool typedByOpening_ = false;
    QPointer<QWidget> observedWindow_;
};
