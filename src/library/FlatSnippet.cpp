#include "library/FlatSnippet.h"

#include "library/LineJoin.h"
#include "template/TextUtil.h"
#include "template/TripleQuoteSegment.h"

#include <optional>

namespace {

const QString emptySnippetText = QStringLiteral("Empty snippet");
constexpr qsizetype titleLength = 60;

} // namespace

struct FlatSnippet::Derived {
    // A shallow copy of the content the texts were made from: any later change
    // of the snippet's content detaches from it, so comparing the buffers tells
    // whether the texts are still current.
    QString source;
    QString fenceFree;
    QString joined;
    std::optional<QString> folded;
    qsizetype prefixCount = -1;
    QString prefix;

    bool isFor(const QString& content) const
    {
        return source.constData() == content.constData() && source.size() == content.size();
    }
};

FlatSnippet::FlatSnippet(const Snippet& snippet_, const QUuid& promptID_,
                         const QString& promptTitle_)
    : id(snippet_.id), promptID(promptID_), promptTitle(promptTitle_), snippet(snippet_)
{
}

bool FlatSnippet::operator==(const FlatSnippet& other) const
{
    return id == other.id && promptID == other.promptID && promptTitle == other.promptTitle &&
           snippet == other.snippet;
}

FlatSnippet::Derived& FlatSnippet::derived() const
{
    if (!derived_ || !derived_->isFor(snippet.content)) {
        auto fresh = std::make_shared<Derived>();
        fresh->source = snippet.content;
        fresh->fenceFree = contentWithoutCodeFences(snippet.content, true);
        fresh->joined = LineJoin::joinedLines(fresh->fenceFree);
        derived_ = std::move(fresh);
    }
    return *derived_;
}

QString FlatSnippet::collapsedText() const
{
    const QString& joined = derived().joined;
    return joined.isEmpty() ? emptySnippetText : joined;
}

QString FlatSnippet::title() const
{
    const QString& joined = derived().joined;
    if (joined.isEmpty())
        return emptySnippetText;
    if (joined.size() <= titleLength || text::characterCount(joined) <= titleLength)
        return joined;
    return text::leftCharacters(joined, titleLength) + QChar(0x2026);
}

QString FlatSnippet::fenceFreeCardText() const
{
    return derived().fenceFree;
}

QString FlatSnippet::foldedFenceFreeCardText() const
{
    Derived& d = derived();
    if (!d.folded)
        d.folded = d.fenceFree.toCaseFolded();
    return *d.folded;
}

QString FlatSnippet::collapsedPrefix(qsizetype count) const
{
    Derived& d = derived();
    if (d.prefixCount != count) {
        const QString text = collapsedText();
        // A text no longer than `count` code units has no more than `count` characters.
        d.prefix = text.size() <= count ? text : text::leftCharacters(text, count);
        d.prefixCount = count;
    }
    return d.prefix;
}
