/*
 * Keeps a record for each snippet of its card and the values last worked out for it, and passes
 * the card its content, presentation and drag payload on refresh. A card has to come from make
 * first, since refresh does nothing for an identifier without a record. The records don't own the
 * widgets, so a card must leave through take before it is deleted.
 */
#include "app/SnippetListCards.h"

#include "app/SnippetListScreenModel.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/VariableRevertController.h"
#include "editor/SyntaxPaletteStore.h"
#include "platform/Appearance.h"
#include "sidebar/SnippetDragPayload.h"

SnippetCard* SnippetListCards::make(const QUuid& id, QWidget* parent)
{
    auto* card = new SnippetCard(sources_.highlighter, sources_.clipboard, sources_.appearance,
                                 measures_, sources_.timers, parent);
    made_.insert(id, Made{card});
    return card;
}

SnippetCard* SnippetListCards::take(const QUuid& id)
{
    // For an unknown identifier QHash::take returns a default Made, whose card is null.
    return made_.take(id).card;
}

SnippetCard* SnippetListCards::card(const QUuid& id) const
{
    const auto made = made_.constFind(id);
    return made == made_.constEnd() ? nullptr : made->card;
}

// The line limit passed on is 4 for a capped card, even one showing a copy, 12 for an uncapped
// card showing a copy, and 0 otherwise.
void SnippetListCards::refresh(const Snippet& snippet, quint64 revision, const Marks& marks,
                               const QUuid& listID)
{
    const QUuid& id = snippet.id;
    const auto found = made_.find(id);
    if (found == made_.end())
        return;
    Made& made = *found;
    const SnippetListScreenModel& model = sources_.model;
    const bool expanded = model.expandedCardID() == id;
    const double width = model.cardContentWidth();
    // valuesFor covers the first refresh: a collapsed snippet at revision 0 and width 0 would
    // match the defaults of a new record and keep its empty values.
    if (!made.valuesFor || made.revision != revision || made.expanded != expanded ||
        made.width != width) {
        made.values = SnippetCardValues::make(snippet, expanded, width, measures_);
        // The text or the expansion may have changed, so the stored whole text is dropped; null
        // means it has yet to be built.
        made.wholePreview = QString();
        made.valuesFor = true;
        made.revision = revision;
        made.expanded = expanded;
        made.width = width;
    }

    const ColorScheme scheme = sources_.appearance.current();
    VariableRevertController& revert = sources_.revertController;
    SnippetHighlightedPreview::View::Inputs inputs;
    inputs.request.palette = sources_.palettes.palette(scheme);
    inputs.request.scheme = scheme;
    inputs.request.fontSize = SnippetCardValues::previewFontSize;
    inputs.request.codeColoured = made.values.codeColoured;
    const std::optional<VariableRevertController::CardDisplay> copied = revert.cardDisplay(snippet);
    if (copied)
        inputs.request.variableOverride = copied->text;
    // The values of a copy line up with the whole text only: while they are
    // shown, a card given the start of its text is given all of it, once.
    if (inputs.request.variableOverride && made.values.previewIsStart) {
        if (made.wholePreview.isNull())
            made.wholePreview = SnippetCardValues::wholePreviewText(snippet, expanded);
        inputs.request.content = made.wholePreview;
    } else {
        // The whole text is no longer needed, so its memory isn't held until the next change of
        // values.
        made.wholePreview = QString();
        inputs.request.content = made.values.previewText;
    }
    if (copied && !copied->fillStates.isEmpty()) {
        QList<SnippetHighlightedPreview::FillState> fill;
        for (const auto& s : copied->fillStates)
            fill.append({s.placeholderInner, s.displayInner, s.leadingPlaceholderCharCount});
        inputs.request.fillStates = fill;
    }
    // A copy's values can make the text any length: the card then shows no
    // more lines than an expanded card.
    inputs.maxLines = made.values.capped ? SnippetCardValues::cappedMaxLines
                      : copied           ? SnippetCardValues::expandedMaxLines
                                         : 0;
    made.card->setContent(snippet, made.values, inputs);

    SnippetCardState state;
    state.hovered = model.hoveredCardID() == id;
    state.pressed = model.pressedCardID() == id;
    // An empty optional equals no identifier, so without a mark this is false for every card.
    state.copied = marks.copied == id;
    state.selected = model.selectedSnippetIDs().contains(id);
    state.pressLookSuppressed = marks.suppressed == id;
    AppPortMonitor& monitor = sources_.portMonitor;
    state.port = monitor.port(snippet);
    // The port is tested first, so a snippet without one is never looked up and counts as not
    // running.
    state.running = state.port && monitor.running().contains(*state.port);
    made.card->setPresentation(SnippetCardPresentation::make(snippet, made.values, state), scheme);
    made.card->setDragPayload(SnippetDragPayload{listID, id});
}
