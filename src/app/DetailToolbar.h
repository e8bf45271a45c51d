// The detail column's toolbar: "Add block" while a list is shown; the insert,
// launch, format, undo, redo and view-mode buttons and "Done" while a snippet
// is edited; "Edit" and "Done" while it is read. It holds no state: the pane
// tells it its situation and it reports which button was pressed. Popovers
// hang from the buttons it hands out. A window command (the sidebar toggle)
// may stand at its leading edge, before the title, in every situation.
#pragma once

#include "library/LaunchTarget.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAction;
class QHBoxLayout;
class QLabel;
class QToolButton;

class DetailToolbar : public QWidget {
    Q_OBJECT
public:
    enum class Action {
        showCreateSnippet,
        insertVariable,
        openCodeBlockPopover,
        openLaunchPopover,
        openFormatPopover,
        undo,
        redo,
        enterReadMode,
        enterEditMode,
        done
    };

    struct Item {
        Action action;
        QString title;
        QString symbol;
        QString help;
        bool showsTitle = false;
        bool accent = false;
        bool groupStart = false; // a gap before it
        bool operator==(const Item&) const = default;
    };

    struct Situation {
        bool isEditingSnippet = false;
        bool canCreateSnippet = false;
        bool isEditMode = true;
        std::optional<LaunchTarget> launchTarget;
        bool operator==(const Situation&) const = default;
    };

    // The buttons of a situation, left to right.
    static QList<Item> items(const Situation& situation);

    explicit DetailToolbar(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSituation(const Situation& situation);
    // The shown button of the action, or null.
    QToolButton* button(Action action) const;
    QList<QToolButton*> buttons() const { return buttons_; }

    // Shows `action` as an icon button before the title; its help text is
    // the action's tool tip. Called once.
    void setLeadingAction(QAction* action, const QString& symbol);
    QToolButton* leadingButton() const { return leading_; }

signals:
    void triggered(DetailToolbar::Action action);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Draws the icons and the accent titles in the palette's colours.
    void applyColors();

    QHBoxLayout* row_ = nullptr;
    QToolButton* leading_ = nullptr;
    QString leadingSymbol_;
    QLabel* title_ = nullptr;
    QHBoxLayout* itemsLayout_ = nullptr;
    QList<QToolButton*> buttons_;
    QList<Item> items_; // of buttons_, index for index
    std::optional<Situation> situation_;
};
