#include "editor/SnippetEditor.h"
#include "platform/Appearance.h"

#include "editor/EditorDescriptionField.h"
#include "editor/EditorHighlighter.h"
#include "editor/FocusAwareTextView.h"
#include "editor/SharedHighlighter.h"
#include "editor/SyntaxColoring.h"

#include <QAbstractUndoItem>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

SnippetEditor::SegmentHighlighter segmentHighlighterOf(SharedHighlighter& highlighter)
{
    return [&highlighter](const QString& text, ColorScheme scheme, double proseIntensity) {
        return highlighter.editorColoring(text, scheme, SnippetEditor::fontSize,
                                          SnippetEditor::codeFontDelta, proseIntensity);
    };
}

FontStyle editorFont()
{
    return FontStyle{true, SnippetEditor::fontSize, false, false};
}

// The last entry of each of the editor's own edits. The document merges a
// typed character into the insertion just before it on the undo stack, even
// one that ends an edit block; an entry of another kind at the block's end
// keeps the typing that follows a command a step of its own.
class StepBoundary : public QAbstractUndoItem {
public:
    void undo() override {}
    void redo() override {}
};

} // namespace

SnippetEditor::SnippetEditor(SharedHighlighter& highlighter, Timers& timers, QWidget* parent)
    : SnippetEditor(Timing{}, segmentHighlighterOf(highlighter), timers, parent)
{
}

SnippetEditor::SnippetEditor(Timing timing, SegmentHighlighter highlighter, Timers& timers,
                             QWidget* parent)
    : QWidget(parent), segmentHighlighter_(std::move(highlighter)), scheme_(ColorScheme::Light)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    coloringOffLabel_ = new QLabel(coloringOffNote(), this);
    coloringOffLabel_->setWordWrap(true);
    coloringOffLabel_->setContentsMargins(int(horizontalTextInset), 6, int(horizontalTextInset), 0);
    coloringOffLabel_->setForegroundRole(QPalette::PlaceholderText);
    coloringOffLabel_->hide();
    layout->addWidget(coloringOffLabel_);

    textView_ = new FocusAwareTextView(this);
    textView_->setAcceptRichText(false);
    // The pane's background shows through.
    textView_->viewport()->setAutoFillBackground(false);
    textView_->setAutoFillBackground(false);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(Appearance::qtPointSize(fontSize));
    textView_->setFont(font);
    textView_->document()->setDefaultFont(font);
    textView_->setHorizontalTextInset(horizontalTextInset);
    textView_->setBaseTextInsetHeight(baseTextInsetHeight);
    layout->addWidget(textView_);

    highlighter_ = new EditorHighlighter(textView_->document());
    highlighter_->typingStyle = [this](const StyledText& old, qsizetype position) {
        return typingStyle(old, position);
    };
    // An edit that takes the text past the limit (a paste, say) turns
    // colouring off, and one that brings it back turns it on again; the note
    // follows at the colouring scheduled after every edit.
    highlighter_->formatsText = [](const QString& text) {
        return SyntaxColoring::coloursCode(text);
    };

    descriptionField_ = new EditorDescriptionField;
    descriptionField_->onDescriptionChanged = [this](const QString& description) {
        emit descriptionChanged(description);
    };
    textView_->setHeaderView(descriptionField_, descriptionField_->sizeHint().height());
    descriptionField_->lineEdit()->installEventFilter(this);

    completion_ = new EditorCompletion(
        {this, textView_, [this] { return text(); }, [this] { return customVariables_; },
         [this](const TextEdit& edit) { applyEdit(edit); },
         [this](const QString& name) { emit customVariableCreated(name); }},
        this);

    textView_->onFocusChanged = [this](bool focused) { handleFocusChange(focused); };
    textView_->onKeyDown = [this](QKeyEvent* event) { return handleKey(event); };
    connect(textView_, &QTextEdit::textChanged, this, &SnippetEditor::userTextChanged);
    connect(textView_, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!applyingEdit_ && completion_->panel())
            completion_->update();
    });
    observeScrollOffset(textView_, [this](double offset) {
        emit scrollOffsetChanged(offset);
        completion_->place();
    });

    updateProseColor();
    hiddenEffect_ = new QGraphicsOpacityEffect(textView_);
    hiddenEffect_->setOpacity(0);
    textView_->setGraphicsEffect(hiddenEffect_);
    coloring_ = new EditorColoringSchedule(
        timing,
        {[this] { return text(); }, [this](const QString&) { return startColoring(); },
         [this](const QString& text, const StyledText& result) { applyHighlight(text, result); },
         [this] { reveal(); }},
        timers, this);
    loadText(QString());
}

SnippetEditor::~SnippetEditor()
{
    // The text view outlives this part of the destruction and reports losing focus.
    textView_->onFocusChanged = nullptr;
    textView_->onKeyDown = nullptr;
    disconnect(textView_, nullptr, this, nullptr);
    delete completion_;
}

QString SnippetEditor::text() const
{
    return highlighter_->text();
}

void SnippetEditor::setText(const QString& text)
{
    loadText(text);
}

void SnippetEditor::replaceText(const QString& text)
{
    const QString current = this->text();
    if (text == current)
        return;
    const qsizetype caret = std::min(selection().location, text.size());
    applyEdit({{0, current.size()}, text, {caret, 0}});
}

void SnippetEditor::showStoredText(const QString& text)
{
    if (text == this->text())
        return;
    applyEdit(EditorTextCommands::replacementEdit(this->text(), text, selection()), false, true);
}

bool SnippetEditor::isColoringText() const
{
    return highlighter_->isFormatting();
}

QString SnippetEditor::coloringOffNote()
{
    return SyntaxColoring::coloringOffNote();
}

void SnippetEditor::loadText(const QString& text)
{
    applyingEdit_ = true;
    completion_->dismiss();
    const bool colored = SyntaxColoring::coloursCode(text);
    // Code in its own font from the start: the colouring that follows only
    // changes colours, which needs no new layout of the text.
    highlighter_->expectText(
        colored ? SyntaxColoring::highlightSegments(parseCodeFenceSegments(text), scheme_, fontSize,
                                                    codeFontDelta, false, proseColor(), {})
                // A copy of its own, which edits change in place: shared
                // with the caller's, the first keystroke would copy it.
                : StyledText(QString(text.constData(), text.size()), typingStyle({}, 0)));
    // The line height goes on the empty document's one block first: every
    // line break inserted after it makes a block of the same format, so the
    // height is set once, never line by line.
    QTextDocument* document = textView_->document();
    document->setUndoRedoEnabled(false);
    // From the empty document to the new text in one edit, which the layout
    // takes as a new document and lays out a screen at a time.
    QTextCursor edit(document);
    edit.beginEditBlock();
    document->clear();
    // Both switched on the empty document, so the switches cost nothing.
    textView_->beginReplacingText(text);
    highlighter_->setFormatting(colored);
    // The view holds no caret while the text goes in: any cursor at the
    // start is carried along by the insertion (its anchor at least, making a
    // selection of the whole text), and the view would lay out the whole
    // text at once to show or repaint it.
    textView_->setTextCursor(QTextCursor());
    QTextBlockFormat format;
    format.setLineHeight(lineHeight * textView_->logicalDpiY() / 72.0,
                         QTextBlockFormat::FixedHeight);
    QTextCursor cursor(document);
    cursor.setBlockFormat(format);
    cursor.insertText(text);
    edit.endEditBlock();
    textView_->endReplacingText();
    highlighter_->expectText(std::nullopt);
    document->setUndoRedoEnabled(true);
    textView_->setTextCursor(QTextCursor(document));
    textView_->verticalScrollBar()->setValue(0);
    lastEmittedRevision_ = highlighter_->textRevision();
    applyingEdit_ = false;
    coloringOffLabel_->setVisible(!colored);
    scheduleHighlight();
}

QString SnippetEditor::description() const
{
    return descriptionField_->description();
}

void SnippetEditor::setDescription(const QString& description)
{
    descriptionField_->setDescription(description);
}

void SnippetEditor::setCustomVariables(const QList<CustomVariable>& variables)
{
    customVariables_ = variables;
}

void SnippetEditor::setSyntaxPalette(const SyntaxPalette& palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    updateProseColor();
    if (!reapplyPalette())
        scheduleHighlight();
}

void SnippetEditor::setColorScheme(ColorScheme scheme)
{
    if (scheme == scheme_)
        return;
    scheme_ = scheme;
    updateProseColor();
    scheduleHighlight();
}

DisplayColor SnippetEditor::proseColor() const
{
    return SyntaxPalette::proseColor(scheme_, palette_.proseIntensity);
}

void SnippetEditor::updateProseColor()
{
    QPalette palette = textView_->palette();
    palette.setColor(QPalette::Text, proseColor().toQColor());
    palette.setColor(QPalette::Base, Qt::transparent);
    textView_->setPalette(palette);
    highlighter_->setPlainStyle(typingStyle({}, 0));
}

bool SnippetEditor::isReddish(const DisplayColor& color, ColorScheme scheme)
{
    const auto [r, g, b] = color.toSrgb();
    if (scheme == ColorScheme::Light)
        return r > 0.7 && g < 0.5 && b < 0.45 && r - g > 0.2 && r - b > 0.25;
    return r > 0.75 && g < 0.55 && b < 0.55 && r - g > 0.2 && r - b > 0.2;
}

TextStyle SnippetEditor::typingStyle(const StyledText& old, qsizetype position) const
{
    TextStyle style;
    style.font = editorFont();
    style.foreground = proseColor();
    if (old.isEmpty())
        return style;
    const TextStyle at = old.styleAt(std::min(old.length() - 1, position));
    style.isProse = at.isProse;
    if (at.foreground && !isReddish(*at.foreground, scheme_))
        style.foreground = at.foreground;
    return style;
}

const StyledText& SnippetEditor::coloring() const
{
    return highlighter_->coloring();
}

qint64 SnippetEditor::formattedLineCount() const
{
    return highlighter_->formattedLineCount();
}

// Colouring --------------------------------------------------------------

void SnippetEditor::scheduleHighlight()
{
    // The count the highlighter decides by after each edit; asked here,
    // since the switch itself may report the edit before it is done.
    coloringOffLabel_->setVisible(!SyntaxColoring::coloursCode(text()));
    // An uncoloured text still goes through the schedule once, to be revealed.
    if (!isColoringText() && coloring_->hasCompletedFirstColoring())
        return;
    coloring_->schedule();
}

QFuture<StyledText> SnippetEditor::startColoring()
{
    baseBeforePalette_.reset();
    if (!isColoringText())
        return QtFuture::makeReadyFuture(StyledText());
    return segmentHighlighter_(text(), scheme_, palette_.proseIntensity);
}

// A change of scheme schedules a new colouring, which drops this one: the
// scheme now is the one it was made for.
void SnippetEditor::applyHighlight(const QString& text, const StyledText& result)
{
    if (!isColoringText())
        return;
    const ColorScheme scheme = scheme_;
    StyledText base;
    if (result.text() == text) {
        base = result;
    } else {
        TextStyle plain;
        plain.font = editorFont();
        plain.foreground = proseColor();
        base = StyledText(text, plain);
        for (const StyledText::Run& run : result.runs()) {
            if (run.start >= text.size())
                break;
            base.modify({run.start, std::min(run.end(), text.size()) - run.start},
                        [&](TextStyle& style) { style = run.style; });
        }
    }
    base.lineHeight = lineHeight;
    baseBeforePalette_ = base;
    baseCode_ = text;
    baseScheme_ = scheme;
    palette_.apply(base, scheme);

    applyingEdit_ = true;
    highlighter_->setColoring(base);
    applyingEdit_ = false;

    completion_->place();
}

bool SnippetEditor::reapplyPalette()
{
    if (!baseBeforePalette_ || baseCode_ != text() || baseScheme_ != scheme_)
        return false;
    StyledText base = *baseBeforePalette_;
    const DisplayColor prose = proseColor();
    base.modify({0, base.length()}, [&](TextStyle& style) {
        if (style.isProse)
            style.foreground = prose;
    });
    palette_.apply(base, scheme_);
    applyingEdit_ = true;
    highlighter_->setColoring(base);
    applyingEdit_ = false;
    return true;
}

void SnippetEditor::reveal()
{
    textView_->setGraphicsEffect(nullptr); // deletes the effect
    hiddenEffect_ = nullptr;
}

// Editing ----------------------------------------------------------------

TextRange SnippetEditor::selection() const
{
    const QTextCursor cursor = textView_->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void SnippetEditor::applyEdit(const TextEdit& edit, bool scrollToCaret, bool joinPreviousStep)
{
    const qsizetype length = text().size();
    const qsizetype from = std::clamp<qsizetype>(edit.range.location, 0, length);
    const qsizetype to = std::clamp<qsizetype>(edit.range.end(), from, length);

    applyingEdit_ = true;
    textView_->prepareForEdit(from, to, edit.replacement);
    QTextCursor cursor(textView_->document());
    if (joinPreviousStep)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    if (!edit.replacement.isEmpty())
        cursor.insertText(edit.replacement);
    if (to > from || !edit.replacement.isEmpty())
        textView_->document()->appendUndoItem(new StepBoundary);
    cursor.endEditBlock();

    const qsizetype newLength = text().size();
    const qsizetype anchor = std::clamp<qsizetype>(edit.selection.location, 0, newLength);
    QTextCursor selected(textView_->document());
    selected.setPosition(int(anchor));
    selected.setPosition(int(std::clamp<qsizetype>(edit.selection.end(), anchor, newLength)),
                         QTextCursor::KeepAnchor);
    textView_->setTextCursor(selected);
    if (scrollToCaret)
        textView_->ensureCursorVisible();
    applyingEdit_ = false;

    emitTextIfChanged();
    scheduleHighlight();
}

void SnippetEditor::emitTextIfChanged()
{
    if (highlighter_->textRevision() == lastEmittedRevision_)
        return;
    lastEmittedRevision_ = highlighter_->textRevision();
    emit textChanged(text());
}

void SnippetEditor::userTextChanged()
{
    // Format-only changes (the colouring) come through here too: only a
    // changed text counts.
    if (applyingEdit_ || highlighter_->textRevision() == lastEmittedRevision_)
        return;
    emitTextIfChanged();
    const ClosedToken closed =
        EditorTextCommands::closedTokenBeforeCaret(text(), textView_->textCursor().position());
    if (closed.customVariable)
        emit customVariableCreated(*closed.customVariable);
    if (closed.dismissesAutocomplete)
        completion_->dismiss();
    scheduleHighlight();
    completion_->update();
}

void SnippetEditor::applyFormatAction(const FormatAction& action)
{
    focusEditor();
    using K = FormatAction::Kind;
    using P = LinePrefixKind::Kind;
    const QString text = this->text();
    const TextRange selected = selection();
    auto prefix = [&](P kind, int level = 0) {
        applyEdit(EditorTextCommands::applyLinePrefix(text, selected, {kind, level}));
    };
    switch (action.kind) {
    case K::toggleBold:
    case K::toggleItalic:
    case K::toggleInlineCode:
        if (const auto edit = EditorTextCommands::formatWrap(text, selected, action.kind))
            applyEdit(*edit);
        break;
    case K::setHeading:
        prefix(P::heading, action.level);
        break;
    case K::setBody:
        prefix(P::body);
        break;
    case K::bulletedList:
        prefix(P::bullet);
        break;
    case K::numberedList:
        prefix(P::numbered);
        break;
    case K::taskList:
        prefix(P::task);
        break;
    case K::blockQuote:
        prefix(P::quote);
        break;
    case K::setMonospace:
        if (const auto edit = EditorTextCommands::monospaceBlockEdit(text, selected))
            applyEdit(*edit);
        break;
    case K::insertDivider:
        applyEdit(EditorTextCommands::insertDivider(text, selected), true);
        break;
    case K::undo:
    case K::redo:
        completion_->dismiss();
        applyingEdit_ = true;
        if (action.kind == K::undo)
            textView_->undo();
        else
            textView_->redo();
        applyingEdit_ = false;
        emitTextIfChanged();
        scheduleHighlight();
        break;
    }
}

void SnippetEditor::insertCodeBlock(const QString& block)
{
    if (block.isEmpty())
        return;
    focusEditor();
    if (const auto edit = EditorTextCommands::codeBlockInsertion(text(), selection(), block))
        applyEdit(*edit, true);
}

void SnippetEditor::insertVariableOpener()
{
    const TextRange selected = selection();
    applyEdit(EditorTextCommands::variableOpenerInsertion(selected));
    completion_->show(selected.location, true);
}

void SnippetEditor::focusEditor()
{
    if (!textView_->hasFocus())
        textView_->setFocus(Qt::OtherFocusReason);
}

bool SnippetEditor::handleKey(QKeyEvent* event)
{
    if (completion_->handleKey(event))
        return true;
    // Tab stays a character of the text; Shift-Tab goes back up to the
    // description, as Tab there comes down to the text.
    if (event->key() == Qt::Key_Backtab) {
        descriptionField_->lineEdit()->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!isReturn)
        return false;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) {
        // The text view would put a line separator (not a line break) into
        // the text for Shift-Return; the snippet keeps plain line breaks.
        if (modifiers == Qt::ShiftModifier) {
            textView_->textCursor().insertText(QStringLiteral("\n"));
            textView_->ensureCursorVisible();
            return true;
        }
        return false;
    }
    const TextRange selected = selection();
    if (selected.length > 0)
        return false;
    const auto edit = EditorTextCommands::continueList(text(), selected.location);
    if (!edit)
        return false;
    applyEdit(*edit, true);
    return true;
}

void SnippetEditor::handleFocusChange(bool focused)
{
    emit focusChanged(focused);
    if (focused)
        return;
    completion_->dismiss();
}

bool SnippetEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == descriptionField_->lineEdit() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        textView_->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
