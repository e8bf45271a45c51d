// Parsing of custom-variable token bodies.
#include "template/VariableToken.h"

#include "text/TextUtil.h"

namespace {
// Takes custom-variable token bodies apart and turns names into keys and labels. Parsing peels the
// body from the outside in: the copy text goes first, then the modifiers after the first bar, and
// last the input type at the end of the name. Two helpers locate the bar and the type in raw text
// and return positions in it. These markers are shared by all of them, and the offset arithmetic
// assumes each is two characters long.
const QString kOpenCopy = QStringLiteral("<<");
const QString kCloseCopy = QStringLiteral(">>");
const QString kOpenType = QStringLiteral("[[");
const QString kCloseType = QStringLiteral("]]");
} // namespace

// The body "Size [[Radio]] <<L | XL>>|upper" gives copy text "L | XL", the modifier "upper", type
// radio and the name "Size".
VariableToken VariableToken::parse(const QString& body)
{
    VariableToken token;

    // The copy text is cut out first, so a "|" inside it never splits.
    QString rest = body;
    const qsizetype close = body.lastIndexOf(kCloseCopy);
    if (close >= 0) {
        // Searches backwards from the last ">>", so of several pairs the last is taken:
        // "a<<b>><<c>>" gives "c" and leaves "a<<b>>". Without an opening marker the body stays
        // whole.
        const qsizetype open = body.left(close).lastIndexOf(kOpenCopy);
        if (open >= 0) {
            token.copyText = text::trimmed(body.mid(open + 2, close - open - 2));
            rest = body.left(open) + body.mid(close + 2);
        }
    }

    QString namePart = rest;
    const qsizetype bar = rest.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        namePart = rest.left(bar);
        // Empty parts are kept, so "a||b" yields an empty modifier followed by "b", and "a|"
        // yields one empty modifier.
        const QStringList pieces = rest.mid(bar + 1).split(QLatin1Char('|'), Qt::KeepEmptyParts);
        for (const QString& piece : pieces)
            token.modifiers.append(text::trimmed(piece));
    }

    const QString trimmedName = text::trimmed(namePart);
    token.name = trimmedName;
    if (trimmedName.endsWith(kCloseType)) {
        const qsizetype open = trimmedName.lastIndexOf(kOpenType);
        if (open >= 0) {
            const qsizetype wordStart = open + 2;
            const qsizetype wordLength = trimmedName.size() - 2 - wordStart;
            const QString word = text::trimmed(trimmedName.mid(wordStart, wordLength)).toLower();
            // The brackets are cut from the name only for a known type; with any other word they
            // stay part of the name.
            if (const auto type = variableInputTypeFromRawValue(word)) {
                token.inputType = type;
                token.name = text::trimmed(trimmedName.left(open));
            }
        }
    }
    return token;
}

// Counts nested "<<" so that bars inside copy text are passed over: "a<<x|y>>|b" gives 8, not 4.
std::optional<qsizetype> VariableToken::topLevelBarIndex(const QString& text)
{
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QStringView pair = QStringView(text).mid(i, 2);
        if (pair == kOpenCopy) {
            ++depth;
            i += 2;
        } else if (pair == kCloseCopy && depth > 0) {
            // A ">>" with nothing open is read as plain text, which keeps the depth from going
            // negative.
            --depth;
            i += 2;
        } else if (depth == 0 && text[i] == QLatin1Char('|')) {
            return i;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

// The range covers the brackets, so "Size [[radio]]" gives start 5 and length 9. Only whitespace
// may follow the type.
std::optional<TextRange> VariableToken::typeRange(const QString& text)
{
    const qsizetype open = text.lastIndexOf(kOpenType);
    const qsizetype close = text.lastIndexOf(kCloseType);
    if (open < 0 || close < 0 || close < open + 2)
        return std::nullopt;
    if (!text::isBlank(QStringView(text).mid(close + 2)))
        return std::nullopt;
    const QString word = text::trimmed(text.mid(open + 2, close - open - 2)).toLower();
    if (!variableInputTypeFromRawValue(word))
        return std::nullopt;
    return TextRange{open, close + 2 - open};
}

// Trimming first keeps outer whitespace from becoming "_". Underscores already in the name are
// kept and not merged: "a _ b" becomes "a___b".
QString normalizeVariableKey(const QString& name)
{
    // Every run of whitespace ("\s+") becomes one "_".
    const QString lowered = text::trimmed(name).toLower();
    QString key;
    key.reserve(lowered.size());
    bool inRun = false;
    for (const QChar c : lowered) {
        const bool space = text::isWhitespaceOrNewline(c);
        if (!space)
            key += c;
        else if (!inRun)
            key += u'_';
        inRun = space;
    }
    return key;
}

QString labelForVariableKey(const QString& key)
{
    const QString trimmedKey = text::trimmed(key);
    if (trimmedKey.isEmpty())
        return trimmedKey;
    const QString first = text::leftCharacters(trimmedKey, 1);
    // The rest starts at first.size(), since one character can take more than one UTF-16 unit.
    // "first_name" becomes "First_name".
    return first.toUpper() + trimmedKey.mid(first.size());
}
