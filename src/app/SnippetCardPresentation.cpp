// Working out a card's presentation and its toolbar's controls.
#include "app/SnippetCardPresentation.h"

#include <QSet>

namespace {

// Decides whether two menu rows count as the same when controls are compared; a field left out
// here would not make a toolbar differ.
bool samePickerItem(const LaunchTargetPickerItem& a, const LaunchTargetPickerItem& b)
{
    return a.isDivider == b.isDivider && a.target == b.target && a.title == b.title;
}

// Gives start and stop their own actions and everything else openApp. For a status or a divider
// the value has no effect, as the toolbar makes no button of them.
SnippetCardAction actionOf(AppRunControls::Item::Kind kind)
{
    using Kind = AppRunControls::Item::Kind;
    switch (kind) {
    case Kind::start:
        return SnippetCardAction::startApp;
    case Kind::stop:
        return SnippetCardAction::stopApp;
    case Kind::open:
    case Kind::status:
    case Kind::divider:
        break;
    }
    return SnippetCardAction::openApp;
}

} // namespace

// Passing both ends of both lists to std::equal makes lists of different lengths unequal instead
// of reading past the shorter one.
bool SnippetCardPresentation::Control::operator==(const Control& other) const
{
    return kind == other.kind && title == other.title && symbol == other.symbol &&
           help == other.help && accessibleName == other.accessibleName && action == other.action &&
           current == other.current &&
           std::equal(targets.begin(), targets.end(), other.targets.begin(), other.targets.end(),
                      samePickerItem);
}

// Appends the parts in the order they are laid out, so moving a block here moves its chip on
// screen. A toolbar with nothing set gives an empty list.
QList<SnippetCardPresentation::Part> SnippetCardPresentation::toolbarParts(const Toolbar& toolbar)
{
    using Kind = Control::Kind;
    QList<Part> parts;
    if (toolbar.edit) {
        Control edit{Kind::button, QStringLiteral("Edit"), QStringLiteral("pencil")};
        edit.accessibleName = QStringLiteral("Edit snippet");
        edit.action = SnippetCardAction::edit;
        parts.append({Part::Kind::editChip, {edit}});
    }
    if (toolbar.reviewBadge)
        parts.append({Part::Kind::reviewBadge, {}});
    if (!toolbar.appRun.isEmpty()) {
        // All app controls share this one chip, whose kind is the default, Part::Kind::chip.
        Part chip;
        for (const AppRunControls::Item& item : toolbar.appRun) {
            using ItemKind = AppRunControls::Item::Kind;
            // Start and stop fall through to a titled button; open is reduced to its icon.
            Control control{item.kind == ItemKind::divider  ? Kind::divider
                            : item.kind == ItemKind::status ? Kind::status
                            : item.kind == ItemKind::open   ? Kind::iconButton
                                                            : Kind::button,
                            item.title,
                            item.symbol,
                            item.help,
                            item.accessibleName,
                            actionOf(item.kind)};
            chip.controls.append(control);
        }
        parts.append(chip);
    }
    if (toolbar.launchChip) {
        Control launch{Kind::button, toolbar.launchChip->title, QStringLiteral("paperplane")};
        // Launching is the card's primary action, so it is reported as copy. The toolbar widget
        // also recognises the launch button by this action when it sets the padding.
        launch.action = SnippetCardAction::copy;
        Control picker{Kind::targetMenu, {}, QStringLiteral("chevron.down")};
        picker.accessibleName = QStringLiteral("Choose where to launch");
        picker.targets = launchTargetPickerItems();
        picker.current = toolbar.launchChip->current;
        parts.append({Part::Kind::chip, {launch, Control{Kind::divider}, picker}});
    }
    return parts;
}

SnippetCardPresentation::ToolbarChange
SnippetCardPresentation::toolbarChange(const std::optional<Toolbar>& shown,
                                       const std::optional<Toolbar>& wanted, bool coloursChanged)
{
    // When the two are equal, only new colours call for a remake, and only if there is a toolbar:
    // with neither shown nor wanted there is nothing to recolour.
    if (wanted == shown && (!wanted || !coloursChanged))
        return {};
    ToolbarChange change;
    change.remake = true;
    change.fadeOut = shown && !wanted;
    change.fadeIn = !shown && wanted;
    // When a launch chip alone gains Edit on hover, remake and editFadesIn are set and fadeIn is
    // not, so the chip itself does not blink. Losing Edit again sets remake alone.
    change.editFadesIn = shown && wanted && wanted->edit && !shown->edit;
    return change;
}

// Fills hoveredToolbar first, whatever the pointer does, and then derives the shown toolbar from
// it, so the two differ at most in Edit.
SnippetCardPresentation SnippetCardPresentation::make(const Snippet& snippet,
                                                      const SnippetCardValues& values,
                                                      const SnippetCardState& state)
{
    SnippetCardPresentation p;
    p.style.isHovered = state.hovered;
    p.style.isCopied = state.copied;
    p.style.isSelected = state.selected;
    p.style.isPressedExternally = state.pressed;
    p.style.ignorePressVisual = state.pressLookSuppressed;

    const bool appCard = CardContent::isAppCard(snippet);
    // Holds at most this card's own port, in the set form the calls below take. Without a known
    // port it stays empty, even if `running` is set.
    QSet<int> running;
    if (state.port && state.running)
        running.insert(*state.port);
    p.hoveredToolbar.edit = true;
    if (snippet.launchTarget) {
        p.hoveredToolbar.reviewBadge = snippet.needsReview;
        if (appCard)
            p.hoveredToolbar.appRun = AppRunControls::items(snippet, state.port, running);
        else
            p.hoveredToolbar.launchChip =
                LaunchChip{QStringLiteral("Launch in ") + snippet.launchTarget->displayName(),
                           snippet.launchTarget};
    }
    // The feedback takes precedence: a copied card shows no toolbar even while hovered. Otherwise
    // a card with a launch target keeps its toolbar all the time, and one without a target shows
    // it only on hover.
    if (!state.copied && (state.hovered || snippet.launchTarget)) {
        p.toolbar = p.hoveredToolbar;
        p.toolbar->edit = state.hovered;
    }

    p.feedback = CardContent::feedback(snippet);
    p.feedbackShown = state.copied;
    p.accessibleName = values.dragTitle;
    p.accessibilityHint = CardContent::accessibilityHint(snippet, state.port, running);

    using A = SnippetCardAction;
    p.menu.append({QStringLiteral("Edit"), QStringLiteral("pencil"), A::edit});
    if (appCard) {
        // The action of a separator is a placeholder that the aggregate needs before the flag.
        p.menu.append({{}, {}, A::edit, true});
        p.menu.append({QStringLiteral("Start"), QStringLiteral("play.fill"), A::startApp});
        p.menu.append({QStringLiteral("Stop"), QStringLiteral("stop.fill"), A::stopApp});
        // This row depends on a known port alone, not on whether something answers there.
        if (state.port)
            p.menu.append(
                {QStringLiteral("Open in Browser"), QStringLiteral("arrow.up.right"), A::openApp});
        p.menu.append({{}, {}, A::edit, true});
    }
    if (values.offersCounterReset)
        p.menu.append({QStringLiteral("Reset counter to 0"),
                       QStringLiteral("arrow.counterclockwise"), A::resetCounter});
    // The two flags are separator and destructive, in that order.
    p.menu.append(
        {QStringLiteral("Move to Bin"), QStringLiteral("trash"), A::moveToBin, false, true});
    return p;
}
