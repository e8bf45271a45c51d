// One-pass token scans. A lazy "{{…}}" pattern retried from every "{{" reads
// the rest of the text once per unclosed "{{"; here every search resumes where
// the previous one stopped.
#include "template/TokenScanner.h"

#include "text/TextCursors.h"
#include "text/TextUtil.h"

#include <algorithm>

namespace TokenScanner {
namespace {

constexpr QStringView kOpen = u"{{";
constexpr QStringView kClose = u"}}";

// ICU's "\s" is the White_Space property, the same set as whitespace-and-newline.
bool isSpace(QChar c)
{
    return text::isWhitespaceOrNewline(c);
}

qsizetype skipSpaces(QStringView text, qsizetype from)
{
    while (from < text.size() && isSpace(text[from]))
        ++from;
    return from;
}

// `body` without whitespace at either end; all whitespace leaves an empty
// range at its end, as a greedy leading "\s*" takes it all.
TextRange trimmedBody(QStringView text, TextRange body)
{
    const qsizetype start = skipSpaces(text.first(body.end()), body.location);
    qsizetype end = body.end();
    while (end > start && isSpace(text[end - 1]))
        --end;
    return {start, end - start};
}

// "\}\}" right at `at`, or a "|" there whose first "}" after it starts "}}":
// the tail "(\|[^}]*)?\}\}" of a named token.
bool closesAt(QStringView text, qsizetype at, NextIndex& nextBrace)
{
    if (text.sliced(at).startsWith(kClose))
        return true;
    if (at >= text.size() || text[at] != u'|')
        return false;
    const qsizetype brace = nextBrace(at + 1);
    return text.sliced(brace).startsWith(kClose);
}

} // namespace

std::vector<TokenMatch> tokens(QStringView text)
{
    std::vector<TokenMatch> out;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(kOpen, from);
        if (open < 0)
            break;
        // With no "}}" after this "{{", none follows any later "{{" either.
        const qsizetype close = text.indexOf(kClose, open + 2);
        if (close < 0)
            break;
        out.push_back({{open, close + 2 - open}, {open + 2, close - open - 2}});
        from = close + 2;
    }
    return out;
}

std::vector<TokenMatch> trimmedTokens(QStringView text)
{
    std::vector<TokenMatch> out = tokens(text);
    for (TokenMatch& token : out)
        token.body = trimmedBody(text, token.body);
    return out;
}

std::vector<TokenMatch> unclosedTokens(QStringView text)
{
    const auto endsLine = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
    };
    NextIndex nextClose(text, kClose);
    std::vector<TokenMatch> out;
    qsizetype lineEnd = -1;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(kOpen, from);
        if (open < 0)
            break;
        if (lineEnd < open) {
            lineEnd = open;
            while (lineEnd < text.size() && !endsLine(text[lineEnd]))
                ++lineEnd;
        }
        // A "}}" on the line closes this "{{" and every "{{" before it; the
        // search goes on after it.
        const qsizetype close = nextClose(open + 2);
        if (close < lineEnd) {
            from = close + 2;
            continue;
        }
        out.push_back({{open, lineEnd - open}, {open + 2, lineEnd - open - 2}});
        from = lineEnd;
    }
    return out;
}

std::vector<TokenMatch> braceFreeTokens(QStringView text)
{
    std::vector<TokenMatch> out;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(kOpen, from);
        if (open < 0)
            break;
        const qsizetype brace = text.indexOf(u'}', open + 2);
        if (brace < 0)
            break;
        // Every "{{" before this "}" meets the same "}", so none of them can
        // open a token when this one doesn't.
        if (text.sliced(brace).startsWith(kClose)) {
            out.push_back({{open, brace + 2 - open}, {open + 2, brace - open - 2}});
            from = brace + 2;
        } else {
            from = brace + 1;
        }
    }
    return out;
}

std::vector<TokenMatch> namedTokens(QStringView text)
{
    std::vector<TokenMatch> out;
    for (TokenMatch token : braceFreeTokens(text)) {
        if (token.body.length == 0)
            continue;
        const TextRange trimmed = trimmedBody(text, token.body);
        // "[^}]+?" needs one character, which backtracking takes from the spaces.
        token.body = trimmed.length > 0 ? trimmed : TextRange{token.body.end() - 1, 1};
        out.push_back(token);
    }
    return out;
}

bool containsNamedToken(QStringView text, QStringView name)
{
    // The name's leading whitespace decides where, in the spaces after "{{", it
    // must begin: a name that has other characters must end those spaces with
    // its own; an all-whitespace one may sit anywhere among them.
    const qsizetype nameSpaces = skipSpaces(name, 0);
    const bool nameIsSpaces = nameSpaces == name.size();
    NextIndex nextBracket(text, u"]");
    NextIndex nextBrace(text, u"}");

    for (qsizetype open = text.indexOf(kOpen); open >= 0; open = text.indexOf(kOpen, open + 1)) {
        const qsizetype spacesEnd = skipSpaces(text, open + 2);
        qsizetype afterName = -1;
        if (nameIsSpaces) {
            const QStringView spaces = text.sliced(open + 2, spacesEnd - open - 2);
            if (name.isEmpty() || spaces.indexOf(name) >= 0)
                afterName = spacesEnd;
        } else {
            const qsizetype nameStart = spacesEnd - nameSpaces;
            if (nameStart >= open + 2 && text.sliced(nameStart).startsWith(name))
                afterName = nameStart + name.size();
        }
        if (afterName < 0)
            continue;

        // Each "\s*" before "[[", "|" or "}}" takes all the spaces there.
        const qsizetype afterSpaces = skipSpaces(text, afterName);
        if (text.sliced(afterSpaces).startsWith(u"[[")) {
            const qsizetype bracket = nextBracket(afterSpaces + 2);
            if (text.sliced(bracket).startsWith(u"]]") &&
                closesAt(text, skipSpaces(text, bracket + 2), nextBrace))
                return true;
        } else if (closesAt(text, afterSpaces, nextBrace)) {
            return true;
        }
    }
    return false;
}

bool isPlainTokenName(QStringView name)
{
    if (name.isEmpty() || isSpace(name.front()) || isSpace(name.back()) || name.back() == u'[')
        return false;
    return !name.contains(kOpen) && !name.contains(u"[[") && !name.contains(u'|') &&
           !name.contains(u'}');
}

std::vector<QStringView> plainTokenNames(QStringView text)
{
    NextIndex nextBar(text, u"|");
    NextIndex nextBrackets(text, u"[[");
    NextIndex nextBrace(text, u"}");
    NextIndex nextOpen(text, kOpen);
    NextIndex nextBracket(text, u"]");
    NextIndex nextClosingBrace(text, u"}");

    std::vector<QStringView> out;
    for (qsizetype open = text.indexOf(kOpen); open >= 0; open = text.indexOf(kOpen, open + 1)) {
        const qsizetype start = skipSpaces(text, open + 2);
        // The name can't reach past the first delimiter; one that holds "{{"
        // is not plain, so a "{{" ends the search for this opening. The
        // stretches searched so never overlap by more than a character.
        const qsizetype end =
            std::min({nextBar(start), nextBrackets(start), nextBrace(start), nextOpen(start)});
        if (end == text.size() || text.sliced(end).startsWith(kOpen))
            continue;
        qsizetype nameEnd = end;
        while (nameEnd > start && isSpace(text[nameEnd - 1]))
            --nameEnd;
        if (nameEnd == start)
            continue;
        bool closes = false;
        if (text.sliced(end).startsWith(u"[[")) {
            const qsizetype bracket = nextBracket(end + 2);
            closes = text.sliced(bracket).startsWith(u"]]") &&
                     closesAt(text, skipSpaces(text, bracket + 2), nextClosingBrace);
        } else {
            closes = closesAt(text, end, nextClosingBrace);
        }
        if (closes)
            out.push_back(text.sliced(start, nameEnd - start));
    }
    return out;
}

} // namespace TokenScanner
