// Puts a coloured rendering of the whole text onto a text document through
// QSyntaxHighlighter, which draws formats without changing the document, so
// colouring never enters the undo history. Between colourings it follows the
// user's edits: inserted text takes the typing style, so the colours of the
// text around an edit stay where they belong.
#pragma once

#include "editor/StyledText.h"

#include <QSyntaxHighlighter>

#include <functional>

class QTextDocument;

class EditorHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit EditorHighlighter(QTextDocument* document);

    // The rendering for the document's current text; ignored (false) when its
    // text differs from the document's.
    bool setColoring(const StyledText& coloring);
    // The rendering as it stands, kept in step with edits.
    const StyledText& coloring() const { return coloring_; }

    // The style for text inserted at `position` of the old rendering.
    std::function<TextStyle(const StyledText& old, qsizetype position)> typingStyle;

    // The document's text with "\n" between its blocks and nothing else
    // changed (no-break spaces stay).
    static QString plainText(const QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    void followEdit();

    StyledText coloring_;
};
