/*
 * Turns inline Markdown into a flat list of styled runs. InlineParser scans the string from left
 * to right into a list of nodes, storing asterisk runs and "[" as plain text while remembering
 * them as delimiters and brackets that point into that list. Emphasis is settled later: inside a
 * link when its "]" completes it, elsewhere at the end of the text. flatten() then walks the
 * finished tree and hands the style down, so markup that found no partner simply remains as its
 * characters.
 */
#include "panels/HelpMarkdown.h"

#include <algorithm>
#include <list>
#include <optional>
#include <vector>

namespace {

struct Node {
    enum class Type { text, code, emphasis, strong, link };
    Type type = Type::text;
    // The characters of text and code; the target of a link.
    QString text;
    std::list<Node> children;
    // A run of asterisks or a "[" that may still become markup: later text
    // must not join it.
    bool marker = false;
};
using Nodes = std::list<Node>;

// A run of asterisks that may open or close emphasis, with the text node
// that shows whatever the matching leaves of it.
struct Delimiter {
    // Must point into the parser's top-level list, because processEmphasis() inserts and splices
    // there. Nodes live in a std::list so that this iterator stays valid while others are added or
    // removed.
    Nodes::iterator node;
    qsizetype position;
    qsizetype length;
    // The length before any pairing used up part of the run; mayPair() goes by this and not by
    // what is left.
    qsizetype originalLength;
    bool canOpen;
    bool canClose;
};

struct Bracket {
    Nodes::iterator node;
    qsizetype position;
    // False once a link closed inside it: links don't nest.
    bool active = true;
};

bool isAsciiPunctuation(QChar c)
{
    return c.unicode() < 128 && c.isPrint() && !c.isLetterOrNumber() && !c.isSpace();
}

bool isPunctuation(QChar c)
{
    return isAsciiPunctuation(c) || c.isPunct() || c.isSymbol();
}

// Keeps a reference to the source, so the string must outlive the parser. parse() moves the node
// list out, so an instance serves for one call.
class InlineParser {
public:
    explicit InlineParser(const QString& source) : s_(source) {}

    Nodes parse()
    {
        qsizetype i = 0;
        while (i < s_.size()) {
            const QChar c = s_[i];
            // An escaped character goes in as ordinary text and so can't act as markup: "\*" shows
            // "*". A backslash before anything else reaches the last branch and stays visible.
            if (c == u'\\' && i + 1 < s_.size() && isAsciiPunctuation(s_[i + 1])) {
                appendText(QString(s_[i + 1]));
                i += 2;
            } else if (c == u'`') {
                i = codeSpan(i);
            } else if (c == u'*') {
                i = delimiterRun(i);
            } else if (c == u'[') {
                nodes_.push_back({Node::Type::text, QStringLiteral("["), {}, true});
                brackets_.push_back({std::prev(nodes_.end()), i});
                ++i;
            } else if (c == u']') {
                i = closeBracket(i);
            } else {
                // Starting one past i takes the current character whatever it is, so the loop
                // advances even on a backslash, which is itself in the stop set.
                qsizetype end = i + 1;
                while (end < s_.size() && !QStringView(u"\\`*[]").contains(s_[end]))
                    ++end;
                appendText(s_.mid(i, end - i));
                i = end;
            }
        }
        processEmphasis(-1);
        return std::move(nodes_);
    }

private:
    void appendText(const QString& text)
    {
        if (!nodes_.empty() && nodes_.back().type == Node::Type::text && !nodes_.back().marker)
            nodes_.back().text += text;
        else
            nodes_.push_back({Node::Type::text, text, {}});
    }

    qsizetype runLength(qsizetype at, QChar c) const
    {
        qsizetype end = at;
        while (end < s_.size() && s_[end] == c)
            ++end;
        return end - at;
    }

    // A run of n backticks opens a code span that the next run of exactly n
    // closes; without one the backticks are text.
    qsizetype codeSpan(qsizetype at)
    {
        const qsizetype n = runLength(at, u'`');
        qsizetype search = at + n;
        while (search < s_.size()) {
            const qsizetype next = s_.indexOf(u'`', search);
            if (next < 0)
                break;
            const qsizetype closing = runLength(next, u'`');
            // Runs of another length are skipped whole and belong to the content: in "``a`b``" n
            // is 2, the single backtick is passed over, and the content is "a`b".
            if (closing == n) {
                QString content = s_.mid(at + n, next - at - n);
                // Dropping one space at each end lets a span begin or end with a backtick: "`` `
                // ``" shows "`". Content made only of spaces is kept as it is.
                const bool padded = content.size() >= 2 && content.front() == u' ' &&
                                    content.back() == u' ' && !content.trimmed().isEmpty();
                if (padded)
                    content = content.mid(1, content.size() - 2);
                nodes_.push_back({Node::Type::code, content, {}});
                return next + closing;
            }
            search = next + closing;
        }
        appendText(QString(n, u'`'));
        return at + n;
    }

    qsizetype delimiterRun(qsizetype at)
    {
        const qsizetype n = runLength(at, u'*');
        // Both ends of the text count as spaces. In "2 * 3" the run is flanked by spaces and can
        // neither open nor close; in "a*b" it can do both.
        const QChar before = at > 0 ? s_[at - 1] : QChar(u' ');
        const QChar after = at + n < s_.size() ? s_[at + n] : QChar(u' ');
        const bool leftFlanking = !after.isSpace() && (!isPunctuation(after) || before.isSpace() ||
                                                       isPunctuation(before));
        const bool rightFlanking = !before.isSpace() && (!isPunctuation(before) ||
                                                         after.isSpace() || isPunctuation(after));
        nodes_.push_back({Node::Type::text, QString(n, u'*'), {}, true});
        delimiters_.push_back({std::prev(nodes_.end()), at, n, n, leftFlanking, rightFlanking});
        return at + n;
    }

    // "(target)" right after a "]": the target as written and the position
    // after the ")". A target is "<...>" or a run without spaces whose
    // parentheses balance; spaces may stand around it.
    std::optional<std::pair<QString, qsizetype>> linkTarget(qsizetype at) const
    {
        if (at >= s_.size() || s_[at] != u'(')
            return std::nullopt;
        qsizetype i = at + 1;
        const auto skipSpaces = [&] {
            while (i < s_.size() && (s_[i] == u' ' || s_[i] == u'\t'))
                ++i;
        };
        skipSpaces();
        QString target;
        if (i < s_.size() && s_[i] == u'<') {
            const qsizetype close = s_.indexOf(u'>', i + 1);
            if (close < 0)
                return std::nullopt;
            target = s_.mid(i + 1, close - i - 1);
            if (target.contains(u'\n') || target.contains(u'<'))
                return std::nullopt;
            i = close + 1;
        } else {
            const qsizetype start = i;
            int depth = 0;
            while (i < s_.size() && !s_[i].isSpace() && s_[i].unicode() >= 0x20) {
                if (s_[i] == u'\\' && i + 1 < s_.size() && isAsciiPunctuation(s_[i + 1])) {
                    i += 2;
                    continue;
                }
                // Only a ")" met at depth 0 ends the target. For "(a(b)c)" the inner pair takes
                // depth to 1 and back to 0, so the target is "a(b)c".
                if (s_[i] == u'(')
                    ++depth;
                else if (s_[i] == u')' && depth-- == 0)
                    break;
                ++i;
            }
            target = s_.mid(start, i - start);
        }
        skipSpaces();
        // An empty target, or anything but spaces and tabs between the target and the ")", means
        // this is no link: "(a b)" fails at the "b".
        if (target.isEmpty() || i >= s_.size() || s_[i] != u')')
            return std::nullopt;
        return std::make_pair(target, i + 1);
    }

    qsizetype closeBracket(qsizetype at)
    {
        if (brackets_.empty()) {
            appendText(QStringLiteral("]"));
            return at + 1;
        }
        const Bracket opener = brackets_.back();
        // The "[" is used up whether or not a link results, so the next "]" is matched with the
        // one further out.
        brackets_.pop_back();
        const auto target = opener.active ? linkTarget(at + 1) : std::nullopt;
        if (!target) {
            appendText(QStringLiteral("]"));
            return at + 1;
        }
        // Must run before the nodes move into the link: it pairs the asterisks inside the brackets
        // and forgets them, so no delimiter is left pointing into the link's children. Emphasis
        // therefore can't cross a link's edge.
        processEmphasis(opener.position);
        Node link{Node::Type::link, target->first, {}};
        link.children.splice(link.children.end(), nodes_, std::next(opener.node), nodes_.end());
        nodes_.insert(opener.node, std::move(link));
        nodes_.erase(opener.node);
        // In "[a [b](c) d](e)" the inner link closes first, so the outer brackets and "(e)" stay
        // text.
        for (Bracket& earlier : brackets_)
            earlier.active = false;
        return target->second;
    }

    // Rule of three: a run that can both open and close does not pair with
    // one whose lengths sum to a multiple of three, unless both are.
    static bool mayPair(const Delimiter& opener, const Delimiter& closer)
    {
        // In "*a**b*" the middle run can open and close, and 1 + 2 is 3, so it pairs with neither
        // neighbour. The outer two can each do only one of these, so they pair and enclose "a**b".
        const bool either = opener.canClose || closer.canOpen;
        const qsizetype sum = opener.originalLength + closer.originalLength;
        return !(either && sum % 3 == 0 &&
                 !(opener.originalLength % 3 == 0 && closer.originalLength % 3 == 0));
    }

    // Pairs the delimiters after source position `after` into emphasis, the
    // nearest opener first, then forgets them all.
    void processEmphasis(qsizetype after)
    {
        // Delimiters are appended in source order, so the region is always the tail of the list.
        const auto inRegion = [after](const Delimiter& d) { return d.position > after; };
        auto closer = std::find_if(delimiters_.begin(), delimiters_.end(), inRegion);
        while (closer != delimiters_.end()) {
            if (!closer->canClose) {
                ++closer;
                continue;
            }
            auto opener = closer;
            bool found = false;
            while (opener != delimiters_.begin()) {
                --opener;
                if (!inRegion(*opener))
                    break;
                if (opener->canOpen && mayPair(*opener, *closer)) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                // A run that found no opener may still open for a later one; if it can't, it is
                // dropped here and its asterisks stay as text.
                closer = closer->canOpen ? std::next(closer) : delimiters_.erase(closer);
                continue;
            }
            // With "***a***" the first round takes two from each side for strong, leaving one
            // each. The closer isn't advanced, so the next round wraps that strong node in
            // emphasis.
            const qsizetype used = opener->length >= 2 && closer->length >= 2 ? 2 : 1;
            opener->length -= used;
            closer->length -= used;
            opener->node->text.chop(used);
            closer->node->text.chop(used);
            Node wrap{used == 2 ? Node::Type::strong : Node::Type::emphasis, {}, {}};
            wrap.children.splice(wrap.children.end(), nodes_, std::next(opener->node),
                                 closer->node);
            nodes_.insert(closer->node, std::move(wrap));
            // Runs between the pair now sit inside the new node, so they must be forgotten:
            // pairing one later would splice from the wrong list. Their asterisks remain as text.
            delimiters_.erase(std::next(opener), closer);
            if (opener->length == 0) {
                nodes_.erase(opener->node);
                delimiters_.erase(opener);
            }
            if (closer->length == 0) {
                nodes_.erase(closer->node);
                closer = delimiters_.erase(closer);
            }
        }
        delimiters_.erase(std::find_if(delimiters_.begin(), delimiters_.end(), inRegion),
                          delimiters_.end());
    }

    const QString& s_;
    Nodes nodes_;
    std::list<Delimiter> delimiters_;
    std::vector<Bracket> brackets_;
};

void appendRun(QList<HelpTextRun>& runs, const QString& text, const HelpTextRun& style)
{
    if (text.isEmpty())
        return;
    if (!runs.isEmpty()) {
        HelpTextRun& last = runs.back();
        // Joins neighbours of equal style, so text the parser split at an unused "[" or asterisk
        // comes out as one run.
        if (last.bold == style.bold && last.italic == style.italic && last.code == style.code &&
            last.link == style.link) {
            last.text += text;
            return;
        }
    }
    HelpTextRun run = style;
    run.text = text;
    runs.append(run);
}

void flatten(const Nodes& nodes, const HelpTextRun& style, QList<HelpTextRun>& runs)
{
    for (const Node& node : nodes) {
        HelpTextRun inner = style;
        switch (node.type) {
        case Node::Type::text:
            appendRun(runs, node.text, style);
            break;
        case Node::Type::code:
            inner.code = true;
            appendRun(runs, node.text, inner);
            break;
        case Node::Type::emphasis:
            inner.italic = true;
            flatten(node.children, inner, runs);
            break;
        case Node::Type::strong:
            inner.bold = true;
            flatten(node.children, inner, runs);
            break;
        case Node::Type::link:
            // The target reaches the output only through the runs of the link's children, so a
            // link with empty text, "[](x)", yields nothing.
            inner.link = node.text;
            flatten(node.children, inner, runs);
            break;
        }
    }
}

} // namespace

QList<HelpTextRun> parseHelpMarkdown(const QString& markdown)
{
    QList<HelpTextRun> runs;
    flatten(InlineParser(markdown).parse(), {}, runs);
    return runs;
}
