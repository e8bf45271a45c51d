// Every one-line field of the program (every QLineEdit: the fill forms' text
// questions, the sidebar's and the search panel's search, rename fields, the
// description, the launch settings, Qt's own dialogs) holds one line,
// whichever way its text comes: typed, pasted, dropped from this program or
// another, committed by an input method, set by the program, undone or
// redone. The rule sits where all of them end, in the field's text: a
// validator, which Qt runs on every change of it, joins the lines as a
// title's are joined (LineJoin::oneLine). A drop and an input method's
// commit go in joined before the field sees them, so that each stays one
// step of the field's undo, as a paste does (LineEditPaste), instead of the
// validator's rewrite, which Qt makes a new start of the undo. Installed
// once on the application; a field with a validator of its own (a spin
// box's) keeps that one.
#pragma once

#include <QObject>

class QLineEdit;
class QValidator;

class OneLineFields : public QObject {
    Q_OBJECT
public:
    // Installs itself on the application and holds the fields there are.
    explicit OneLineFields(QObject* parent = nullptr);

    // Gives `field` the rule now, before the application's filter would: a
    // field gets it when it is first polished, which is before it shows.
    void hold(QLineEdit& field) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QValidator* validator_ = nullptr;
};
