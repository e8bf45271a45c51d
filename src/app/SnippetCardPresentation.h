// What one snippet card offers around its text, worked out from the snippet
// and the list's state: the look of its surface, whether its toolbar shows
// and what it holds (Edit, "Not reviewed", the app controls or the launch
// chip with its target menu) control by control, how a shown toolbar turns
// into the next one, the feedback after a use, the accessible name and hint,
// and the items of its context menu. Pure; the card widget draws it and
// reports the chosen action with the snippet's identifier.
#pragma once

#include "app/AppRunControls.h"
#include "app/SnippetCardButtonStyle.h"
#include "app/SnippetCardValues.h"
#include "editor/LaunchSettingsForm.h"
#include "library/Snippet.h"

#include <QList>
#include <QString>

#include <optional>

// What a card can ask the list to do with its snippet.
enum class SnippetCardAction {
    copy,           // the primary action: copy, launch, or start or open an app
    edit,           // open in the editor
    read,           // open in the read view ("View N more lines")
    toggleExpanded, // the chevron
    startApp,
    stopApp,
    openApp,
    resetCounter,
    moveToBin,
};

// The list's state as far as one card is concerned.
struct SnippetCardState {
    bool hovered = false;
    bool pressed = false; // the mouse button is down on the card
    bool copied = false;  // the card shows its feedback
    bool selected = false;
    bool pressLookSuppressed = false;
    std::optional<int> port; // of an app card, as the port monitor knows it
    bool running = false;    // something answers on that port
    bool operator==(const SnippetCardState&) const = default;
};

struct SnippetCardPresentation {
    struct MenuItem {
        QString title;
        QString symbol;
        SnippetCardAction action = SnippetCardAction::edit;
        bool separator = false; // a divider; the other fields are unused
        bool destructive = false;
        bool operator==(const MenuItem&) const = default;
    };

    // The launch chip of a card with a target that is not an app card.
    struct LaunchChip {
        QString title; // "Launch in " and the application name
        std::optional<LaunchTarget> current;
        bool operator==(const LaunchChip&) const = default;
    };

    // The trailing toolbar; absent while hidden.
    struct Toolbar {
        bool edit = false;
        bool reviewBadge = false;
        QList<AppRunControls::Item> appRun; // an app card's controls
        std::optional<LaunchChip> launchChip;
        bool operator==(const Toolbar&) const = default;
    };

    // One control of a toolbar chip.
    struct Control {
        enum class Kind {
            button,     // a title (and icon) that triggers `action`
            iconButton, // narrow, the icon alone
            status,     // a running app's status, not a button
            divider,
            targetMenu, // the chevron that opens the launch targets
        };
        Kind kind = Kind::button;
        QString title;
        QString symbol;
        QString help;
        QString accessibleName;
        SnippetCardAction action = SnippetCardAction::copy;
        // targetMenu: the rows of its menu and the target checked in it.
        QList<LaunchTargetPickerItem> targets;
        std::optional<LaunchTarget> current;
        bool operator==(const Control&) const;
    };
    // The toolbar from left to right: chips of controls, and the review
    // badge between the Edit chip and the others.
    struct Part {
        enum class Kind { editChip, reviewBadge, chip };
        Kind kind = Kind::chip;
        QList<Control> controls;
        bool operator==(const Part&) const = default;
    };
    static QList<Part> toolbarParts(const Toolbar& toolbar);

    // How the card turns the toolbar it shows into the one wanted now.
    struct ToolbarChange {
        bool remake = false;      // made anew, or taken away when none is wanted
        bool fadeOut = false;     // the old one eases out: none is wanted
        bool fadeIn = false;      // one appears where there was none
        bool editFadesIn = false; // beside a chip that stays, Edit eases in alone
        bool operator==(const ToolbarChange&) const = default;
    };
    // `coloursChanged`: the scheme changed since the shown one was made.
    static ToolbarChange toolbarChange(const std::optional<Toolbar>& shown,
                                       const std::optional<Toolbar>& wanted, bool coloursChanged);

    SnippetCardButtonStyle style;
    std::optional<Toolbar> toolbar;
    // The toolbar as the card shows it while hovered, whether it is shown
    // now or not: the card keeps room for it so that no text lies under it
    // and the text does not move when the pointer comes and goes.
    Toolbar hoveredToolbar;
    CardContent::Feedback feedback;
    bool feedbackShown = false;
    QString accessibleName;
    QString accessibilityHint;
    QList<MenuItem> menu;

    bool operator==(const SnippetCardPresentation&) const = default;

    // `values` are the card's line values (they hold what comes from its text).
    static SnippetCardPresentation make(const Snippet& snippet, const SnippetCardValues& values,
                                        const SnippetCardState& state);
};
