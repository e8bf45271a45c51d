// The Atom One rules and the cascade that picks a colour for each span.
#include "editor/HighlightTheme.h"

#include <QStringList>

#include <array>

namespace {

// Scans the HTML once from left to right, keeping the class lists of the open spans on one stack
// and the colours chosen for them on another. Each opening tag pushes its classes, has the rule
// table searched against the whole stack, and pushes the winning hue's colour; each closing tag
// pops both. Every decoded or plain character is added in the colour on top. Markup outside the
// accepted form ends the scan with no result rather than a partial one. The hue names double as
// indexes into both palettes, so their order and the palettes' must change together.
enum Hue { Comment, Keyword, Section, Literal, String, Number, Title, BuiltIn, HueCount };

// A hue added to the enum without a colour here still compiles: the array fills the missing place
// with zero.
constexpr std::array<unsigned, HueCount> darkHues{0x5c6370, 0xc678dd, 0xe06c75, 0x56b6c2,
                                                  0x98c379, 0xd19a66, 0x61aeee, 0xe6c07b};
constexpr std::array<unsigned, HueCount> lightHues{0xa0a1a7, 0xa626a4, 0xe45649, 0x0184bb,
                                                   0x50a14f, 0x986801, 0x4078f2, 0xc18401};

// One selector: compounds from the outermost ancestor to the element itself;
// each compound is the classes one element must all carry.
struct Rule {
    // Never empty, since matching reads the last compound. Two classes in one compound must sit on
    // the same element; two compounds mean an element inside another.
    std::vector<QStringList> compounds;
    Hue hue;
    int specificity() const
    {
        // Selectors here hold only classes, so counting them gives the CSS weight: "hljs-title"
        // alone is 1, while "hljs-title" with "class_" is 2 and wins wherever it is listed.
        int n = 0;
        for (const QStringList& c : compounds)
            n += int(c.size());
        return n;
    }
};

const std::vector<Rule>& rules()
{
    // Built on the first call and shared afterwards. The order matters between rules of equal
    // weight: an element with both "hljs-keyword" and "hljs-type" takes Number, listed later.
    static const std::vector<Rule> all = [] {
        std::vector<Rule> list;
        auto single = [&](std::initializer_list<const char*> names, Hue hue) {
            for (const char* name : names)
                list.push_back({{{QString::fromLatin1(name)}}, hue});
        };
        single({"hljs-comment", "hljs-quote"}, Comment);
        single({"hljs-doctag", "hljs-keyword", "hljs-formula"}, Keyword);
        single({"hljs-section", "hljs-name", "hljs-selector-tag", "hljs-deletion", "hljs-subst"},
               Section);
        single({"hljs-literal"}, Literal);
        single({"hljs-string", "hljs-regexp", "hljs-addition", "hljs-attribute"}, String);
        list.push_back({{{QStringLiteral("hljs-meta")}, {QStringLiteral("hljs-string")}}, String});
        single({"hljs-attr", "hljs-variable", "hljs-template-variable", "hljs-type",
                "hljs-selector-class", "hljs-selector-attr", "hljs-selector-pseudo", "hljs-number"},
               Number);
        single({"hljs-symbol", "hljs-bullet", "hljs-link", "hljs-meta", "hljs-selector-id",
                "hljs-title"},
               Title);
        single({"hljs-built_in"}, BuiltIn);
        list.push_back({{{QStringLiteral("hljs-title"), QStringLiteral("class_")}}, BuiltIn});
        list.push_back({{{QStringLiteral("hljs-class")}, {QStringLiteral("hljs-title")}}, BuiltIn});
        return list;
    }();
    return all;
}

bool hasAll(const QStringList& classes, const QStringList& required)
{
    for (const QString& c : required) {
        if (!classes.contains(c))
            return false;
    }
    return true;
}

// `stack` holds the class lists of the open spans, outermost first; the last
// is the element being styled.
bool matches(const Rule& rule, const std::vector<QStringList>& stack)
{
    if (!hasAll(stack.back(), rule.compounds.back()))
        return false;
    // Signed, because a stack of one span starts this at -1, meaning no ancestors.
    qsizetype ancestor = qsizetype(stack.size()) - 2;
    for (qsizetype c = qsizetype(rule.compounds.size()) - 2; c >= 0; --c) {
        // Taking the nearest fitting ancestor is enough, as it leaves the most outer spans for the
        // remaining compounds. With meta, another span and string open, the search for meta starts
        // at index 1, fails there and succeeds at 0.
        while (ancestor >= 0 && !hasAll(stack[size_t(ancestor)], rule.compounds[size_t(c)]))
            --ancestor;
        if (ancestor < 0)
            return false;
        // One ancestor can satisfy only one compound, so the next search starts outside it.
        --ancestor;
    }
    return true;
}

std::optional<Hue> ruleHue(const std::vector<QStringList>& stack)
{
    const Rule* best = nullptr;
    for (const Rule& rule : rules()) {
        // Later rules win ties of specificity, as in CSS.
        if (matches(rule, stack) && (!best || rule.specificity() >= best->specificity()))
            best = &rule;
    }
    return best ? std::optional<Hue>(best->hue) : std::nullopt;
}

std::optional<QChar> decodeEntity(QStringView entity)
{
    if (entity == u"amp")
        return QLatin1Char('&');
    if (entity == u"lt")
        return QLatin1Char('<');
    if (entity == u"gt")
        return QLatin1Char('>');
    if (entity == u"quot")
        return QLatin1Char('"');
    if (entity == u"apos")
        return QLatin1Char('\'');
    if (entity.startsWith(u'#')) {
        bool ok = false;
        // "#x27" is read as hexadecimal 27 and "#39" as decimal 39, both giving an apostrophe.
        // With no digits the conversion fails and nothing is returned.
        const uint code = entity.size() > 1 && (entity[1] == u'x' || entity[1] == u'X')
                              ? entity.mid(2).toUInt(&ok, 16)
                              : entity.mid(1).toUInt(&ok, 10);
        // A larger code point needs two UTF-16 units and does not fit the single QChar returned.
        if (ok && code > 0 && code < 0x10000)
            return QChar(char16_t(code));
    }
    return std::nullopt;
}

} // namespace

namespace HighlightTheme {

DisplayColor baseColor(ColorScheme scheme)
{
    return DisplayColor::hex(scheme == ColorScheme::Dark ? 0xabb2bf : 0x383a42);
}

std::optional<Result> colorRuns(const QString& html, ColorScheme scheme)
{
    const auto& hues = scheme == ColorScheme::Dark ? darkHues : lightHues;
    const DisplayColor base = baseColor(scheme);
    Result result;
    std::vector<QStringList> stack;
    // Holds one colour more than the stack has spans: the base colour at the bottom is never
    // popped, so there is a top colour even outside all spans.
    std::vector<DisplayColor> colors{base};

    auto addText = [&](QChar c) {
        const DisplayColor& color = colors.back();
        if (!result.runs.empty() && result.runs.back().color == color &&
            result.runs.back().start + result.runs.back().length == result.text.size())
            ++result.runs.back().length;
        else
            result.runs.push_back({result.text.size(), 1, color});
        // Appended last, because a new run starts at the text's size before this character.
        result.text += c;
    };

    const QString open = QStringLiteral("<span class=\"");
    const QString close = QStringLiteral("</span>");
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html[i];
        if (c == QLatin1Char('<')) {
            if (QStringView(html).mid(i).startsWith(close)) {
                if (stack.empty())
                    return std::nullopt;
                stack.pop_back();
                colors.pop_back();
                i += close.size();
                continue;
            }
            if (!QStringView(html).mid(i).startsWith(open))
                return std::nullopt;
            const qsizetype classStart = i + open.size();
            const qsizetype quote = html.indexOf(QLatin1Char('"'), classStart);
            // The closing quote must be followed at once by the bracket, so a span with a further
            // attribute is refused.
            if (quote < 0 || quote + 1 >= html.size() || html[quote + 1] != QLatin1Char('>'))
                return std::nullopt;
            // Pushed before the rules are tried, since matching takes the last entry as the
            // element itself.
            stack.push_back(html.mid(classStart, quote - classStart)
                                .split(QLatin1Char(' '), Qt::SkipEmptyParts));
            const std::optional<Hue> hue = ruleHue(stack);
            // A span no rule matches repeats the enclosing colour, which inherits it and keeps
            // both stacks popping in step.
            colors.push_back(hue ? DisplayColor::hex(hues[*hue]) : colors.back());
            i = quote + 2;
        } else if (c == QLatin1Char('&')) {
            const qsizetype semicolon = html.indexOf(QLatin1Char(';'), i);
            if (semicolon < 0 || semicolon - i > 10)
                return std::nullopt;
            const std::optional<QChar> decoded =
                decodeEntity(QStringView(html).mid(i + 1, semicolon - i - 1));
            if (!decoded)
                return std::nullopt;
            // Goes straight in as text, so a decoded "<" is not taken for the start of a tag.
            addText(*decoded);
            i = semicolon + 1;
        } else {
            addText(c);
            ++i;
        }
    }
    // A span left open means the HTML was cut short or malformed. Empty HTML passes, with empty
    // text and no runs.
    if (!stack.empty())
        return std::nullopt;
    return result;
}

} // namespace HighlightTheme
