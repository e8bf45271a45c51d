// The read view's widgets and update step.
#include "editor/SnippetHighlightedDocumentView.h"

#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace SnippetHighlightedPreview;

SnippetHighlightedDocumentView::SnippetHighlightedDocumentView(SharedHighlighter& highlighter,
                                                               QWidget* parent)
    : QWidget(parent), highlighter_(highlighter)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text_ = new HeaderHostingTextView(this);
    text_->setReadOnly(true);
    text_->setAcceptRichText(false);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->viewport()->setAutoFillBackground(false);
    text_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    text_->setHorizontalTextInset(36);
    text_->setBaseTextInsetHeight(24);
    header_ = new SnippetDescriptionViews::EditorRow(QString(), false, text_);
    installHeader();
    layout->addWidget(text_);
    connect(text_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { emit scrollOffsetChanged(value); });
}

SnippetHighlightedDocumentView::~SnippetHighlightedDocumentView()
{
    highlighter_.cancel(renderKey_);
}

void SnippetHighlightedDocumentView::installHeader()
{
    text_->setHeaderView(header_, header_->sizeHint().height());
}

void SnippetHighlightedDocumentView::setInputs(const Inputs& inputs)
{
    inputs_ = inputs;
    inputs_.request.fillStates.reset();
    if (!lastRenderedDescription_ || *lastRenderedDescription_ != inputs.description) {
        lastRenderedDescription_ = inputs.description;
        header_->setDescription(inputs.description);
        installHeader();
    }
    const PreviewKeys& keys = keys_.keysFor(inputs_.request);
    if (const std::optional<StyledText> rendering =
            cachedRendering(highlighter_.previewCache(), inputs_.request, keys)) {
        display(displayedText(*rendering, inputs_.request));
        return;
    }
    const int g = ++*generation_;
    QPointer<SnippetHighlightedDocumentView> self(this);
    startBackgroundRender(highlighter_, renderKey_, inputs_.request, keys, generation_, g,
                          CacheWrites::HighlightAndRender,
                          [self](const StyledText&, const StyledText& shown) {
                              if (self)
                                  self->display(shown);
                          });
}

void SnippetHighlightedDocumentView::display(const StyledText& text)
{
    shown_ = text;
    text.fill(text_->document());
}
