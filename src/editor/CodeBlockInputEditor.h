// The code-block popover's small code editor: plain text in a 13-point
// monospaced font, coloured in its language by the shared highlighter 80 ms
// after the last change, and never by an outdated result. It wraps as every
// view of a whole text does (LineWrapFollower).
#pragma once

#include "editor/StyledText.h"
#include "editor/SyntaxPalette.h"
#include "platform/ColorScheme.h"
#include "platform/Timers.h"

#include <QFuture>
#include <QPlainTextEdit>

#include <functional>
#include <memory>
#include <optional>

class EditorHighlighter;
class SharedHighlighter;

class CodeBlockInputEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    // Colours one piece of code after the palette; none when it cannot.
    using CodeHighlighter = std::function<QFuture<std::optional<StyledText>>(
        const QString& code, const QString& language, ColorScheme scheme, double fontSize,
        const SyntaxPalette& palette)>;

    static constexpr double fontSize = 13;
    static constexpr int highlightDelayMs = 80;

    // Coloured by `highlighter`.
    // The colouring pause waits on `timers`.
    CodeBlockInputEditor(SharedHighlighter& highlighter, Timers& timers, QWidget* parent = nullptr);
    CodeBlockInputEditor(CodeHighlighter highlighter, Timers& timers, QWidget* parent = nullptr);
    // The colouring of `highlighter`, which must outlive the editor.
    static CodeHighlighter colouredBy(SharedHighlighter& highlighter);

    QString text() const;
    // Shown without being reported back.
    void setText(const QString& text);
    void setLanguage(const QString& language);
    void setSyntaxPalette(const SyntaxPalette& palette);
    void setColorScheme(ColorScheme scheme);

    const StyledText& coloring() const;

protected:
    void insertFromMimeData(const QMimeData* source) override;
    // From the formats alone, as the snippet's text view decides.
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    void scheduleHighlight();
    void startColoring();
    void apply(int revision, const QString& text, const std::optional<StyledText>& result);
    TextStyle baseStyle() const;

    CodeHighlighter highlighter_;
    EditorHighlighter* coloring_ = nullptr;
    std::unique_ptr<DelayedCall> pause_;
    int revision_ = 0;
    bool applying_ = false;
    QString language_;
    ColorScheme scheme_ = ColorScheme::Dark;
    SyntaxPalette palette_;
};
