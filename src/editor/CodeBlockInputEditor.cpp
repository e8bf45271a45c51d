/*
 * A plain-text code editor that is coloured after the fact by a highlighter handed in as a
 * function. An edit, or a change of language, palette or colour scheme, raises a revision number
 * and starts a pause; when the pause ends, the current text goes out to be highlighted. The result
 * is laid on the document only if neither the revision nor the text has changed meanwhile. The
 * editor's own writes to the document run with applying_ set, so that they don't count as typing.
 */
#include "editor/CodeBlockInputEditor.h"
#include "platform/Appearance.h"
#include "platform/Clipboard.h"

#include "editor/EditorHighlighter.h"
#include "editor/PastedText.h"
#include "editor/SharedHighlighter.h"
#include "editor/WhenFinished.h"
#include "text/LineWrapFollower.h"

CodeBlockInputEditor::CodeBlockInputEditor(SharedHighlighter& highlighter, Timers& timers,
                                           QWidget* parent)
    : CodeBlockInputEditor(colouredBy(highlighter), timers, parent)
{
}

CodeBlockInputEditor::CodeHighlighter
CodeBlockInputEditor::colouredBy(SharedHighlighter& highlighter)
{
    // Captures the highlighter by reference, so it has to outlive the editor that keeps this
    // function.
    return [&highlighter](const QString& code, const QString& language, ColorScheme scheme,
                          double fontSize, const SyntaxPalette& palette) {
        return highlighter.highlightedCode(code, language, scheme, fontSize, palette);
    };
}

CodeBlockInputEditor::CodeBlockInputEditor(CodeHighlighter highlighter, Timers& timers,
                                           QWidget* parent)
    : QPlainTextEdit(parent), highlighter_(std::move(highlighter))
{
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A line with nowhere to break it (a minified script, a base64 blob)
    // would hold the window for seconds laid out at word boundaries.
    LineWrapFollower::of(*this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(Appearance::qtPointSize(fontSize));
    setFont(font);
    document()->setDocumentMargin(4);

    coloring_ = new EditorHighlighter(document());
    coloring_->typingStyle = [this](const StyledText& old, qsizetype position) {
        // The position is clamped to the last styled character: with 5 characters, typing at
        // position 5 takes the style at index 4. Empty text has no index to read and gets the base
        // style.
        TextStyle style =
            old.isEmpty() ? baseStyle() : old.styleAt(std::min(old.length() - 1, position));
        style.font = baseStyle().font;
        return style;
    };

    pause_ = timers.delayedCall([this] { startColoring(); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!applying_)
            scheduleHighlight();
    });
}

void CodeBlockInputEditor::insertFromMimeData(const QMimeData* source)
{
    // Read once: an owner that serves one request has left by then.
    if (const std::optional<QString> text = pastedText(source); text && !isReadOnly())
        LineWrapFollower::insertText(*this, *text);
}

bool CodeBlockInputEditor::canInsertFromMimeData(const QMimeData* source) const
{
    return offersPaste(source);
}

QString CodeBlockInputEditor::text() const
{
    return EditorHighlighter::plainText(document());
}

void CodeBlockInputEditor::setText(const QString& text)
{
    if (text == this->text())
        return;
    // Keeps the textChanged handler quiet while the text is replaced; the one highlight is
    // scheduled below.
    applying_ = true;
    LineWrapFollower::putText(*this, text);
    applying_ = false;
    scheduleHighlight();
}

void CodeBlockInputEditor::setLanguage(const QString& language)
{
    if (language == language_)
        return;
    language_ = language;
    scheduleHighlight();
}

void CodeBlockInputEditor::setSyntaxPalette(const SyntaxPalette& palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    scheduleHighlight();
}

void CodeBlockInputEditor::setColorScheme(ColorScheme scheme)
{
    if (scheme == scheme_)
        return;
    scheme_ = scheme;
    scheduleHighlight();
}

const StyledText& CodeBlockInputEditor::coloring() const
{
    return coloring_->coloring();
}

TextStyle CodeBlockInputEditor::baseStyle() const
{
    TextStyle style;
    style.font = FontStyle{true, fontSize, false, false};
    style.foreground = SyntaxPalette::proseColor(scheme_, palette_.proseIntensity);
    return style;
}

void CodeBlockInputEditor::scheduleHighlight()
{
    // Raised now rather than when the pause ends, so a result already on its way goes stale at
    // once: asked for at revision 4, it is dropped when a keystroke has made it 5.
    ++revision_;
    pause_->start(highlightDelayMs);
}

void CodeBlockInputEditor::startColoring()
{
    const int revision = revision_;
    const QString text = this->text();
    whenFinished(this, highlighter_(text, language_, scheme_, fontSize, palette_),
                 [this, revision, text](const std::optional<StyledText>& result) {
                     apply(revision, text, result);
                 });
}

void CodeBlockInputEditor::apply(int revision, const QString& text,
                                 const std::optional<StyledText>& result)
{
    // Comparing the text alone would let through a result for an older language, palette or
    // scheme.
    if (revision != revision_ || this->text() != text)
        return;
    // No result, or one for different text, falls back to the whole text in the base style, so the
    // styles match the document's characters.
    StyledText styled = result && result->text() == text ? *result : StyledText(text, baseStyle());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, baseStyle().foreground->toQColor());
    setPalette(palette);
    // Formatting can emit textChanged as well; without the flag, a result could schedule the next
    // highlight endlessly.
    applying_ = true;
    coloring_->setColoring(styled);
    applying_ = false;
}
