/*
 * Holds the list's interaction state in optional identifiers and announces changes through
 * `changed`, which most setters emit only when a value really differs. Drops run through
 * `finishDrop`, which marks the drop as completed, hands the move to the `onMoveSnippet` callback
 * and starts a cool-down. Until that ends or the state is reset, target reports are ignored. Two
 * delayed calls, made once in the constructor and started later, end the cool-down and request the
 * scroll back after a collapse.
 */
#include "app/SnippetListScreenModel.h"

#include "delivery/AppPortMonitor.h"
#include "platform/Timers.h"
#include "sidebar/SnippetDragPayload.h"

#include <cmath>

SnippetListScreenModel::SnippetListScreenModel(Timers& timers, QObject* parent)
    : SnippetListScreenModel(timers, Timing(), parent)
{
}

SnippetListScreenModel::SnippetListScreenModel(Timers& timers, Timing timing, QObject* parent)
    : QObject(parent), timing_(timing),
      dropCooldown_(timers.delayedCall([this] { setDropState(std::nullopt); })),
      scrollBack_(timers.delayedCall([this] { emit scrollToCard(collapsed_); }))
{
}

SnippetListScreenModel::~SnippetListScreenModel() = default;

// Lists are compared by identifier, so new content for the same list keeps expansion and selection
// and emits only `changed`. The first call never counts as a switch, even when it passes no list;
// later, going from none to a list does. On a switch the state is cleared before `listChanged`
// goes out, so its receivers already read the reset values.
void SnippetListScreenModel::setSelectedPage(const std::optional<Prompt>& page)
{
    const std::optional<QUuid> before = page_ ? std::optional(page_->id) : std::nullopt;
    const std::optional<QUuid> after = page ? std::optional(page->id) : std::nullopt;
    const bool first = !hasShownPage_;
    hasShownPage_ = true;
    page_ = page;
    if (!first && before != after) {
        expanded_.reset();
        selected_.clear();
        anchor_.reset();
        dropCooldown_->stop();
        dropState_.reset();
        emit listChanged();
    }
    emit changed();
}

void SnippetListScreenModel::resetViewState()
{
    hovered_.reset();
    pressed_.reset();
    expanded_.reset();
    dropCooldown_->stop();
    dropState_.reset();
    selected_.clear();
    anchor_.reset();
    emit changed();
}

void SnippetListScreenModel::setHovered(const QUuid& card, bool hovered)
{
    if (hovered) {
        if (hovered_ == card)
            return;
        hovered_ = card;
    } else {
        // When the pointer goes from card A to B, B's enter may arrive before A's leave; the late
        // leave no longer matches and must not clear B.
        if (hovered_ != card)
            return;
        hovered_.reset();
    }
    emit changed();
}

void SnippetListScreenModel::setPressed(const QUuid& card, bool pressed)
{
    if (pressed) {
        if (pressed_ == card)
            return;
        pressed_ = card;
    } else {
        if (pressed_ != card)
            return;
        pressed_.reset();
    }
    emit changed();
}

void SnippetListScreenModel::toggleExpanded(const QUuid& card)
{
    if (expanded_ == card)
        expanded_.reset();
    else
        expanded_ = card;
    emit changed();
}

bool SnippetListScreenModel::collapseExpandedCard()
{
    if (!expanded_)
        return false;
    // Kept apart because `expanded_` is cleared at once, while the delayed call reads the
    // identifier only when it fires.
    collapsed_ = *expanded_;
    expanded_.reset();
    emit changed();
    scrollBack_->start(timing_.scrollBackDelay);
    return true;
}

void SnippetListScreenModel::updateCardContentWidth(double width)
{
    // Compared with the last accepted width, so small steps add up: from 300, 300.4 is ignored and
    // 300.6 is taken. This also keeps sub-pixel layout differences from emitting `changed`
    // repeatedly.
    if (width <= 1 || std::abs(width - contentWidth_) <= 0.5)
        return;
    contentWidth_ = width;
    emit changed();
}

void SnippetListScreenModel::toggleSelection(const QUuid& card)
{
    // `remove` returns false when the card wasn't selected, which makes this a toggle. The anchor
    // moves here even when the card was just deselected.
    if (!selected_.remove(card))
        selected_.insert(card);
    anchor_ = card;
    emit changed();
}

void SnippetListScreenModel::extendSelection(const QUuid& card)
{
    if (!page_)
        return;
    const QList<Snippet>& snippets = page_->snippets;
    auto indexOf = [&](const QUuid& id) -> qsizetype {
        for (qsizetype i = 0; i < snippets.size(); ++i) {
            if (snippets[i].id == id)
                return i;
        }
        return -1;
    };
    // Without an anchor the range starts at the first snippet, but that choice isn't stored.
    const std::optional<QUuid> anchor =
        anchor_ ? anchor_
                : (snippets.isEmpty() ? std::nullopt : std::optional(snippets.first().id));
    const qsizetype from = anchor ? indexOf(*anchor) : -1;
    const qsizetype to = indexOf(card);
    // An anchor or card that is no longer in the list gives no range, so the clicked card alone is
    // selected and becomes the new anchor.
    if (from < 0 || to < 0) {
        selected_ = {card};
        anchor_ = card;
        emit changed();
        return;
    }
    // The range replaces the old selection, and the anchor stays put so that the next Shift-click
    // pivots on it. With the anchor at index 4, a click on 1 selects 1 to 4, and then one on 6
    // selects 4 to 6.
    selected_.clear();
    for (qsizetype i = std::min(from, to); i <= std::max(from, to); ++i)
        selected_.insert(snippets[i].id);
    emit changed();
}

void SnippetListScreenModel::setDropState(std::optional<DropState> state)
{
    if (state == dropState_)
        return;
    dropState_ = state;
    emit changed();
}

void SnippetListScreenModel::cardTargeted(const QUuid& card, bool targeted)
{
    if (dropState_ && dropState_->kind == DropState::Kind::justCompleted)
        return;
    setDropState(targeted ? std::optional(DropState{DropState::Kind::targetingSnippet, card})
                          : std::nullopt);
}

void SnippetListScreenModel::appendTargeted(bool targeted)
{
    if (dropState_ && dropState_->kind == DropState::Kind::justCompleted)
        return;
    setDropState(targeted ? std::optional(DropState{DropState::Kind::targetingAppend, {}})
                          : std::nullopt);
}

void SnippetListScreenModel::finishDrop(const SnippetDragPayload& payload,
                                        const std::optional<QUuid>& before)
{
    // Set before the callback runs, so target reports caused by the move can't light a line again.
    setDropState(DropState{DropState::Kind::justCompleted, {}});
    if (onMoveSnippet && page_)
        onMoveSnippet(payload.snippetID, payload.sourcePromptID, page_->id, before);
    dropCooldown_->start(timing_.dropCooldown);
}

bool SnippetListScreenModel::handleCardDrop(const SnippetDragPayload& payload, const QUuid& target)
{
    // Only a card dropped on itself within its own list is refused; both identifiers must match.
    if (!page_ || (payload.sourcePromptID == page_->id && payload.snippetID == target))
        return false;
    finishDrop(payload, target);
    return true;
}

bool SnippetListScreenModel::handleAppendDrop(const SnippetDragPayload& payload)
{
    if (!page_)
        return false;
    finishDrop(payload, std::nullopt);
    return true;
}

QSet<int> SnippetListScreenModel::appRunPorts(const AppPortMonitor& monitor) const
{
    QSet<int> ports;
    if (!page_)
        return ports;
    for (const Snippet& snippet : page_->snippets) {
        if (const std::optional<int> port = monitor.port(snippet))
            ports.insert(*port);
    }
    return ports;
}
