#include "app/LineEditPaste.h"

#include "editor/PastedText.h"
#include "platform/Clipboard.h"
#include "text/LineJoin.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace {

// A line edit ends a step of its undo where its caret moves. Qt's paste ends
// one before and after the text it inserts, so that Undo takes the paste back
// alone; a caret moved and put back is the public way to the same. A
// selection needs none before: the insertion ends the step as it removes it.
void endUndoStep(QLineEdit& field)
{
    if (field.hasSelectedText())
        return;
    const int at = field.cursorPosition();
    const int away = at > 0 ? at - 1 : at + 1;
    if (away > field.text().size())
        return;
    field.setCursorPosition(away);
    field.setCursorPosition(at);
}

// Qt's context menu of a line edit, but for its Paste entry, which asks the
// clipboard's formats alone and pastes as the keys do. The keys are not shown
// beside the entries: Qt leaves them out where the application has the same
// shortcuts, as the main window's Edit menu has.
void showContextMenu(QLineEdit& field, const QPoint& at)
{
    auto* menu = new QMenu(&field);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [&](const QString& title, const char* icon, bool enabled,
                         void (*act)(QLineEdit&)) {
        QAction* action = menu->addAction(QIcon::fromTheme(QLatin1String(icon)), title);
        action->setEnabled(enabled);
        QLineEdit* target = &field;
        QObject::connect(action, &QAction::triggered, target, [target, act] { act(*target); });
    };
    const bool selected = field.hasSelectedText() && field.echoMode() == QLineEdit::Normal;
    add(QLineEdit::tr("&Undo"), "edit-undo", field.isUndoAvailable(),
        [](QLineEdit& f) { f.undo(); });
    add(QLineEdit::tr("&Redo"), "edit-redo", field.isRedoAvailable(),
        [](QLineEdit& f) { f.redo(); });
    menu->addSeparator();
    add(QLineEdit::tr("Cu&t"), "edit-cut", selected, [](QLineEdit& f) { f.cut(); });
    add(QLineEdit::tr("&Copy"), "edit-copy", selected, [](QLineEdit& f) { f.copy(); });
    add(QLineEdit::tr("&Paste"), "edit-paste", LineEditPaste::canPaste(),
        [](QLineEdit& f) { LineEditPaste::paste(f); });
    add(QLineEdit::tr("Delete"), "edit-delete", field.hasSelectedText(),
        [](QLineEdit& f) { f.del(); });
    menu->addSeparator();
    add(QLineEdit::tr("Select All"), "edit-select-all",
        !field.text().isEmpty() && field.selectedText() != field.text(),
        [](QLineEdit& f) { f.selectAll(); });
    menu->popup(at);
}

} // namespace

LineEditPaste::LineEditPaste(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool LineEditPaste::canPaste(QClipboard::Mode mode)
{
    return offersPaste(QGuiApplication::clipboard()->mimeData(mode));
}

void LineEditPaste::paste(QLineEdit& field, QClipboard::Mode mode)
{
    if (field.isReadOnly())
        return;
    const QPointer<QLineEdit> alive(&field);
    QString text = pastedText(QGuiApplication::clipboard()->mimeData(mode)).value_or(QString());
    // A one-line field holds one line: pasted lines are joined as a title's are.
    if (LineJoin::hasLineBreak(text))
        text = LineJoin::joinedLines(text);
    if (!alive || (text.isEmpty() && !field.hasSelectedText()))
        return;
    endUndoStep(field);
    field.insert(text);
    endUndoStep(field);
}

bool LineEditPaste::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::ContextMenu)
        return false;
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field || field->isReadOnly())
        return false;
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->matches(QKeySequence::Paste))
            return false;
        // Paste only among the X11 key bindings, where it takes the selection.
        const bool selection =
            key->keyCombination() ==
            QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Insert);
        paste(*field, selection ? QClipboard::Selection : QClipboard::Clipboard);
        return true;
    }
    if (type == QEvent::MouseButtonRelease) {
        // The press has put the caret where the click was, as Qt does.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::MiddleButton ||
            !QGuiApplication::clipboard()->supportsSelection())
            return false;
        field->deselect();
        paste(*field, QClipboard::Selection);
        return true;
    }
    if (field->contextMenuPolicy() != Qt::DefaultContextMenu)
        return false;
    showContextMenu(*field, static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
}
