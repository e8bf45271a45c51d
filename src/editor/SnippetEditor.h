// The snippet text editor the detail pane hosts: a text view holding plain
// text under a one-line description field, coloured shortly after each change
// (code fences by language, "{{ }}" tokens, prose in the user's grey, all
// through the user's palette) without the colouring ever entering the undo
// history. It carries out the formatting commands, continues lists on Return,
// and inserts code blocks and variable openers. A text longer than
// `longestColoredText` shows as plain text under a note saying so, from the
// edit that takes it there: colouring it would hold the window for seconds. When to colour is
// EditorColoringSchedule's, the "{{" completion list EditorCompletion's. Every
// edit the editor makes itself is one undo step.
//
// The pane sets the text, description, custom variables, palette and scheme,
// calls the request methods, and listens to the signals.
#pragma once

#include "editor/EditorColoringSchedule.h"
#include "editor/EditorCompletion.h"
#include "editor/EditorTextCommands.h"
#include "editor/FocusAwareTextView.h"
#include "editor/FormatAction.h"
#include "editor/StyledText.h"
#include "editor/SyntaxColoring.h"
#include "editor/SyntaxPalette.h"
#include "editor/VariableAutocompletePanel.h"
#include "library/CustomVariable.h"
#include "platform/ColorScheme.h"
#include "template/TripleQuoteSegment.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class EditorDescriptionField;
class EditorHighlighter;
class SharedHighlighter;
class QGraphicsOpacityEffect;
class QKeyEvent;
class QLabel;

class SnippetEditor : public QWidget {
    Q_OBJECT

public:
    using Timing = EditorColoringSchedule::Timing;
    // Colours the editor's text (fence lines kept), finishing passes
    // included, before the palette; off the GUI thread.
    using SegmentHighlighter = std::function<QFuture<StyledText>(
        const QString& text, ColorScheme scheme, double proseIntensity)>;

    static constexpr double fontSize = 15;
    static constexpr double codeFontDelta = -1;
    static constexpr double lineHeight = 22;
    static constexpr double horizontalTextInset = 38;
    static constexpr double baseTextInsetHeight = 24;
    // In characters. Above it a text opens uncoloured; its layout alone
    // costs about what a bare text view's does.
    static constexpr qsizetype longestColoredText = SyntaxColoring::longestColoredText;

    // Coloured by `highlighter`.
    // Colouring waits on `timers`.
    SnippetEditor(SharedHighlighter& highlighter, Timers& timers, QWidget* parent = nullptr);
    SnippetEditor(Timing timing, SegmentHighlighter highlighter, Timers& timers,
                  QWidget* parent = nullptr);
    ~SnippetEditor() override;

    QString text() const;
    // Opens `text` (another snippet): shown at once, with a fresh undo
    // history, coloured when it is no longer than `longestColoredText`.
    void setText(const QString& text);
    // A change to the open snippet from outside shown at once, as one undo
    // step, even while focused.
    void replaceText(const QString& text);
    // The stored form of what the user just typed or pasted (a description
    // block taken out): shown at once as part of that edit, so that one undo
    // takes both back. The caret keeps its place in the text around it.
    void showStoredText(const QString& text);

    QString description() const;
    void setDescription(const QString& description);

    void setCustomVariables(const QList<CustomVariable>& variables);
    SyntaxPalette syntaxPalette() const { return palette_; }
    void setSyntaxPalette(const SyntaxPalette& palette);
    ColorScheme colorScheme() const { return scheme_; }
    void setColorScheme(ColorScheme scheme);

    // Requests from the toolbar and the popovers.
    void applyFormatAction(const FormatAction& action);
    void insertCodeBlock(const QString& block);
    void insertVariableOpener();
    void focusEditor();

    // Shown once the first colouring is in (or after the fallback pause).
    bool isRevealed() const { return coloring_->isRevealed(); }
    bool hasCompletedFirstHighlight() const { return coloring_->hasCompletedFirstColoring(); }
    // False while the text is shown uncoloured for its length, decided again
    // after every edit.
    bool isColoringText() const;
    // The note above an uncoloured text.
    static QString coloringOffNote();
    QLabel* coloringOffLabel() const { return coloringOffLabel_; }
    // The colouring on screen, kept in step with edits between colourings.
    const StyledText& coloring() const;
    // Lines formatted by the colouring so far (see EditorHighlighter).
    qint64 formattedLineCount() const;

    FocusAwareTextView* textView() const { return textView_; }
    EditorDescriptionField* descriptionField() const { return descriptionField_; }
    // The open completion list, or null.
    VariableAutocompletePanel* autocompletePanel() const { return completion_->panel(); }

    // True when the colour is a strong red for `scheme` (typing never continues in it).
    static bool isReddish(const DisplayColor& color, ColorScheme scheme);

signals:
    // The text after every edit, the user's and the editor's own.
    void textChanged(const QString& text);
    void descriptionChanged(const QString& description);
    void focusChanged(bool focused);
    // A custom variable the user closed with "}}" or picked from the list.
    void customVariableCreated(const QString& name);
    void scrollOffsetChanged(double offset);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadText(const QString& text);
    DisplayColor proseColor() const;
    void updateProseColor();
    TextStyle typingStyle(const StyledText& old, qsizetype position) const;

    // Colouring.
    void scheduleHighlight();
    QFuture<StyledText> startColoring();
    void applyHighlight(const QString& text, const StyledText& result);
    bool reapplyPalette();
    void reveal();

    // Editing.
    TextRange selection() const;
    // With `joinPreviousStep` the edit belongs to the last undo step.
    void applyEdit(const TextEdit& edit, bool scrollToCaret = false, bool joinPreviousStep = false);
    void emitTextIfChanged();
    void userTextChanged();
    bool handleKey(QKeyEvent* event);
    void handleFocusChange(bool focused);

    SegmentHighlighter segmentHighlighter_;
    FocusAwareTextView* textView_ = nullptr;
    QLabel* coloringOffLabel_ = nullptr;
    EditorDescriptionField* descriptionField_ = nullptr;
    EditorHighlighter* highlighter_ = nullptr;
    QGraphicsOpacityEffect* hiddenEffect_ = nullptr;
    EditorColoringSchedule* coloring_ = nullptr;

    ColorScheme scheme_;
    SyntaxPalette palette_;
    QList<CustomVariable> customVariables_;

    bool applyingEdit_ = false;
    // The highlighter's text revision last reported: no copy of the text is
    // kept, which would have every keystroke copy the whole text to edit it.
    quint64 lastEmittedRevision_ = 0;
    std::optional<StyledText> baseBeforePalette_;
    QString baseCode_;
    ColorScheme baseScheme_ = ColorScheme::Dark;

    EditorCompletion* completion_ = nullptr;
};
