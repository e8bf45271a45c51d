// The read view's widgets and update step.
#include "editor/SnippetHighlightedDocumentView.h"

#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace SnippetHighlightedPreview;

SnippetHighlightedDocumentView::SnippetHighlightedDocumentView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 0);
    layout->setSpacing(10);
    header_ = new SnippetDescriptionViews::EditorRow(QString(), false, this);
    text_ = new QTextEdit(this);
    text_->setReadOnly(true);
    text_->setAcceptRichText(false);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setContentsMargins(36 - 4, 0, 36 - 4, 0);
    text_->viewport()->setAutoFillBackground(false);
    text_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    layout->addWidget(header_);
    layout->addWidget(text_, 1);
    connect(text_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { emit scrollOffsetChanged(value); });
}

void SnippetHighlightedDocumentView::setInputs(const Inputs& inputs)
{
    inputs_ = inputs;
    inputs_.request.fillStates.reset();
    if (!lastRenderedDescription_ || *lastRenderedDescription_ != inputs.description) {
        lastRenderedDescription_ = inputs.description;
        header_->setDescription(inputs.description);
    }
    if (const std::optional<StyledText> rendering = cachedRendering(inputs_.request)) {
        show(displayedText(*rendering, inputs_.request));
        return;
    }
    const int g = ++*generation_;
    QPointer<SnippetHighlightedDocumentView> self(this);
    const PreviewRequest request = inputs_.request;
    startBackgroundRender(request, generation_, g, CacheWrites::HighlightAndRender,
                          [self, request](const StyledText& rendering) {
                              if (self)
                                  self->show(displayedText(rendering, request));
                          });
}

void SnippetHighlightedDocumentView::show(const StyledText& text)
{
    shown_ = text;
    text.fill(text_->document());
}
