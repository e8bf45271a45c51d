#include "editor/EditorHighlighter.h"

#include <QTextDocument>

EditorHighlighter::EditorHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(static_cast<QObject*>(nullptr))
{
    // Connected before QSyntaxHighlighter's own handler, so the rendering is
    // up to date when the edited blocks are formatted again. The other blocks
    // keep their formats, which are relative to their block.
    coloring_ = StyledText(plainText(document), TextStyle{});
    connect(document, &QTextDocument::contentsChange, this, [this] { followEdit(); });
    setDocument(document);
    setParent(document);
}

QString EditorHighlighter::plainText(const QTextDocument* document)
{
    QString text = document->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

bool EditorHighlighter::setColoring(const StyledText& coloring)
{
    if (coloring.text() != plainText(document()))
        return false;
    coloring_ = coloring;
    rehighlight();
    return true;
}

void EditorHighlighter::followEdit()
{
    const QString now = plainText(document());
    const QString& before = coloring_.text();
    if (now == before)
        return;
    // The changed span: everything between the common start and the common end.
    const qsizetype shorter = std::min(now.size(), before.size());
    qsizetype prefix = 0;
    while (prefix < shorter && now[prefix] == before[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           now[now.size() - 1 - suffix] == before[before.size() - 1 - suffix])
        ++suffix;
    const TextRange replaced{prefix, before.size() - prefix - suffix};
    const QString inserted = now.mid(prefix, now.size() - prefix - suffix);
    const TextStyle style =
        typingStyle ? typingStyle(coloring_, prefix) : coloring_.styleAt(prefix);
    if (coloring_.isEmpty())
        coloring_ = StyledText(inserted, style);
    else
        coloring_.replace(replaced, inserted, style);
}

void EditorHighlighter::highlightBlock(const QString& text)
{
    if (coloring_.length() != document()->characterCount() - 1)
        return;
    const qsizetype start = currentBlock().position();
    const qsizetype end = start + text.size();
    for (const StyledText::Run& run : coloring_.runs()) {
        if (run.end() <= start || run.start >= end)
            continue;
        const qsizetype from = std::max(run.start, start);
        const qsizetype to = std::min(run.end(), end);
        setFormat(int(from - start), int(to - from), charFormat(run.style));
    }
}
