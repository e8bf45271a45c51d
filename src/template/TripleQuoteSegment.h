// Markdown code blocks between "```" lines and one-line "```code```" spans:
// splitting text into prose and code, and the text without the fence lines.
#pragma once

#include "text/Regex.h"

#include <QList>
#include <QString>

#include <optional>

struct TripleQuoteSegment {
    // Prose with its line breaks; for code, the whole block with its fence
    // lines as parsed, or only the inner code once finished.
    QString content;
    // Lower-cased word after the opening backticks; none for prose and spans.
    std::optional<QString> language;
    // Where the code lies inside `content`; none for prose.
    std::optional<TextRange> codeRange;
    bool isCode = false;

    bool operator==(const TripleQuoteSegment&) const = default;
};

// The inner text of a one-line span, for a line whose spaces are trimmed.
std::optional<QString> isOneLineCodeFence(const QString& line);
// Prose and code segments covering the whole text, in order.
QList<TripleQuoteSegment> parseCodeFenceSegments(const QString& text);
// Code segments reduced to their inner code; empty blocks dropped.
QList<TripleQuoteSegment> finishCodeFenceSegments(const QList<TripleQuoteSegment>& segments);
// The text with its fence lines removed; forCard first reduces it to the card text.
QString contentWithoutCodeFences(const QString& text, bool forCard);
