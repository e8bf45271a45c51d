// Readable gtest output for the template engine's value types.
#pragma once

#include "template/StaticBlock.h"
#include "template/SystemVariableExpander.h"
#include "template/TripleQuoteSegment.h"
#include "text/Regex.h"

#include <QString>

#include <ostream>

// Gives GoogleTest readable text for failure messages. It finds a PrintTo through the namespace of
// the argument's type, so each overload must stand where its type does, and inline lets several
// test files include this header.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const TextRange& r, std::ostream* os)
{
    *os << '{' << r.location << ", " << r.length << '}';
}

inline void PrintTo(const SystemVariableAnimationToken& t, std::ostream* os)
{
    *os << '{' << t.inner.toStdString() << " -> " << t.expandedDisplay.toStdString() << '}';
}

namespace StaticBlock {
inline void PrintTo(const Segment& s, std::ostream* os)
{
    *os << (s.isStatic ? "static" : "live") << '"' << s.text.toStdString() << '"';
}
} // namespace StaticBlock

inline void PrintTo(const TripleQuoteSegment& s, std::ostream* os)
{
    *os << (s.isCode ? "code" : "prose") << '"' << s.content.toStdString() << '"';
    if (s.language)
        *os << " lang=" << s.language->toStdString();
    // Prints start and length, not an end: a range of 5 from 3 reads 3+5.
    if (s.codeRange)
        *os << " range=" << s.codeRange->location << '+' << s.codeRange->length;
}
