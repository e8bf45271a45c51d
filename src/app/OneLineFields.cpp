#include "app/OneLineFields.h"

#include "text/LineJoin.h"

#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QValidator>

namespace {

class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        if (LineJoin::hasLineBreak(input)) {
            qsizetype at = position;
            input = LineJoin::oneLine(input, &at);
            position = int(at);
        }
        return Acceptable;
    }
};

// The field's own handling of a drop or a commit that brings line breaks,
// handed the text joined in their place: Qt inserts it as one step of the
// field's undo. False when there is nothing to join.
bool deliverDrop(QLineEdit& field, QDropEvent& drop)
{
    const QString text = drop.mimeData()->text();
    if (!LineJoin::hasLineBreak(text))
        return false;
    QMimeData joined;
    joined.setText(LineJoin::joinedLines(text));
    QDropEvent copy(drop.position(), drop.possibleActions(), &joined, drop.buttons(),
                    drop.modifiers());
    QApplication::sendEvent(&field, &copy);
    if (copy.isAccepted())
        drop.acceptProposedAction();
    else
        drop.ignore();
    return true;
}

bool deliverCommit(QLineEdit& field, QInputMethodEvent& commit)
{
    if (!LineJoin::hasLineBreak(commit.commitString()))
        return false;
    QInputMethodEvent copy(commit.preeditString(), commit.attributes());
    copy.setCommitString(LineJoin::joinedLines(commit.commitString()), commit.replacementStart(),
                         commit.replacementLength());
    QApplication::sendEvent(&field, &copy);
    commit.setAccepted(copy.isAccepted());
    return true;
}

} // namespace

OneLineFields::OneLineFields(QObject* parent)
    : QObject(parent), validator_(new OneLineValidator(this))
{
    qApp->installEventFilter(this);
    // Fields polished before it came.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* field = qobject_cast<QLineEdit*>(widget))
            hold(*field);
    }
}

void OneLineFields::hold(QLineEdit& field) const
{
    if (field.validator())
        return;
    field.setValidator(validator_);
    // Qt validates a text when it changes, not when a validator comes.
    if (LineJoin::hasLineBreak(field.text()))
        field.setText(LineJoin::oneLine(field.text()));
}

bool OneLineFields::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::Drop && type != QEvent::InputMethod)
        return false;
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field)
        return false;
    if (type == QEvent::Polish) {
        hold(*field);
        return false;
    }
    if (field->isReadOnly())
        return false;
    if (type == QEvent::Drop)
        return deliverDrop(*field, *static_cast<QDropEvent*>(event));
    return deliverCommit(*field, *static_cast<QInputMethodEvent*>(event));
}
