// Puts a coloured rendering of the whole text onto a text document as the
// formats of its lines' layouts, which draw without changing the document,
// so colouring never enters the undo history. Between colourings it follows
// the user's edits: inserted text takes the typing style, so the colours of
// the text around an edit stay where they belong. Its rendering is kept in
// step with the document edit by edit, so it also holds the document's text
// for the editor without a walk over the document. Every change of the
// document, whatever made it (typing, a paste, a drop, an undo or a redo, a
// whole new text), is followed in the document's report of it, before the
// layout hears of the change: the lines it touched get their formats there,
// and a change that turns formatting on or off has every line's formats set
// or taken off there, so the layout places the changed text once. A new
// rendering re-formats only the lines whose colours it changed, and a line's
// runs in the style the document shows unformatted get no format at all.
#pragma once

#include "editor/StyledText.h"

#include <QObject>
#include <QTextLayout>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTextDocument;

class EditorHighlighter : public QObject {
    Q_OBJECT

public:
    explicit EditorHighlighter(QTextDocument* document);

    // The rendering of a text about to be put in whole into the document,
    // taken as it is when the document next holds a text of its length
    // (nothing: none is expected any more): a new text shows with its fonts
    // from the start.
    void expectText(std::optional<StyledText> coloring);
    // The rendering for the document's current text; ignored (false) when its
    // text differs from the document's.
    bool setColoring(const StyledText& coloring);
    // The style the document shows text in without a format (its default
    // font and the view's text colour): runs in it, whether prose or not,
    // are left unformatted, which for most lines means no formats at all.
    void setPlainStyle(std::optional<TextStyle> style);
    // Off, the document is left unformatted and not formatted again until it
    // is turned back on; the rendering and the text still follow every edit.
    // Turning it on formats the whole text, and off clears every formatted
    // line's formats.
    void setFormatting(bool on);
    // Decides after every edit of the text whether it is formatted (true:
    // on), switching within the document's report of the edit, where the
    // layout hears of every line's new formats with the edit itself.
    std::function<bool(const QString& text)> formatsText;
    bool isFormatting() const { return formatting_; }
    // The rendering as it stands, kept in step with edits.
    const StyledText& coloring() const { return coloring_; }
    // The document's text as plainText() gives it.
    const QString& text() const { return coloring_.text(); }
    // Raised by every edit that changes the text (not by one that puts back
    // the same characters): an unchanged number means an unchanged text,
    // known without comparing or keeping a copy of a long text.
    quint64 textRevision() const { return textRevision_; }

    // How many times a line has been formatted: the colouring's cost on the
    // GUI thread, which an edit or a new rendering should raise by the lines
    // it touched, not by the length of the text.
    qint64 formattedLineCount() const { return formattedLines_; }

    // The style for text inserted at `position` of the old rendering.
    std::function<TextStyle(const StyledText& old, qsizetype position)> typingStyle;

    // The document's text with "\n" between its blocks and nothing else
    // changed (no-break spaces stay).
    static QString plainText(const QTextDocument* document);

private:
    void followEdit(int position, int removed, int added);
    void replaceSpan(qsizetype from, qsizetype removed, const QString& inserted);
    // Gives the lines from the one holding `from` to the one holding `to`
    // the formats the rendering has for them, or none while formatting is
    // off, and tells the document they changed.
    void formatLines(int from, int to);

    // The formats of the block at `start`, `length` characters long.
    QList<QTextLayout::FormatRange> blockFormats(qsizetype start, qsizetype length);
    const QTextCharFormat& formatOf(const TextStyle& style);
    bool isPlain(const TextStyle& style) const;

    QTextDocument* document_ = nullptr;
    bool formatting_ = true;
    StyledText coloring_;
    std::optional<TextStyle> plainStyle_;
    std::optional<StyledText> expected_;
    std::vector<std::pair<TextStyle, QTextCharFormat>> formats_;
    qint64 formattedLines_ = 0;
    quint64 textRevision_ = 0;
};
