#include "text/LineWrapFollower.h"

#include "text/LineWrapChoice.h"

#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A block's share of its view's run cost, as of the text it was counted
// for. Known by the text itself, not by the block's revision: an undo and a
// redo both set a block's revision back to the one it had before the step,
// so a redone paste would pass for the text its undo left.
class BlockRunCost : public QTextBlockUserData {
public:
    BlockRunCost(std::shared_ptr<qint64> total, qint64 cost, const QString& text)
        : cost(cost), length(text.size()), hash(qHash(text)), total_(std::move(total))
    {
        *total_ += cost;
    }
    ~BlockRunCost() override { *total_ -= cost; }

    bool countedFor(const QString& text) const
    {
        return text.size() == length && qHash(text) == hash;
    }

    const qint64 cost;
    const qsizetype length;
    const size_t hash;

private:
    std::shared_ptr<qint64> total_;
};

} // namespace

LineWrapFollower::LineWrapFollower(QTextDocument& document, ViewMode mode, QObject* view)
    : QObject(view), document_(&document), mode_(std::move(mode))
{
    // Heard before the layout takes the change in, so the changed text is
    // laid out in the mode it needs from the start.
    connect(document_, &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { followChange(position, added); });
}

qsizetype LineWrapFollower::length() const
{
    return document_->characterCount() - 1;
}

void LineWrapFollower::beginWholeText(QStringView text)
{
    replacingText_ = true;
    blocksCounted_ = false;
    const QTextOption::WrapMode mode = LineWrapChoice::wrapModeFor(text);
    if (mode != mode_.get()) {
        {
            // Emptied only so that the switch lays nothing out: the view's
            // listeners hear of the new text, not of an empty one on the way.
            const QSignalBlocker quiet(parent());
            document_->clear();
        }
        setMode(mode);
    }
}

void LineWrapFollower::endWholeText()
{
    replacingText_ = false;
}

void LineWrapFollower::prepareForEdit(qsizetype from, qsizetype to, QStringView replacement)
{
    if (const std::optional<qint64> cost = costAfterEdit(from, to, replacement))
        setMode(LineWrapChoice::wrapModeFor(*cost, length() - (to - from) + replacement.size(),
                                            mode_.get()));
}

void LineWrapFollower::beginInsertion(qsizetype from, qsizetype to, QStringView text)
{
    insertedCost_ = costAfterEdit(from, to, text);
    if (insertedCost_)
        setMode(LineWrapChoice::wrapModeFor(*insertedCost_, length() - (to - from) + text.size(),
                                            mode_.get()));
}

std::optional<qint64> LineWrapFollower::costAfterEdit(qsizetype from, qsizetype to,
                                                      QStringView replacement)
{
    if (mode_.get() == QTextOption::WrapAnywhere)
        return std::nullopt;
    if (!blocksCounted_) {
        countBlocks(0, document_->characterCount());
        blocksCounted_ = true;
    }
    const QTextBlock first = document_->findBlock(int(from));
    const QTextBlock last = document_->findBlock(int(to));
    qint64 replaced = 0;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (const auto* counted = static_cast<const BlockRunCost*>(block.userData()))
            replaced += counted->cost;
        if (block == last)
            break;
    }
    const QString joined = first.text().left(from - first.position()) + replacement.toString() +
                           last.text().mid(to - last.position());
    return *runCostTotal_ - replaced + LineWrapChoice::runCost(joined);
}

void LineWrapFollower::followChange(int position, int added)
{
    if (replacingText_)
        return;
    qint64 cost = 0;
    if (insertedCost_) {
        // Decided on as a whole before it went in; its blocks are counted
        // at the next edit, as those of a whole new text are.
        blocksCounted_ = false;
        cost = *insertedCost_;
    } else if (blocksCounted_) {
        countBlocks(position, position + added);
        cost = *runCostTotal_;
    } else {
        countBlocks(0, document_->characterCount());
        blocksCounted_ = true;
        cost = *runCostTotal_;
    }
    const QTextOption::WrapMode mode = LineWrapChoice::wrapModeFor(cost, length(), mode_.get());
    if (beforeChangeSettles)
        beforeChangeSettles(mode);
    setMode(mode);
}

void LineWrapFollower::countBlocks(int from, int to)
{
    for (QTextBlock block = document_->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const auto* counted = static_cast<const BlockRunCost*>(block.userData());
        const QString text = block.text();
        if (counted && counted->countedFor(text))
            continue;
        block.setUserData(new BlockRunCost(runCostTotal_, LineWrapChoice::runCost(text), text));
    }
}

void LineWrapFollower::setMode(QTextOption::WrapMode mode)
{
    if (mode == mode_.get())
        return;
    mode_.set(mode);
    emit wrapModeChanged(mode);
}
