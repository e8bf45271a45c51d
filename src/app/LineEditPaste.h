// Pastes into the program's one-line fields, whichever way they come: the
// Paste keys, a middle click (the X11 selection), the field's context menu
// and the Edit menu. Qt's own line edit reads the clipboard's text to enable
// its context menu's Paste and again to paste, so an owner that serves one
// request gives it nothing, and it takes plain text alone. Here a paste reads
// the clipboard once into a value of its own and inserts that, as one step of
// the field's undo, as Qt's paste does; an HTML-only or RTF-only clipboard
// pastes its text, and pasted lines go in joined onto one line. Installed once on the application,
// it takes the pastes of every QLineEdit of the program that is not read-only.
#pragma once

#include <QClipboard>
#include <QObject>

class QLineEdit;

class LineEditPaste : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application.
    explicit LineEditPaste(QObject* parent = nullptr);

    // Whether `mode` offers something a paste inserts, asked of its formats
    // alone: reading its text here would use up an owner that serves once.
    static bool canPaste(QClipboard::Mode mode = QClipboard::Clipboard);
    // Reads `mode` once and puts its text, on one line, in place of `field`'s
    // selection.
    static void paste(QLineEdit& field, QClipboard::Mode mode = QClipboard::Clipboard);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
