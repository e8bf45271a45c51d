/*
 * Maps each edit command to the focused widget's own functions. `withField` finds the widget's
 * concrete type by trying the three supported classes in turn, then passes it to a generic lambda,
 * where overload resolution picks the `QLineEdit` version or the template for the two text views.
 * The public `perform` asks `canPerform` first, so a refused command leaves the field untouched
 * and returns false.
 */
#include "app/StandardEditCommands.h"

#include "app/LineEditPaste.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace StandardEditCommands {

namespace {

// QTextEdit and QPlainTextEdit share these members without a common base.
template <class View> bool canPerform(Command command, const View& view)
{
    // Commands that alter text need an editable view, while copy and select all skip this test and
    // so work in read-only views too.
    const bool editable = !view.isReadOnly();
    const QTextDocument* document = view.document();
    switch (command) {
    case Command::undo:
        return editable && document->isUndoAvailable();
    case Command::redo:
        return editable && document->isRedoAvailable();
    case Command::cut:
    case Command::deleteSelection:
        return editable && view.textCursor().hasSelection();
    case Command::copy:
        return view.textCursor().hasSelection();
    case Command::paste:
        return editable && view.canPaste();
    case Command::selectAll:
        return !document->isEmpty();
    }
    // Reached only by a value outside the enumeration, since each named command returns above.
    return false;
}

template <class View> void perform(Command command, View& view)
{
    switch (command) {
    case Command::undo:
        view.undo();
        break;
    case Command::redo:
        view.redo();
        break;
    case Command::cut:
        view.cut();
        break;
    case Command::copy:
        view.copy();
        break;
    case Command::paste:
        view.paste();
        break;
    case Command::deleteSelection: {
        // Through the view's cursor, so the deletion is one step of its undo.
        QTextCursor cursor = view.textCursor();
        cursor.removeSelectedText();
        // `textCursor` returns a copy, so the view takes on the cursor's new state only when it is
        // handed back.
        view.setTextCursor(cursor);
        break;
    }
    case Command::selectAll:
        view.selectAll();
        break;
    }
}

// A line edit has no `QTextDocument`, so undo, selection and text are asked of the widget itself.
// For a `QLineEdit` argument this plain overload wins over the equally good template.
bool canPerform(Command command, const QLineEdit& line)
{
    const bool editable = !line.isReadOnly();
    switch (command) {
    case Command::undo:
        return editable && line.isUndoAvailable();
    case Command::redo:
        return editable && line.isRedoAvailable();
    case Command::cut:
    case Command::deleteSelection:
        return editable && line.hasSelectedText();
    case Command::copy:
        return line.hasSelectedText();
    case Command::paste:
        // Must stay paired with `LineEditPaste::paste` in `perform`, so that the check and the
        // action follow the same route.
        return editable && LineEditPaste::canPaste();
    case Command::selectAll:
        return !line.text().isEmpty();
    }
    return false;
}

void perform(Command command, QLineEdit& line)
{
    switch (command) {
    case Command::undo:
        line.undo();
        break;
    case Command::redo:
        line.redo();
        break;
    case Command::cut:
        line.cut();
        break;
    case Command::copy:
        line.copy();
        break;
    case Command::paste:
        LineEditPaste::paste(line);
        break;
    case Command::deleteSelection:
        // `del` removes the selection if there is one, but otherwise the character to the right of
        // the cursor. The selection test in `canPerform` must therefore come first.
        line.del();
        break;
    case Command::selectAll:
        line.selectAll();
        break;
    }
}

// Calls `act` with the focused field as its own type, or returns `none`.
template <class Result, class Act> Result withField(QWidget* focus, Result none, Act act)
{
    // `qobject_cast` gives null for a null pointer as well as for another class, so having no
    // focused widget ends at `none`.
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return act(*line);
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return act(*text);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return act(*plain);
    return none;
}

} // namespace

bool canPerform(Command command, QWidget* focus)
{
    return withField(focus, false, [command](auto& field) { return canPerform(command, field); });
}

bool perform(Command command, QWidget* focus)
{
    return withField(focus, false, [command](auto& field) {
        // Tested again at the moment of acting, because the field may have changed since a caller
        // last asked `canPerform`.
        if (!canPerform(command, field))
            return false;
        perform(command, field);
        return true;
    });
}

} // namespace StandardEditCommands
