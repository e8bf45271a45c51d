// The Edit menu's standard commands carried out on the focused text field:
// one-line fields, text views and plain-text views alike, read-only views
// for what leaves their text unchanged (Copy, Select All). Anything else
// that has the focus takes no command.
#pragma once

class QWidget;

namespace StandardEditCommands {

enum class Command { undo, redo, cut, copy, paste, deleteSelection, selectAll };

// Whether `focus` is a text field that can carry out `command` now: a
// selection to cut, copy or delete, text on the clipboard to paste (asked of
// its formats alone, so that the paste still gets what an owner serving once
// has), text to select, a step to undo or redo.
bool canPerform(Command command, QWidget* focus);

// Carries out `command` on `focus` when it can; false when it can't, so the
// caller may hand the command on (the window's own undo).
bool perform(Command command, QWidget* focus);

} // namespace StandardEditCommands
