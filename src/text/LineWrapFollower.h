// The one place every view that shows a whole text gets its wrap mode from:
// the snippet editor and the read view, the code block popover's editor, the
// fill form's multi-line field, the launch approval's command and the help
// pages. A view is made to follow through `LineWrapFollower::of`, which hangs
// the follower on the view as its child, where a walk over the views finds
// it. From then on the view's wrap mode follows every change of its text
// (typed, pasted, dropped, undone, redone, put in whole), both ways, in the
// document's report of the change, before the layout takes it in: a text
// whose runs cost too much to break at words is wrapped anywhere
// (LineWrapChoice). The cost is kept per block, each block's share in the
// block itself, so that an edit counts only the blocks it touched.
#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QTextOption>

#include <functional>
#include <memory>
#include <optional>

class QTextDocument;

class LineWrapFollower : public QObject {
    Q_OBJECT

public:
    // How the follower reads and sets its view's wrap mode: a text view
    // keeps the mode itself and hands it to its document.
    struct ViewMode {
        std::function<QTextOption::WrapMode()> get;
        std::function<void(QTextOption::WrapMode)> set;
    };

    // The follower of `view` (a QTextEdit, a QPlainTextEdit or one derived
    // from them), made on the first call.
    template <class View> static LineWrapFollower& of(View& view)
    {
        if (auto* follower =
                view.template findChild<LineWrapFollower*>(QString(), Qt::FindDirectChildrenOnly))
            return *follower;
        return *new LineWrapFollower(
            *view.document(),
            {[&view] { return view.wordWrapMode(); },
             [&view](QTextOption::WrapMode mode) { view.setWordWrapMode(mode); }},
            &view);
    }

    // Puts `text` in place of `view`'s whole text with setPlainText, in the
    // wrap mode it needs from the start.
    template <class View> static void putText(View& view, const QString& text)
    {
        LineWrapFollower& follower = of(view);
        follower.beginWholeText(text);
        view.setPlainText(text);
        follower.endWholeText();
    }

    // Puts `text` in at `view`'s caret, over its selection, as typed text
    // goes in (a paste, a drop), in the wrap mode it needs from the start:
    // the mode is set for the text with it before it goes in, and the
    // change is not counted again as it goes in (its blocks are, at the next
    // edit).
    template <class View> static void insertText(View& view, const QString& text)
    {
        LineWrapFollower& follower = of(view);
        const auto at = view.textCursor();
        follower.beginInsertion(at.selectionStart(), at.selectionEnd(), text);
        view.insertPlainText(text);
        follower.insertedCost_.reset();
    }

    LineWrapFollower(QTextDocument& document, ViewMode mode, QObject* view);

    // Around putting `text` in place of the document's text, so that it is
    // laid out once: the wrap mode is set for it first (a change of mode
    // empties the document before, since the change lays out again whatever
    // the document holds). Its blocks are counted at its first edit.
    void beginWholeText(QStringView text);
    void endWholeText();
    // Before `replacement` goes in for the characters from `from` to `to`: a
    // change that will need wrapping anywhere switches now, while the layout
    // holds only the text around it, so the new text is laid out once. The
    // change itself settles the mode either way once it is in.
    void prepareForEdit(qsizetype from, qsizetype to, QStringView replacement);
    // Told, in the document's report of every change, the mode the text is
    // to be laid out in, just before the follower sets it: a view that
    // would otherwise lay the text out twice holds its layout there.
    std::function<void(QTextOption::WrapMode)> beforeChangeSettles;

signals:
    void wrapModeChanged(QTextOption::WrapMode mode);

private:
    void beginInsertion(qsizetype from, qsizetype to, QStringView text);
    // What the runs of the text will cost once `replacement` is in for the
    // characters from `from` to `to`; nothing while the text is wrapped
    // anywhere.
    std::optional<qint64> costAfterEdit(qsizetype from, qsizetype to, QStringView replacement);
    void followChange(int position, int added);
    // Counts the run costs of the blocks from the one holding `from` to the
    // one holding `to` whose text changed since they were last counted.
    void countBlocks(int from, int to);
    void setMode(QTextOption::WrapMode mode);
    qsizetype length() const;

    QTextDocument* document_ = nullptr;
    ViewMode mode_;
    // The run costs of the blocks, each kept in its block (so that a block
    // the document drops takes its share with it) and summed here.
    std::shared_ptr<qint64> runCostTotal_ = std::make_shared<qint64>(0);
    // False while the blocks hold no costs yet: a whole text put in was
    // decided on as a whole, and is counted block by block at its first edit.
    bool blocksCounted_ = true;
    bool replacingText_ = false;
    // While a text goes in at the caret: the run cost of the text with it,
    // counted before it went in.
    std::optional<qint64> insertedCost_;
};
