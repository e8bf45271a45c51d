// One whole snippet, read-only, in the detail pane's read mode: the
// description line on top and the card text rendered exactly like a card
// preview (shared caches and render path) in a scrolling, selectable text
// view. Reports its vertical scroll offset. A text too long to colour shows
// under the editor's note saying so.
#pragma once

#include "editor/HeaderHostingTextView.h"
#include "editor/PreviewRendering.h"
#include "editor/SnippetDescriptionViews.h"

#include <QWidget>

#include <memory>

class QLabel;

class SnippetHighlightedDocumentView : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        SnippetHighlightedPreview::PreviewRequest request; // no fill states here
        QString description;
        bool operator==(const Inputs&) const = default;
    };

    explicit SnippetHighlightedDocumentView(SharedHighlighter& highlighter,
                                            QWidget* parent = nullptr);
    ~SnippetHighlightedDocumentView() override;

    // The view's update step: header when the description changed, then the text.
    void setInputs(const Inputs& inputs);
    // Lets go of the text shown and its layout, for a view put away: a long
    // text's layout holds hundreds of bytes a line. The next inputs are
    // shown afresh.
    void release();

    int generation() const { return generation_->load(); }
    const StyledText& shownText() const { return shown_; }
    HeaderHostingTextView* textView() const { return text_; }
    // The note above a text too long to colour.
    QLabel* coloringOffLabel() const { return coloringOffLabel_; }
    SnippetDescriptionViews::EditorRow* header() const { return header_; }

signals:
    void scrollOffsetChanged(double offset);

private:
    void display(const StyledText& text);
    void installHeader();

    Inputs inputs_;
    bool hasInputs_ = false;
    std::optional<QString> lastRenderedDescription_;
    SnippetHighlightedPreview::PreviewKeyMemo keys_;
    SharedHighlighter& highlighter_;
    const SharedHighlighter::Key renderKey_ = SharedHighlighter::newKey();
    SnippetHighlightedPreview::Generation generation_ = std::make_shared<std::atomic<int>>(0);
    StyledText shown_;
    SnippetDescriptionViews::EditorRow* header_ = nullptr;
    HeaderHostingTextView* text_ = nullptr;
    QLabel* coloringOffLabel_ = nullptr;
};
