// The detail pane's list of snippet cards: the cards of the shown list one
// below the other in a scrolling area, the two empty states, the append zone
// and the lit insertion lines of a drag, Escape to collapse an expanded card,
// the "Add snippet" menu on empty space, and the port polling of the list's
// app cards. It changes nothing itself: every action goes out as a signal
// with the snippet's identifier.
//
// The rows come from a SnippetListModel, which follows the library's changes;
// the list follows its row signals in turn.
// The list is lazy: it keeps one height per card, keyed by the snippet and
// its text revision (measured once a card has been made, estimated before),
// and makes card widgets only for what is on screen and a margin around it,
// so showing, scrolling and changing a list of thousands costs what the
// screen shows. An edit while the list is hidden (the editor is open) only
// marks its card; the card takes it when the list is shown again. The list
// owns the cards it makes and lets them go with deleteLater, never while one
// of them is being dragged.
#pragma once

#include "app/SnippetCard.h"
#include "app/SnippetListCards.h"
#include "app/SnippetListModel.h"
#include "app/SnippetListRows.h"
#include "app/SnippetListScreenModel.h"
#include "library/Prompt.h"
#include "platform/ColorScheme.h"

#include <QAbstractScrollArea>
#include <QSet>

#include <optional>
#include <vector>

class AppPortMonitor;
class SnippetListEmptyState;
class Preferences;
class QLabel;
class Clipboard;
class QMenu;
class SharedHighlighter;
class SyntaxPaletteStore;
class VariableRevertController;

class SnippetListScreen : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Services {
        AppPortMonitor& portMonitor;
        VariableRevertController& revertController;
        SyntaxPaletteStore& palettes;
        Preferences& preferences;
        SharedHighlighter& highlighter;
        Clipboard& clipboard;
        const Appearance& appearance;
        Timers& timers;
    };

    static constexpr int horizontalInset = 20;
    static constexpr int topInset = 12;
    static constexpr int cardSpacing = 8;
    static constexpr int appendZoneHeight = 80;
    static constexpr int bottomPadding = 20;
    // Cards are made for what is on screen and this far above and below it.
    static constexpr int realizedMargin = 300;

    SnippetListScreen(SnippetListModel& rows, Services services,
                      SnippetListScreenModel::Timing timing, QWidget* parent = nullptr);
    ~SnippetListScreen() override;

    void setCanCreateSnippet(bool canCreate);
    void setCopiedCardID(const std::optional<QUuid>& card);
    void setSuppressedCardID(const std::optional<QUuid>& card);

    SnippetListScreenModel& model() { return model_; }
    const SnippetListModel& rows() const { return rowsModel_; }
    const Services& services() const { return services_; }
    const std::optional<QUuid>& copiedCardID() const { return copiedCardID_; }
    const std::optional<QUuid>& suppressedCardID() const { return suppressedCardID_; }
    ColorScheme colorScheme() const;

    // The cards made now (on screen and near it), in list order.
    QList<SnippetCard*> cards() const;
    // Whether the cards are to be laid out again on the next turn of the
    // event loop (a card asked for a new height).
    bool isLayoutPending() const { return layoutPending_; }
    SnippetCard* card(const QUuid& id) const;
    // The shown empty-state text; null while the list has cards.
    QLabel* emptyLabel() const;
    QWidget* appendZone() const { return appendZone_; }
    // Scrolls so that the card's row is at the top.
    void scrollToCard(const QUuid& id);
    // The menu of a right click on empty space (no items: none shown).
    QMenu* makeContextMenu(QWidget* parent);

signals:
    void showCreateSnippet();
    void copyBlock(const QUuid& snippetID);
    void editSnippet(const QUuid& snippetID, bool readMode);
    void deleteSnippet(const QUuid& snippetID);
    void moveSnippet(const QUuid& snippetID, const QUuid& fromList, const QUuid& toList,
                     const std::optional<QUuid>& before);
    void setLaunchTarget(const QUuid& snippetID, const std::optional<LaunchTarget>& target);
    void startApp(const QUuid& snippetID);
    void stopApp(const QUuid& snippetID);
    void openApp(const QUuid& snippetID);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes what the rows model announced since the last time.
    void rowsSettled();
    // Rows that came, went or moved, followed one by one as announced.
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsMoved(int first, int last, int before);
    // Every row taken anew: a list shown anew.
    void rebuild();
    void showEmptyState();
    // The snippet's row took its new text: a new estimate, and its card the
    // new values, now or when the list is shown again.
    void rowEdited(const QUuid& id);
    void refreshCards();
    void refreshCard(const QUuid& id);
    void updatePolling();
    // Positions, makes and lets go of cards for the scroll position now:
    // every card on screen, and up to `cardsNearViewToMake` of those near it.
    void layoutCards(int cardsNearViewToMake = 0);
    void scheduleLayout();
    void computeTops();
    // The height of everything the list scrolls through.
    int contentHeight() const;
    int cardWidth() const;
    SnippetListRows::EstimateMetrics estimateMetrics() const;
    SnippetCard* makeCard(const QUuid& id);
    void release(const QUuid& id);
    void cardAction(const QUuid& id, SnippetCardAction action);
    void cardClicked(const QUuid& id, Qt::KeyboardModifiers modifiers);
    void checkHoverUnderPointer();
    const Snippet* snippetAt(int index) const;

    SnippetListModel& rowsModel_;
    Services services_;
    SnippetListScreenModel model_;
    bool canCreateSnippet_ = false;
    std::optional<QUuid> copiedCardID_;
    std::optional<QUuid> suppressedCardID_;

    SnippetListEmptyState* emptyState_ = nullptr;
    QWidget* appendZone_ = nullptr;
    SnippetListRows rows_;
    SnippetListCards cards_;
    int laidOutWidth_ = -1;
    bool layingOut_ = false;
    bool layoutPending_ = false;
    bool nearViewPending_ = false;
    bool rebuilding_ = false;
    // Announced by the rows model and not taken yet: the list shown anew,
    // rows that came, went or moved (already followed, not yet placed), and
    // snippets edited where they are.
    bool rowsReset_ = false;
    bool rowsMoved_ = false;
    QSet<QUuid> editedRows_;
    // Cards whose snippet changed while the list was hidden.
    QSet<QUuid> staleCards_;
    std::optional<QSet<int>> polledPorts_;
    std::optional<SnippetListScreenModel::DropState> paintedDropState_;
};
