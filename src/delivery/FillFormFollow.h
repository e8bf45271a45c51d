// An open fill form while the library's version of its snippet changes (an
// agent's update, an edit in the main window, a restore): the form takes the
// new version, so that what it copies or launches is what the library holds.
// The answers already given stay with the variables still asked, by key, and
// each choice stays with a choice control that still stands in the same
// place with the same options. A snippet that left the library leaves the
// form nothing to fill, whether it went alone or with its list or folder to
// the Bin. All three forms (the main window's sheet, the search
// panel's and the agent's fill window) follow their snippet through this.
#pragma once

#include "library/Snippet.h"
#include "template/VariableOptionScanner.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace FillFormFollow {

struct Followed {
    enum class Kind {
        // What the form asks and renders is the same: its questions stay as
        // they are, and `snippet` carries the rest (review mark, description).
        unchanged,
        // The text, its variables or where it goes changed: the form is built
        // again for `snippet`, with `values` and `selections` as its answers.
        edited,
        // No longer in the library.
        removed,
    };
    Kind kind = Kind::unchanged;
    Snippet snippet;
    QHash<QString, QString> values;
    ChoiceAnswers selections;
};

// Makes a library snippet into the form's: variables brought up to date and
// whatever this form never asks taken out.
using Prepare = std::function<Snippet(Snippet)>;

// `shown` is the form's snippet (made by `prepare`), `current` the
// library's version now, none when it is gone. A new question starts from
// the `seed` value under its key, else empty.
Followed follow(const Snippet& shown, const std::optional<Snippet>& current, const Prepare& prepare,
                const QHash<QString, QString>& values, const ChoiceAnswers& selections,
                const QHash<QString, QString>& seed = {});

} // namespace FillFormFollow
