/*
 * Keeps a suggestion list tied to one "{{" in the text, whose position is the state the methods
 * share. update() is the hub: with a list open it refills, moves or closes it, and with none open
 * it looks for an open "{{" before the caret. Choosing a suggestion runs insert(), which edits
 * through the host and then closes the list or goes on to the next level. Cancelling runs
 * cancel(), which may also take the braces out. All closing goes through dismiss(), which resets
 * the position, so callers that still need it copy it first.
 */
#include "editor/EditorCompletion.h"

#include "template/VariableAutocomplete.h"

#include <QKeyEvent>

EditorCompletion::EditorCompletion(Host host, QObject* parent)
    : QObject(parent), host_(std::move(host))
{
}

// Both pointers are QPointers: the window or the panel, a child of the editor widget, may already
// be gone, and then they read as null.
EditorCompletion::~EditorCompletion()
{
    if (observedWindow_)
        observedWindow_->removeEventFilter(this);
    delete panel_;
}

bool EditorCompletion::handleKey(QKeyEvent* event)
{
    return panel_ && panel_->handleKeyDown(event);
}

// An existing panel is reused and only refilled, for an empty fragment. The flag is overwritten
// too, so a reopening from update() counts as braces the user typed.
void EditorCompletion::show(qsizetype location, bool typedByOpening)
{
    openLocation_ = location;
    typedByOpening_ = typedByOpening;
    const AutocompleteResult result =
        variableAutocompleteSuggestions(QString(), host_.customVariables());
    if (!panel_) {
        panel_ = new VariableAutocompletePanel(host_.editor);
        panel_->onSelect = [this](const AutocompleteSuggestion& suggestion) { insert(suggestion); };
        panel_->onDismiss = [this] { cancel(); };
    }
    panel_->updateSuggestions(result.suggestions, result.level);
    place();
    panel_->show();
    // The filter sits on the top-level window, which differs after the editor is moved to another
    // one, so the old window is let go first.
    if (QWidget* window = host_.editor->window(); window != observedWindow_) {
        if (observedWindow_)
            observedWindow_->removeEventFilter(this);
        observedWindow_ = window;
        window->installEventFilter(this);
    }
}

void EditorCompletion::update()
{
    const QString text = host_.text();
    const qsizetype caret = host_.textView->textCursor().position();
    if (panel_) {
        // The caret has to stay behind both braces: with "{{" at 5, caret 7 keeps the list and
        // caret 6 closes it.
        if (!openLocation_ || caret < *openLocation_ + 2) {
            dismiss();
            return;
        }
        const qsizetype open = *openLocation_;
        const qsizetype close = text.indexOf(QStringLiteral("}}"), open);
        // In "{{ab}}" starting at 0 the closing braces are at 4, so the list goes once the caret
        // reaches 6.
        if (close >= 0 && caret >= close + 2) {
            dismiss();
            return;
        }
        const QString fragment = text.mid(open + 2, caret - open - 2);
        if (EditorTextCommands::containsNewline(fragment)) {
            dismiss();
            return;
        }
        const AutocompleteResult result =
            variableAutocompleteSuggestions(fragment, host_.customVariables());
        if (result.suggestions.isEmpty() ||
            result.level.kind() == AutocompleteLevel::Kind::complete) {
            dismiss();
            return;
        }
        panel_->updateSuggestions(result.suggestions, result.level);
        place();
        return;
    }
    const auto open = EditorTextCommands::openVariableLocation(text, caret);
    if (!open)
        return;
    if (caret == *open + 2) {
        show(*open);
        return;
    }
    const QString fragment = text.mid(*open + 2, caret - *open - 2);
    if (EditorTextCommands::containsNewline(fragment))
        return;
    // show() fills the list for an empty fragment, so it is narrowed afterwards to what already
    // stands behind the braces.
    show(*open);
    const AutocompleteResult result =
        variableAutocompleteSuggestions(fragment, host_.customVariables());
    if (!result.suggestions.isEmpty() && result.level.kind() != AutocompleteLevel::Kind::complete)
        panel_->updateSuggestions(result.suggestions, result.level);
}

void EditorCompletion::insert(const AutocompleteSuggestion& suggestion)
{
    if (!openLocation_)
        return;
    const QString text = host_.text();
    const qsizetype open = *openLocation_;
    const qsizetype caret = host_.textView->textCursor().position();
    if (caret < open + 2)
        return;
    const QString fragment = text.mid(open + 2, caret - open - 2);
    // The level is worked out again from the text as it is now, so the edit fits the fragment it
    // replaces.
    const AutocompleteLevel level =
        variableAutocompleteSuggestions(fragment, host_.customVariables()).level;
    const auto edit = EditorTextCommands::suggestionInsertion(text, open, caret, suggestion, level);
    if (!edit) {
        dismiss();
        return;
    }
    // A chosen suggestion makes the token the user's: Escape leaves it.
    typedByOpening_ = false;
    host_.applyEdit(*edit);
    if (suggestion.kind != SuggestionKind::system)
        host_.variableCreated(suggestion.insertText);
    // A suggestion that leaves the expression open keeps the list going: update() reads the edited
    // text and offers what comes next.
    if (suggestion.closesExpression)
        dismiss();
    else
        update();
}

void EditorCompletion::cancel()
{
    // Copied before dismiss() clears both.
    const std::optional<qsizetype> open = openLocation_;
    const bool typedByOpening = typedByOpening_;
    dismiss();
    if (!open || !typedByOpening)
        return;
    // Without the braces the text is what it was before the list opened,
    // plus what the user typed since, which stays theirs.
    const QString text = host_.text();
    // The braces may have been edited away since; without this check two other characters would be
    // removed.
    if (text.mid(*open, 2) != QLatin1String("{{"))
        return;
    const qsizetype caret = host_.textView->textCursor().position();
    // A caret behind the braces moves back by the two characters removed: with "{{" at 5, caret 9
    // becomes 7, while caret 3 stays.
    const qsizetype after = caret >= *open + 2 ? caret - 2 : caret;
    host_.applyEdit({{*open, 2}, QString(), {after, 0}});
}

void EditorCompletion::place()
{
    if (!panel_)
        return;
    const QRect caret = host_.textView->cursorRect();
    // 4 points under the caret's lower edge (QRect::bottom() is the last row
    // inside the caret, one short of that edge).
    panel_->move(host_.textView->viewport()->mapToGlobal(
        QPoint(caret.left(), caret.y() + caret.height() + 4)));
    panel_->raise();
}

void EditorCompletion::dismiss()
{
    if (observedWindow_) {
        observedWindow_->removeEventFilter(this);
        observedWindow_ = nullptr;
    }
    if (panel_) {
        panel_->hide();
        panel_->onSelect = nullptr;
        panel_->onDismiss = nullptr;
        // Deletion waits for the event loop because dismiss() can run inside a call from the panel
        // itself.
        panel_->deleteLater();
        panel_ = nullptr;
    }
    openLocation_.reset();
    typedByOpening_ = false;
}

// The panel is placed in global coordinates, so it has to be placed again when the window moves or
// changes size. The event is passed on, not consumed.
bool EditorCompletion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == observedWindow_ && panel_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place();
    return QObject::eventFilter(watched, event);
}
