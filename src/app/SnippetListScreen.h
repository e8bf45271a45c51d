// The detail pane's list of snippet cards: the cards of the shown list one
// below the other in a scroll area, the two empty states, the append zone
// and the lit insertion lines of a drag, Escape to collapse an expanded card,
// the "Add snippet" menu on empty space, and the port polling of the list's
// app cards. It changes nothing itself: every action goes out as a signal.
#pragma once

#include "app/SnippetListScreenModel.h"
#include "library/Prompt.h"
#include "platform/Appearance.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <optional>

class AppPortMonitor;
class Preferences;
class QLabel;
class QMenu;
class QScrollArea;
class QVBoxLayout;
class SnippetCard;
class SyntaxPaletteStore;
class VariableRevertController;

class SnippetListScreen : public QWidget {
    Q_OBJECT
public:
    struct Services {
        AppPortMonitor& portMonitor;
        VariableRevertController& revertController;
        SyntaxPaletteStore& palettes;
        Preferences& preferences;
    };

    // Lengths in milliseconds of the cards' eases; 0 switches one off.
    struct Motion {
        int feedbackIn = 150;
        int feedbackOut = 450;
        int toolbarFade = 150;
        int hover = 120;
        int press = 80;
        int expand = 200;
    };

    static constexpr int horizontalInset = 20;
    static constexpr int topInset = 12;
    static constexpr int cardSpacing = 8;
    static constexpr int appendZoneHeight = 80;

    SnippetListScreen(Services services, SnippetListScreenModel::Timing timing,
                      QWidget* parent = nullptr);
    ~SnippetListScreen() override;

    void setSelectedPage(const std::optional<Prompt>& page);
    void setCanCreateSnippet(bool canCreate);
    void setCopiedCardID(const std::optional<QUuid>& card);
    void setSuppressedCardID(const std::optional<QUuid>& card);

    SnippetListScreenModel& model() { return model_; }
    const Services& services() const { return services_; }
    const std::optional<QUuid>& copiedCardID() const { return copiedCardID_; }
    const std::optional<QUuid>& suppressedCardID() const { return suppressedCardID_; }
    ColorScheme colorScheme() const;
    const Motion& motion() const { return motion_; }
    void setMotion(const Motion& motion) { motion_ = motion; }

    QList<SnippetCard*> cards() const;
    SnippetCard* card(const QUuid& id) const { return cards_.value(id); }
    // The shown empty-state text; null while the list has cards.
    QLabel* emptyLabel() const;
    QWidget* appendZone() const { return appendZone_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The menu of a right click on empty space (no items: none shown).
    QMenu* makeContextMenu(QWidget* parent);

signals:
    void showCreateSnippet();
    void copyBlock(const Snippet& snippet);
    void editSnippet(const Snippet& snippet, bool readMode);
    void deleteSnippet(const QUuid& snippetID);
    void moveSnippet(const QUuid& snippetID, const QUuid& fromList, const QUuid& toList,
                     const std::optional<QUuid>& before);
    void setLaunchTarget(const QUuid& snippetID, const std::optional<LaunchTarget>& target);
    void startApp(const Snippet& snippet);
    void stopApp(const Snippet& snippet);
    void openApp(const Snippet& snippet);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void refreshCards();
    void updatePolling();

    Services services_;
    SnippetListScreenModel model_;
    bool canCreateSnippet_ = false;
    std::optional<QUuid> copiedCardID_;
    std::optional<QUuid> suppressedCardID_;
    Motion motion_;

    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QLabel* noListLabel_ = nullptr;
    QLabel* emptyListLabel_ = nullptr;
    QWidget* appendZone_ = nullptr;
    QHash<QUuid, SnippetCard*> cards_;
    QList<QUuid> order_;
    std::optional<QSet<int>> polledPorts_;
};
