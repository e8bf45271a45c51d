// The short-lived state of the snippet list: which card is under the pointer,
// held down, expanded or selected, which drop target is lit, the measured
// preview width, and the rules for clicks with modifiers, Escape, drops and a
// change of list. No widgets; the list screen draws it and forwards input.
#pragma once

#include "library/Prompt.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class AppPortMonitor;
class DelayedCall;
class Timers;
struct SnippetDragPayload;

class SnippetListScreenModel : public QObject {
    Q_OBJECT
public:
    struct DropState {
        enum class Kind { targetingSnippet, targetingAppend, justCompleted };
        Kind kind = Kind::targetingAppend;
        QUuid snippet; // targetingSnippet
        bool operator==(const DropState&) const = default;
    };

    // Delays in milliseconds, shortened by tests.
    struct Timing {
        int dropCooldown = 500;
        int scrollBackDelay = 220;
    };

    // (snippet, from list, to list, before snippet or none: at the end)
    using MoveSnippet =
        std::function<void(const QUuid&, const QUuid&, const QUuid&, const std::optional<QUuid>&)>;

    // The drop's cool-down and the scroll back wait on `timers`.
    explicit SnippetListScreenModel(Timers& timers, QObject* parent = nullptr);
    SnippetListScreenModel(Timers& timers, Timing timing, QObject* parent = nullptr);
    ~SnippetListScreenModel() override;

    MoveSnippet onMoveSnippet;

    const std::optional<Prompt>& selectedPage() const { return page_; }
    // A new value of the shown list; a change of its identifier resets the
    // expansion, selection, anchor and drop state and emits listChanged.
    void setSelectedPage(const std::optional<Prompt>& page);

    // Back to a fresh screen's state (after the editor was shown); the
    // measured width is kept.
    void resetViewState();

    const std::optional<QUuid>& hoveredCardID() const { return hovered_; }
    const std::optional<QUuid>& pressedCardID() const { return pressed_; }
    const std::optional<QUuid>& expandedCardID() const { return expanded_; }
    const std::optional<DropState>& dropState() const { return dropState_; }
    const QSet<QUuid>& selectedSnippetIDs() const { return selected_; }
    const std::optional<QUuid>& snippetRangeAnchor() const { return anchor_; }
    double cardContentWidth() const { return contentWidth_; }

    // Hover and press reports: true sets the card; false clears only when
    // it still names this card.
    void setHovered(const QUuid& card, bool hovered);
    void setPressed(const QUuid& card, bool pressed);
    void toggleExpanded(const QUuid& card);
    // Escape: collapses the expanded card and, a moment later, asks to
    // scroll it back to the top. False when nothing was expanded.
    bool collapseExpandedCard();
    void updateCardContentWidth(double width);

    // Ctrl-click and Shift-click.
    void toggleSelection(const QUuid& card);
    void extendSelection(const QUuid& card);

    // Drop targets; a report of false clears whatever was lit.
    void cardTargeted(const QUuid& card, bool targeted);
    void appendTargeted(bool targeted);
    bool handleCardDrop(const SnippetDragPayload& payload, const QUuid& target);
    bool handleAppendDrop(const SnippetDragPayload& payload);

    // The ports of the shown list's app cards that the monitor knows.
    QSet<int> appRunPorts(const AppPortMonitor& monitor) const;

signals:
    void changed();
    // Another list is shown (not the first one).
    void listChanged();
    void scrollToCard(const QUuid& card);

private:
    void setDropState(std::optional<DropState> state);
    void finishDrop(const SnippetDragPayload& payload, const std::optional<QUuid>& before);

    Timing timing_;
    std::optional<Prompt> page_;
    bool hasShownPage_ = false;
    std::optional<QUuid> hovered_;
    std::optional<QUuid> pressed_;
    std::optional<QUuid> expanded_;
    std::optional<DropState> dropState_;
    QSet<QUuid> selected_;
    std::optional<QUuid> anchor_;
    double contentWidth_ = 0;
    std::unique_ptr<DelayedCall> dropCooldown_;
    // The card collapsed last, scrolled back to when scrollBack_ ends.
    QUuid collapsed_;
    std::unique_ptr<DelayedCall> scrollBack_;
};
