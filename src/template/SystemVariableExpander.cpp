// Expansion of system-variable tokens: values, arguments and modifiers.
#include "template/SystemVariableExpander.h"

#include "template/SystemDateFormats.h"
#include "template/SystemVariableNames.h"
#include "template/TokenScanner.h"
#include "text/TextCase.h"
#include "text/TextUtil.h"

#include <QHash>
#include <QRandomGenerator>
#include <QUuid>

#include <optional>

namespace SystemVariableExpander {
namespace {

// Finds system-variable tokens, splits each body at its bars into a head and modifiers, works out
// the head's value and passes it through the modifiers from left to right. One expansion shares a
// single paste number and a table of formatted dates among its tokens, so they agree with each
// other. Listing token ranges uses the same recognition test but resolves no values and leaves the
// counter alone.
struct NameAndArgument {
    QString name;
    std::optional<QString> argument;
};

// Bars inside parentheses do not split: "time(a|b)|upper" gives "time(a|b)" and "upper". The
// result has at least one piece, even for an empty body, so callers may take the first without
// checking.
QStringList splitTopLevelBars(const QString& body)
{
    QStringList pieces;
    QString current;
    int depth = 0;
    for (const QChar c : body) {
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            // Held at 0 so that a stray ")" cannot make the depth negative and stop later bars
            // from splitting.
            depth = std::max(0, depth - 1);
        } else if (c == QLatin1Char('|') && depth == 0) {
            pieces.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    pieces.append(current);
    return pieces;
}

// "time( 12h )" gives "time" and "12h". A missing closing parenthesis is accepted, and empty
// parentheses count as no argument.
NameAndArgument parseNameAndArgument(const QString& head)
{
    const QString trimmedHead = text::trimmed(head);
    const qsizetype open = trimmedHead.indexOf(QLatin1Char('('));
    if (open < 0)
        return {trimmedHead, std::nullopt};
    QString argument = trimmedHead.mid(open + 1);
    if (argument.endsWith(QLatin1Char(')')))
        argument.chop(1);
    argument = text::trimmedWhitespace(argument);
    return {text::trimmedWhitespace(trimmedHead.left(open)),
            argument.isEmpty() ? std::nullopt : std::optional<QString>(argument)};
}

// The trimmed body of a token that is a system variable; nothing otherwise.
std::optional<QString> systemTokenBody(const QString& text, const TokenMatch& match)
{
    const QString body = text::trimmed(text.mid(match.body.location, match.body.length));
    if (body.isEmpty())
        return std::nullopt;
    // Only this copy of the name is lowered for the lookup; the returned body keeps its case.
    const QString name = parseNameAndArgument(splitTopLevelBars(body).first()).name.toLower();
    if (!systemVariableNames().contains(name))
        return std::nullopt;
    return body;
}

QString unixSeconds(const QDateTime& at)
{
    // Integer division truncates toward zero, before 1970 too.
    return QString::number(at.toMSecsSinceEpoch() / 1000);
}

QString unixMilliseconds(const QDateTime& at)
{
    return QString::number(at.toMSecsSinceEpoch());
}

// Arguments are compared in lower case, which resolveToken sees to. An empty or unknown argument
// falls through to the medium style.
QString formatTime(const QString& argument, const QDateTime& now)
{
    if (argument == QLatin1String("12h"))
        return SystemDateFormats::twelveHourTime(now);
    if (argument == QLatin1String("24h"))
        return SystemDateFormats::posixPattern(now, QStringLiteral("HH:mm:ss"));
    if (argument == QLatin1String("iso"))
        return SystemDateFormats::iso8601WithMilliseconds(now);
    if (argument == QLatin1String("unix"))
        return unixSeconds(now);
    if (argument == QLatin1String("unix_ms"))
        return unixMilliseconds(now);
    return SystemDateFormats::mediumTime(now);
}

QString formatDate(const QString& argument, const QDateTime& now)
{
    if (argument == QLatin1String("iso"))
        return SystemDateFormats::posixPattern(now, QStringLiteral("yyyy-MM-dd"));
    if (argument == QLatin1String("us"))
        return SystemDateFormats::posixPattern(now, QStringLiteral("MM/dd/yyyy"));
    if (argument == QLatin1String("eu"))
        return SystemDateFormats::posixPattern(now, QStringLiteral("dd/MM/yyyy"));
    if (argument == QLatin1String("unix") || argument == QLatin1String("unix_ms")) {
        // The first moment of the local day, so a date token gives the same number all day.
        // startOfDay also copes with days on which a clock change skips midnight.
        const QDateTime midnight = now.toLocalTime().date().startOfDay();
        return argument == QLatin1String("unix") ? unixSeconds(midnight)
                                                 : unixMilliseconds(midnight);
    }
    return SystemDateFormats::mediumDate(now);
}

QString formatDateTime(const QString& argument, const QDateTime& now)
{
    if (argument == QLatin1String("12h"))
        return SystemDateFormats::mediumDate(now) + QStringLiteral(", ") +
               SystemDateFormats::twelveHourTime(now);
    if (argument == QLatin1String("24h"))
        return SystemDateFormats::posixPattern(now, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // These forms already describe a full moment, so they match what the time variable gives.
    if (argument == QLatin1String("iso") || argument == QLatin1String("unix") ||
        argument == QLatin1String("unix_ms"))
        return formatTime(argument, now);
    return SystemDateFormats::mediumDateTime(now);
}

QString randomID(int length)
{
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QString out;
    out.reserve(length);
    // The upper bound of bounded() is exclusive, so the index runs from 0 to 35.
    for (int i = 0; i < length; ++i)
        out.append(alphabet[QRandomGenerator::system()->bounded(int(alphabet.size()))]);
    return out;
}

// Each byte becomes two digits, so 4 bytes give 8 characters.
QString randomHex(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    for (char& byte : data)
        byte = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(data.toHex());
}

QString formatID(const QString& argument)
{
    if (argument == QLatin1String("uuid"))
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (argument == QLatin1String("hex"))
        return randomHex(4);
    // Any other argument, or none, ends up here.
    return randomID(8);
}

QString romanNumeral(qint64 n)
{
    // Numbers outside 1 to 3999 are written in decimal: there is no sign for zero, and 4000 would
    // need a fourth M.
    if (n < 1 || n > 3999)
        return QString::number(n);
    static const std::pair<int, const char*> table[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    QString out;
    // Taking the largest value that fits works only because the table runs downwards and includes
    // the subtractive pairs: 1994 gives M, CM, XC, IV.
    for (const auto& [value, letters] : table) {
        while (n >= value) {
            out += QLatin1String(letters);
            n -= value;
        }
    }
    return out;
}

// Counts as spreadsheet columns do: 1 is A, 26 is Z, 27 is AA. There is no zero digit, so 1 is
// subtracted before each division. For 28, c is 27, which gives B and leaves n at 1; then c is 0,
// which gives A, so the result is AB.
QString alphabeticNumeral(qint64 n)
{
    if (n < 1)
        return QString::number(n);
    QString out;
    // Declared outside the loop because the loop condition reads it.
    qint64 c = 0;
    do {
        c = n - 1;
        out.prepend(QChar(u'A' + char16_t(c % 26)));
        n = c / 26;
    } while (c > 25);
    return out;
}

QString formatNumber(qint64 n, const QString& argument)
{
    // The width is a minimum: 7 becomes "07", while 123 stays "123".
    if (argument == QLatin1String("padded_2"))
        return QString::asprintf("%02lld", static_cast<long long>(n));
    if (argument == QLatin1String("padded_3"))
        return QString::asprintf("%03lld", static_cast<long long>(n));
    if (argument == QLatin1String("roman"))
        return romanNumeral(n);
    if (argument == QLatin1String("alpha"))
        return alphabeticNumeral(n);
    return QString::number(n);
}

QString applyModifier(const QString& modifier, const QString& value)
{
    static const Regex trimCount(QStringLiteral("^trim\\s*\\(\\s*(\\d+)\\s*\\)$"),
                                 Regex::CaseInsensitive);
    // The count is matched against this lowered copy, so it must also be captured from it and not
    // from `modifier`.
    const QString m = modifier.toLower();
    if (m == QLatin1String("lower"))
        return value.toLower();
    if (m == QLatin1String("upper"))
        return value.toUpper();
    if (m == QLatin1String("capitalize"))
        return text::capitalized(value);
    if (m == QLatin1String("trim_to_100char") || m == QLatin1String("trim_to_100"))
        return text::leftCharacters(value, 100);
    if (const auto match = trimCount.firstMatch(m)) {
        // A count too large for an integer can never be below the value's length.
        bool ok = false;
        const qint64 count = match->captured(m, 1).toLongLong(&ok);
        if (ok)
            return text::leftCharacters(value, count);
    }
    // An unknown modifier, or a count that did not fit, leaves the value as it is.
    return value;
}

// Dates and times already formatted in one expansion, by name and argument:
// `now` is the same for every token, and formatting is the costly step.
using FormattedDates = QHash<QString, QString>;

QString formattedDate(const QString& name, const QString& argument, const QDateTime& now,
                      FormattedDates& formatted)
{
    // A parsed name ends before its first parenthesis, so "(" separates the two parts without
    // ambiguity, as in "date(iso".
    const QString key = name + u'(' + argument;
    if (const auto known = formatted.constFind(key); known != formatted.constEnd())
        return *known;
    QString value;
    if (name == QLatin1String("time"))
        value = formatTime(argument, now);
    else if (name == QLatin1String("date"))
        value = formatDate(argument, now);
    else
        value = formatDateTime(argument, now);
    formatted.insert(key, value);
    return value;
}

QString resolveToken(const QString& body, const ExpansionContext& context, qint64 pasteNumber,
                     FormattedDates& formatted)
{
    const QStringList pieces = splitTopLevelBars(body);
    const QString head = text::trimmed(pieces.first());
    if (head.isEmpty())
        return {};
    const NameAndArgument parsed = parseNameAndArgument(head);
    const QString name = parsed.name.toLower();
    const QString argument = parsed.argument.value_or(QString()).toLower();

    QString value;
    if (name == QLatin1String("clipboard")) {
        if (argument == QLatin1String("html"))
            value = context.clipboardHTML;
        else if (argument == QLatin1String("rtf"))
            value = context.clipboardRTFPlain;
        else
            value = context.clipboardPlain;
    } else if (name == QLatin1String("time") || name == QLatin1String("date") ||
               name == QLatin1String("datetime")) {
        value = formattedDate(name, argument, context.now, formatted);
    } else if (name == QLatin1String("id")) {
        // Not memoised, so each id token gets a fresh value, unlike the dates above.
        value = formatID(argument);
    } else if (name == QLatin1String("number")) {
        value = formatNumber(pasteNumber, argument);
    }

    // Piece 0 is the head. Order matters: "upper|lower" ends in lower case. Empty pieces, as in
    // "date||upper", are skipped.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QString modifier = text::trimmed(pieces[i]);
        if (!modifier.isEmpty())
            value = applyModifier(modifier, value);
    }
    return value;
}

} // namespace

ExpandedText expand(const QString& text, const ExpansionContext& context)
{
    if (text.isEmpty())
        return {text, {}};

    // Any token that begins with the word "number" advances the counter, even
    // one that is no system variable ("{{number-x}}").
    static const Regex usesNumber(QStringLiteral("\\{\\{\\s*number\\b"), Regex::CaseInsensitive);
    // Asked for at most once per call, before any token is resolved, so the number tokens of one
    // text share a value. Without a counter function or such a token it is 0.
    const qint64 pasteNumber =
        context.nextNumber && usesNumber.matchesAny(text) ? context.nextNumber() : 0;

    ExpandedText result;
    FormattedDates formatted;
    qsizetype copiedTo = 0;
    // The matches come from the original text, so token-like text inside an inserted value, such
    // as clipboard content, is not expanded in this pass.
    for (const TokenMatch& match : TokenScanner::trimmedTokens(text)) {
        const auto body = systemTokenBody(text, match);
        // Skipped tokens leave `copiedTo` where it was and are copied unchanged with the next
        // stretch of text.
        if (!body)
            continue;
        const QString value = resolveToken(*body, context, pasteNumber, formatted);
        result.text += QStringView(text).sliced(copiedTo, match.range.location - copiedTo);
        result.text += value;
        copiedTo = match.range.end();
        QString display = value;
        // Full-width braces stand in for the real ones, so the recorded value cannot be read as a
        // token; the pasted text keeps the real braces.
        display.replace(QLatin1Char('{'), QChar(0xFF5B)).replace(QLatin1Char('}'), QChar(0xFF5D));
        result.tokens.append({*body, display});
    }
    // A replaced token always ends past 0, so 0 means there was none and the text is returned
    // whole.
    if (copiedTo == 0)
        result.text = text;
    else
        result.text += QStringView(text).sliced(copiedTo);
    return result;
}

QList<std::pair<TextRange, QString>> systemTokenRanges(const QString& text)
{
    QList<std::pair<TextRange, QString>> out;
    for (const TokenMatch& match : TokenScanner::trimmedTokens(text)) {
        // The range covers the token as it stands in the text, while the body is trimmed, so their
        // lengths differ.
        if (const auto body = systemTokenBody(text, match))
            out.append({match.range, *body});
    }
    return out;
}

} // namespace SystemVariableExpander
