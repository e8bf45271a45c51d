// The read view's widgets and update step.
#include "editor/SnippetHighlightedDocumentView.h"

#include "editor/SyntaxColoring.h"

#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace SnippetHighlightedPreview;

SnippetHighlightedDocumentView::SnippetHighlightedDocumentView(SharedHighlighter& highlighter,
                                                               QWidget* parent)
    : QWidget(parent), highlighter_(highlighter)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    coloringOffLabel_ = new QLabel(SyntaxColoring::coloringOffNote(), this);
    coloringOffLabel_->setWordWrap(true);
    coloringOffLabel_->setContentsMargins(36, 6, 36, 0);
    coloringOffLabel_->setForegroundRole(QPalette::PlaceholderText);
    coloringOffLabel_->hide();
    layout->addWidget(coloringOffLabel_);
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
    Inputs wanted = inputs;
    wanted.request.fillStates.reset();
    // The view shows the whole snippet: its own length decides, and the note
    // says so whenever colouring is off.
    wanted.request.codeColoured = SyntaxColoring::coloursCode(wanted.request.content);
    // The pane updates often with nothing new for this view; a long text
    // costs its rendering and layout each time it is put in again.
    if (hasInputs_ && wanted == inputs_)
        return;
    hasInputs_ = true;
    inputs_ = std::move(wanted);
    coloringOffLabel_->setVisible(!inputs_.request.codeColoured);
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
    startBackgroundRender(
        highlighter_, renderKey_, inputs_.request, keys, generation_, g,
        CacheWrites::HighlightAndRender,
        [self, request = inputs_.request](const StyledText&, const StyledText& shown) {
            // Shown only while the view still asks for this
            // text: not once it was put away, nor after a
            // later text was shown from the caches.
            if (self && self->hasInputs_ && self->inputs_.request == request)
                self->display(shown);
        });
}

void SnippetHighlightedDocumentView::release()
{
    highlighter_.cancel(renderKey_);
    hasInputs_ = false;
    shown_ = StyledText();
    text_->document()->clear();
}

void SnippetHighlightedDocumentView::display(const StyledText& text)
{
    shown_ = text;
    QTextDocument* document = text_->document();
    // The view holds no caret while the text goes in: one at the start
    // would be carried to the end, and showing it would lay out the whole
    // text at once rather than a screen at a time.
    text_->setTextCursor(QTextCursor());
    text_->beginReplacingText(text.text());
    text.fill(document);
    text_->endReplacingText();
    text_->setTextCursor(QTextCursor(document));
}
