// The fill form "Fill in variables" for snippets used from outside the main
// window: shown in a small floating window (VariableFillPanel) in front of
// whatever application the user is in. One form at a time; a new one
// replaces the one open. The form's two buttons run what the form was opened
// for: a copy form's Copy renders the answers and copies.
#pragma once

#include "delivery/SnippetCopier.h"
#include "delivery/VariableFillAnswers.h"
#include "library/Snippet.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class FocusReturn;

class VariableFillPanelController : public QObject {
    Q_OBJECT
public:
    VariableFillPanelController(SnippetCopier::Services copier, FocusReturn& focus,
                                QObject* parent = nullptr);

    // The copy form for `snippet` (its variables brought up to date), asking
    // `asked` with empty answers. Returns at once.
    void present(const Snippet& snippet, const QList<CustomVariable>& asked);

    // The snippet of the form on screen; absent when none is.
    const std::optional<Snippet>& formSnippet() const { return form_; }
    // The answers the form reads and writes.
    VariableFillAnswers& model() { return model_; }

    // The form's Copy, and its Cancel or Escape.
    void copyRendered();
    void cancel();
    // The window's close button.
    void windowWillClose();

    // Where a panel of `size` goes on a screen whose available area is
    // `visible`: centred across, a tenth of the height above the middle,
    // inside the area, its bottom edge on the area's when it is too tall.
    static QPoint placePanel(const QRect& visible, const QSize& size);

signals:
    // The form opened, was replaced or closed.
    void formChanged();

private:
    // The copy form's Copy: the answers applied, the text rendered and copied.
    void copyFromPanel();
    void seedModel(const QList<CustomVariable>& variables);
    void closeWindows();

    SnippetCopier::Services copier_;
    FocusReturn& focus_;
    VariableFillAnswers model_;
    std::optional<Snippet> form_;
    // What the open form's buttons do.
    std::function<void()> onCopyRendered_;
    std::function<void()> onCancel_;
};
