// The long texts the editing paths are timed with: about a megabyte of one
// script with no space in it (Latin letters, Thai, Khmer, Lao, CJK
// ideographs, Japanese, emoji sequences, Burmese) on one line, and 100,000
// short lines. The scripts written without spaces break lines by a
// dictionary, or not at all.
#pragma once

#include "HugeTexts.h"

#include <QString>

#include <functional>
#include <iterator>

namespace editpaths {

// `pieces` repeated, whole, up to `length` UTF-16 code units.
template <size_t N> QString repeatedPieces(const char16_t* const (&pieces)[N], qsizetype length)
{
    QString text;
    text.reserve(length);
    for (size_t i = 0;; ++i) {
        const QStringView piece(pieces[i % N]);
        if (text.size() + piece.size() > length)
            return text;
        text += piece;
    }
}

// Words of each script one after another, as its running text has them.
inline const char16_t* const khmerWords[] = {
    u"\u179F\u17BD\u179F\u17D2\u178F\u17B8", // suostei
    u"\u1797\u17B6\u179F\u17B6",             // phiesa
    u"\u1781\u17D2\u1798\u17C2\u179A",       // khmae
    u"\u17A2\u179A\u1782\u17BB\u178E",       // arkun
};
inline const char16_t* const laoWords[] = {
    u"\u0EAA\u0EB0\u0E9A\u0EB2\u0E8D\u0E94\u0EB5", // sabaidi
    u"\u0E9E\u0EB2\u0EAA\u0EB2",                   // phasa
    u"\u0EA5\u0EB2\u0EA7",                         // lao
    u"\u0E82\u0EAD\u0E9A\u0EC3\u0E88",             // khopchai
};
inline const char16_t* const burmeseWords[] = {
    u"\u1019\u1004\u103A\u1039\u1002\u101C\u102C\u1015\u102B", // mingalaba
    u"\u1019\u103C\u1014\u103A\u1019\u102C",                   // myanma
    u"\u1018\u102C\u101E\u102C",                               // bhasa
    u"\u1000\u103B\u1031\u1038\u1007\u1030\u1038",             // kyeizu
};
// Kanji, hiragana with small kana, katakana and a full stop.
inline const char16_t* const japanesePieces[] = {
    u"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u306F",
    u"\u30AB\u30BF\u30AB\u30CA\u3068",
    u"\u3072\u3089\u304C\u306A\u3067",
    u"\u3061\u3087\u3063\u3068\u66F8\u304D\u307E\u3059\u3002",
};
inline const char16_t* const latinLetters[] = {u"abcdefghij"};

struct Script {
    const char* name;
    std::function<QString()> make;
};

// The texts, each about 1 MB (1,048,576 UTF-16 code units) but the lines.
inline const Script scripts[] = {
    {"latin", [] { return repeatedPieces(latinLetters, megabyte); }},
    {"thai", [] { return scriptText(ScriptText::thai, megabyte); }},
    {"khmer", [] { return repeatedPieces(khmerWords, megabyte); }},
    {"lao", [] { return repeatedPieces(laoWords, megabyte); }},
    {"cjk", [] { return scriptText(ScriptText::cjk, megabyte); }},
    {"japanese", [] { return repeatedPieces(japanesePieces, megabyte); }},
    {"emoji", [] { return scriptText(ScriptText::emoji, megabyte); }},
    {"burmese", [] { return repeatedPieces(burmeseWords, megabyte); }},
    {"lines", [] { return hugeText(HugeText::manyLines); }},
};

inline const Script* scriptNamed(QStringView name)
{
    for (const Script& script : scripts) {
        if (name == QLatin1String(script.name))
            return &script;
    }
    return nullptr;
}

} // namespace editpaths
