// The card widgets the snippet list has made, one per snippet on screen or
// near it, and what each is given: its line values (worked out again only
// when the snippet's text revision, its expansion or the list's measured
// preview width changed), the preview's inputs in the palette of the
// scheme with the values of the snippet's last copy, and its presentation
// from the list's state. The list lays the cards out and wires their
// signals; this keeps what they show current.
#pragma once

#include "app/SnippetCard.h"
#include "app/SnippetCardMeasures.h"
#include "app/SnippetCardValues.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <optional>

class AppPortMonitor;
class SnippetListScreenModel;
class SyntaxPaletteStore;
class VariableRevertController;

class SnippetListCards {
public:
    struct Sources {
        SnippetListScreenModel& model;
        AppPortMonitor& portMonitor;
        VariableRevertController& revertController;
        SyntaxPaletteStore& palettes;
        SharedHighlighter& highlighter;
        Clipboard& clipboard;
        const Appearance& appearance;
        Timers& timers;
    };
    // The cards the list marks beyond its model's state.
    struct Marks {
        std::optional<QUuid> copied;
        std::optional<QUuid> suppressed;
    };

    explicit SnippetListCards(Sources sources) : sources_(sources) {}

    // A new card for the snippet, in `parent`; given its content by refresh.
    SnippetCard* make(const QUuid& id, QWidget* parent);
    // Gives the snippet's card, if one was made, what it shows now.
    void refresh(const Snippet& snippet, quint64 revision, const Marks& marks, const QUuid& listID);
    // Forgets the snippet's card and hands it over; null when none was made.
    SnippetCard* take(const QUuid& id);

    SnippetCard* card(const QUuid& id) const;
    bool contains(const QUuid& id) const { return made_.contains(id); }
    QList<QUuid> ids() const { return made_.keys(); }

private:
    // A card with the values it was last given.
    struct Made {
        SnippetCard* card = nullptr;
        SnippetCardValues values;
        bool valuesFor = false; // values are current for `revision`, `expanded`, `width`
        quint64 revision = 0;
        bool expanded = false;
        double width = 0;
        // The whole preview text while the values of a copy are shown on a
        // card whose values hold only its start.
        QString wholePreview;
    };

    Sources sources_;
    // The cards' line counts and toolbar sizes, for as long as the list lives.
    SnippetCardMeasures measures_;
    QHash<QUuid, Made> made_;
};
