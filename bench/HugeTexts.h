// The huge snippet texts the benchmarks share: about 1 MB on three lines,
// about 1 MB on twelve lines, 100,000 short lines, 1 MB (1,048,576
// characters) of words on one line, 1 MB of hex digits on one line (nowhere to
// break it), a prompt holding a 64 KB hex dump between two short lines, long
// prompts of short lines with a token now and then and a fenced code example
// every hundred lines, and one-paragraph texts whose runs between places to
// break a line are of a given length or end in a given space; and texts in
// other scripts: Thai without spaces (one line, or lines of 40 characters),
// CJK ideographs without punctuation, emoji joined into sequences, Arabic
// prose and Latin words heavy with combining marks.
#pragma once

#include <QString>
#include <QStringList>

#include <iterator>

enum class HugeText { threeLines, twelveLines, manyLines, oneLine, unbrokenLine, hexDumpPrompt };

inline constexpr qsizetype megabyte = 1'048'576;

// `length` hex digits with nowhere to break a line.
inline QString hexDigits(qsizetype length)
{
    static const char digits[] = "0123456789abcdef";
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = QLatin1Char(digits[(i * 7 + i / 5) % 16]);
    return text;
}

inline QString hugeText(HugeText kind)
{
    const auto words = [](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("word%1 ").arg(i % 997);
        return text;
    };
    if (kind == HugeText::oneLine)
        return words(140000).left(megabyte);
    if (kind == HugeText::unbrokenLine)
        return hexDigits(megabyte);
    if (kind == HugeText::hexDumpPrompt)
        return QStringLiteral("Decode this dump and say what it holds:\n") + hexDigits(64 * 1024) +
               QStringLiteral("\nAnswer in one paragraph.");
    QStringList lines;
    if (kind == HugeText::manyLines) {
        for (int i = 0; i < 100000; ++i)
            lines << QStringLiteral("line %1 of a long log").arg(i);
    } else {
        const bool three = kind == HugeText::threeLines;
        for (int i = 0; i < (three ? 3 : 12); ++i)
            lines << words(three ? 45000 : 11000);
    }
    return lines.join(u'\n');
}

// `count` lines (about 27 characters each) of prose with `{{tokens}}`, and a
// ten-line fenced example every hundred lines.
inline QString longPrompt(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const int inBlock = i % 100;
        if (inBlock == 90)
            lines << QStringLiteral("```python");
        else if (inBlock == 99)
            lines << QStringLiteral("```");
        else if (inBlock > 90)
            lines << QStringLiteral("    total += values[%1] * 2").arg(i);
        else if (inBlock % 10 == 0)
            lines << QStringLiteral("step %1 for {{client}} today").arg(i);
        else
            lines << QStringLiteral("line %1 of a long example").arg(i);
    }
    return lines.join(u'\n');
}

// `length` characters on one line: runs of `run` letters, each followed by
// `separator` (a space, or a space no line may break at).
inline QString runsOf(qsizetype length, qsizetype run, QChar separator = u' ')
{
    QString text(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        text[i] = i % (run + 1) == run ? separator : QChar(char16_t(u'a' + i % 26));
    return text;
}

enum class ScriptText { thai, thaiLines, cjk, emoji, arabic, combiningMarks };

// `length` UTF-16 code units of `kind`. Pieces are whole (no surrogate pair
// or cluster cut): the text may fall a few units short of `length`.
inline QString scriptText(ScriptText kind, qsizetype length)
{
    // Thai words as running text has them, with no space between.
    static const char16_t* const thai[] = {
        u"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35",                               // sawatdi
        u"\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22",                         // phasa thai
        u"\u0e1b\u0e23\u0e30\u0e40\u0e17\u0e28",                               // prathet
        u"\u0e04\u0e2d\u0e21\u0e1e\u0e34\u0e27\u0e40\u0e15\u0e2d\u0e23\u0e4c", // computer
        u"\u0e42\u0e1b\u0e23\u0e41\u0e01\u0e23\u0e21",                         // program
        u"\u0e02\u0e49\u0e2d\u0e04\u0e27\u0e32\u0e21",                         // khwam
        u"\u0e22\u0e32\u0e27\u0e21\u0e32\u0e01",                               // yao mak
        u"\u0e17\u0e38\u0e01\u0e04\u0e19",                                     // thuk khon
    };
    // A family, a coder, a rainbow flag, a thumb with a skin tone.
    static const char16_t* const emoji[] = {
        u"\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466",
        u"\U0001F468\u200D\U0001F4BB",
        u"\U0001F3F3\uFE0F\u200D\U0001F308",
        u"\U0001F44D\U0001F3FD",
    };
    static const char16_t* const arabic[] = {
        u"\u0645\u0631\u062d\u0628\u0627 ",                    // marhaba
        u"\u0628\u0627\u0644\u0639\u0627\u0644\u0645 ",        // bil-alam
        u"\u0647\u0630\u0627 ",                                // hadha
        u"\u0646\u0635 ",                                      // nass
        u"\u0637\u0648\u064a\u0644 \u062c\u062f\u0627\u064b ", // tawil jiddan
    };
    static const char16_t* const marks[] = {
        u"cafe\u0301 ",
        u"a\u0308\u0323b\u0302c ",
        u"n\u0303o\u0300\u0301\u0302\u0303\u0304 ",
        u"z\u0336\u0337a\u0338l ",
    };
    QString text;
    text.reserve(length);
    const auto fill = [&](const auto& pieces) {
        const qsizetype count = qsizetype(std::size(pieces));
        for (qsizetype i = 0;; ++i) {
            const QStringView piece(pieces[i % count]);
            if (text.size() + piece.size() > length)
                return;
            text += piece;
        }
    };
    switch (kind) {
    case ScriptText::thai:
        fill(thai);
        break;
    case ScriptText::thaiLines: {
        // Lines of 40 characters, each a run of whole words.
        for (qsizetype i = 0; text.size() + 41 <= length; ++i) {
            const QStringView piece(thai[i % qsizetype(std::size(thai))]);
            const qsizetype lineStart = text.lastIndexOf(u'\n') + 1;
            if (text.size() - lineStart + piece.size() > 40)
                text += u'\n';
            text += piece;
        }
        break;
    }
    case ScriptText::cjk:
        for (qsizetype i = 0; i < length; ++i)
            text += QChar(char16_t(0x4E00 + (i * 7919) % 0x5000));
        break;
    case ScriptText::emoji:
        fill(emoji);
        break;
    case ScriptText::arabic:
        fill(arabic);
        break;
    case ScriptText::combiningMarks:
        fill(marks);
        break;
    }
    return text;
}
