#include "app/WholeCharacterFields.h"

#include "text/TextUtil.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace {

// The name of the object a held field carries.
const char* const holderName = "wholeCharacters";

enum class Travel { forward, back };

// `index` where a character starts or the text ends; else the end of the
// character it is inside when travelling forward, its start when going back.
qsizetype onBoundary(const text::TextStretches& s, qsizetype index, Travel travel)
{
    const TextRange character = text::characterAt(s, index);
    if (character.location == index)
        return index;
    return travel == Travel::forward ? character.end() : character.location;
}

// The caret and the other end of the selection (the caret itself when there
// is none).
struct Ends {
    qsizetype caret;
    qsizetype anchor;
};

// `ends` moved to character boundaries by `place`: the caret in the direction
// it travelled, the anchor away from the caret, so that a selection grows to
// whole characters.
template <class Place> Ends heldEnds(Ends ends, Travel travel, Place place)
{
    const qsizetype caret = place(ends.caret, travel);
    if (ends.anchor == ends.caret)
        return {caret, caret};
    return {caret, place(ends.anchor, ends.anchor < caret ? Travel::back : Travel::forward)};
}

// An input method's commit that replaces text around the caret (as one that
// corrects what was typed before does) replaces whole characters: `field`
// gets it again with the stretch from `from` to `to` widened to them by
// `place`. False when the stretch is whole, or there is none.
template <class Place>
bool widenReplacement(QWidget& field, QInputMethodEvent& commit, qsizetype caret,
                      std::pair<qsizetype, qsizetype> limits, Place place)
{
    if (commit.replacementLength() == 0 && commit.replacementStart() == 0)
        return false;
    const qsizetype from = caret + commit.replacementStart();
    const qsizetype to = from + commit.replacementLength();
    if (from < limits.first || to > limits.second || from > to)
        return false;
    const qsizetype start = place(from, Travel::back);
    const qsizetype end = place(to, Travel::forward);
    if (start == from && end == to)
        return false;
    QInputMethodEvent copy(commit.preeditString(), commit.attributes());
    copy.setCommitString(commit.commitString(), int(start - caret), int(end - start));
    QApplication::sendEvent(&field, &copy);
    commit.setAccepted(copy.isAccepted());
    return true;
}

class LineCharacters : public QObject {
public:
    explicit LineCharacters(QLineEdit& field) : QObject(&field), field_(field)
    {
        setObjectName(QLatin1String(holderName));
        connect(&field, &QLineEdit::cursorPositionChanged, this, [this] { hold(); });
        // Qt reports a move that selects as a change of the selection first.
        connect(&field, &QLineEdit::selectionChanged, this, [this] { hold(); });
        hold();
    }

    // Delete: Qt's own step, held to characters as every move is, and the
    // selection it makes removed.
    bool deleteForward()
    {
        if (field_.isReadOnly() || field_.hasSelectedText() ||
            field_.cursorPosition() >= field_.text().size())
            return false;
        field_.cursorForward(true, 1);
        field_.del();
        return true;
    }

    bool widenReplacement(QInputMethodEvent& commit)
    {
        if (field_.isReadOnly() || field_.hasSelectedText())
            return false;
        const QString text = field_.text();
        const text::TextStretches stretches = stretchesOf(text);
        return ::widenReplacement(
            field_, commit, field_.cursorPosition(), {0, text.size()},
            [&](qsizetype at, Travel way) { return onBoundary(stretches, at, way); });
    }

private:
    static text::TextStretches stretchesOf(const QString& text)
    {
        return {text.size(),
                [text](qsizetype from, qsizetype to) { return text.mid(from, to - from); }};
    }

    void hold()
    {
        if (holding_)
            return;
        const text::TextStretches stretches = stretchesOf(field_.text());
        const qsizetype caret = field_.cursorPosition();
        const qsizetype anchor = !field_.hasSelectedText()          ? caret
                                 : caret == field_.selectionStart() ? field_.selectionEnd()
                                                                    : field_.selectionStart();
        const Travel travel = caret > last_ ? Travel::forward : Travel::back;
        const Ends held = heldEnds({caret, anchor}, travel, [&](qsizetype at, Travel way) {
            return onBoundary(stretches, at, way);
        });
        last_ = held.caret;
        if (held.caret == caret && held.anchor == anchor)
            return;
        holding_ = true;
        if (held.anchor == held.caret)
            field_.setCursorPosition(int(held.caret));
        else
            field_.setSelection(int(held.anchor), int(held.caret - held.anchor));
        holding_ = false;
    }

    QLineEdit& field_;
    // Where the caret was last held: which way it travelled since.
    qsizetype last_ = 0;
    bool holding_ = false;
};

// The text of the block that holds `position`, read a stretch at a time: a
// paragraph of a long snippet can be megabytes.
struct BlockText {
    BlockText(QTextDocument& document, qsizetype position)
        : block(document.findBlock(int(position))),
          stretches{block.length() - 1, [this, &document](qsizetype from, qsizetype to) {
                        QTextCursor cursor(&document);
                        cursor.setPosition(block.position() + int(from));
                        cursor.setPosition(block.position() + int(to), QTextCursor::KeepAnchor);
                        return cursor.selectedText();
                    }}
    {
    }
    BlockText(const BlockText&) = delete;
    BlockText& operator=(const BlockText&) = delete;

    qsizetype onBoundary(qsizetype position, Travel travel) const
    {
        return block.position() + ::onBoundary(stretches, position - block.position(), travel);
    }

    const QTextBlock block;
    const text::TextStretches stretches;
};

// QTextEdit and QPlainTextEdit share these members without a common base.
template <class View> class ViewCharacters : public QObject {
public:
    explicit ViewCharacters(View& view) : QObject(&view), view_(view)
    {
        setObjectName(QLatin1String(holderName));
        connect(&view, &View::cursorPositionChanged, this, [this] { holdCaret(); });
        connect(&view, &View::selectionChanged, this, [this] { holdCaret(); });
        holdCaret();
    }

    // Delete: Qt's own step, as its layout gives it, and on to the end of the
    // character where that step ends inside one. False where Qt's step is
    // whole, so that Qt's Delete takes it.
    bool deleteForward()
    {
        QTextCursor cursor = view_.textCursor();
        if (view_.isReadOnly() || cursor.hasSelection())
            return false;
        const QTextBlock block = cursor.block();
        const int within = cursor.position() - block.position();
        if (within >= block.length() - 1)
            return false;
        const int step = block.position() + block.layout()->nextCursorPosition(within);
        const qsizetype end = BlockText(*view_.document(), step).onBoundary(step, Travel::forward);
        if (end == step)
            return false;
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return true;
    }

    bool widenReplacement(QInputMethodEvent& commit)
    {
        const QTextCursor cursor = view_.textCursor();
        if (view_.isReadOnly() || cursor.hasSelection())
            return false;
        const QTextBlock block = cursor.block();
        const BlockText text(*view_.document(), cursor.position());
        return ::widenReplacement(
            view_, commit, cursor.position(),
            {block.position(), block.position() + block.length() - 1},
            [&](qsizetype at, Travel way) { return text.onBoundary(at, way); });
    }

private:
    void holdCaret()
    {
        if (holding_)
            return;
        QTextCursor cursor = view_.textCursor();
        const qsizetype caret = cursor.position();
        const Travel travel = caret > last_ ? Travel::forward : Travel::back;
        QTextDocument& document = *view_.document();
        const Ends held = heldEnds({caret, cursor.anchor()}, travel, [&](qsizetype at, Travel way) {
            return BlockText(document, at).onBoundary(at, way);
        });
        last_ = held.caret;
        if (held.caret == caret && held.anchor == cursor.anchor())
            return;
        holding_ = true;
        cursor.setPosition(int(held.anchor));
        cursor.setPosition(int(held.caret), QTextCursor::KeepAnchor);
        view_.setTextCursor(cursor);
        holding_ = false;
    }

    View& view_;
    // Where the caret was last held: which way it travelled since.
    qsizetype last_ = 0;
    bool holding_ = false;
};

template <class Act> bool withHolder(QObject* watched, Act act)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    QObject* holder =
        widget->findChild<QObject*>(QLatin1String(holderName), Qt::FindDirectChildrenOnly);
    if (!holder)
        return false;
    if (auto* line = dynamic_cast<LineCharacters*>(holder))
        return act(*line);
    if (auto* text = dynamic_cast<ViewCharacters<QTextEdit>*>(holder))
        return act(*text);
    if (auto* plain = dynamic_cast<ViewCharacters<QPlainTextEdit>*>(holder))
        return act(*plain);
    return false;
}

} // namespace

WholeCharacterFields::WholeCharacterFields(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    // Fields polished before it came.
    for (QWidget* widget : QApplication::allWidgets())
        hold(*widget);
}

void WholeCharacterFields::hold(QWidget& field)
{
    if (holds(field))
        return;
    if (auto* line = qobject_cast<QLineEdit*>(&field))
        new LineCharacters(*line);
    else if (auto* text = qobject_cast<QTextEdit*>(&field))
        new ViewCharacters<QTextEdit>(*text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(&field))
        new ViewCharacters<QPlainTextEdit>(*plain);
}

bool WholeCharacterFields::holds(const QWidget& field)
{
    return field.findChild<QObject*>(QLatin1String(holderName), Qt::FindDirectChildrenOnly);
}

bool WholeCharacterFields::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Polish) {
        if (watched->isWidgetType())
            hold(*static_cast<QWidget*>(watched));
        return false;
    }
    if (event->type() == QEvent::InputMethod) {
        auto* commit = static_cast<QInputMethodEvent*>(event);
        return withHolder(watched,
                          [commit](auto& holder) { return holder.widenReplacement(*commit); });
    }
    if (event->type() != QEvent::KeyPress ||
        !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Delete))
        return false;
    return withHolder(watched, [](auto& holder) { return holder.deleteForward(); });
}
