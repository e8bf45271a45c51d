#include "app/SnippetCardPresentation.h"

#include <QSet>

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
    QSet<int> running;
    if (state.port && state.running)
        running.insert(*state.port);
    if (!state.copied && (state.hovered || snippet.launchTarget)) {
        Toolbar toolbar;
        toolbar.edit = state.hovered;
        if (snippet.launchTarget) {
            toolbar.reviewBadge = snippet.needsReview;
            if (appCard)
                toolbar.appRun = AppRunControls::items(snippet, state.port, running);
            else
                toolbar.launchChip =
                    LaunchChip{QStringLiteral("Launch in ") + snippet.launchTarget->displayName(),
                               snippet.launchTarget};
        }
        p.toolbar = toolbar;
    }

    p.feedback = CardContent::feedback(snippet);
    p.feedbackShown = state.copied;
    p.accessibleName = values.dragTitle;
    p.accessibilityHint = CardContent::accessibilityHint(snippet, state.port, running);

    using A = SnippetCardAction;
    p.menu.append({QStringLiteral("Edit"), QStringLiteral("pencil"), A::edit});
    if (appCard) {
        p.menu.append({{}, {}, A::edit, true});
        p.menu.append({QStringLiteral("Start"), QStringLiteral("play.fill"), A::startApp});
        p.menu.append({QStringLiteral("Stop"), QStringLiteral("stop.fill"), A::stopApp});
        if (state.port)
            p.menu.append(
                {QStringLiteral("Open in Browser"), QStringLiteral("arrow.up.right"), A::openApp});
        p.menu.append({{}, {}, A::edit, true});
    }
    if (values.offersCounterReset)
        p.menu.append({QStringLiteral("Reset counter to 0"),
                       QStringLiteral("arrow.counterclockwise"), A::resetCounter});
    p.menu.append(
        {QStringLiteral("Move to Bin"), QStringLiteral("trash"), A::moveToBin, false, true});
    return p;
}
