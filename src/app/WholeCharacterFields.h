// Every text field of the program (every QLineEdit, QTextEdit and
// QPlainTextEdit: the snippet editor and its description, the fill forms'
// fields, rename and search fields, the code block's input, the settings,
// Qt's own dialogs) keeps its caret and its edits between characters as the
// program counts them (text::characterAt), whichever way they come. Qt's
// layout puts caret stops between the two halves of a surrogate pair in a
// paragraph that holds Thai, Devanagari, Khmer or Myanmar, and its Delete
// removes one half there; nothing else of Qt's holds the caret to whole
// characters.
// - The caret, wherever it lands (keys, clicks, drags, an input method, the
//   program), moves on out of a character it landed inside: to the
//   character's end when it travelled forward, to its start when it went
//   back, so that a key never seems dead. A selection's anchor moves
//   outward, so a selection holds whole characters and so does what a cut
//   or a copy takes from it.
// - Delete removes the whole character after the caret where Qt's step
//   would take part of it.
// - An input method's commit that replaces text around the caret replaces
//   whole characters.
// Every other edit goes in at the caret or in place of the selection, both
// between characters (a drop, which goes in where Qt's hit test puts it,
// lands between them as it is); Backspace takes back the code point before
// the caret, as Qt's does beside Latin letters, never half of one.
// Installed once on the application: a field gets it when it is first
// polished, which is before it shows.
#pragma once

#include <QObject>

class QWidget;

class WholeCharacterFields : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application and holds the fields there are.
    explicit WholeCharacterFields(QObject* parent = nullptr);

    // Gives `field` the rule now; anything but a text field is left alone.
    static void hold(QWidget& field);
    // Whether `field` has the rule.
    static bool holds(const QWidget& field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
