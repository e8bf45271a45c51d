#include "library/FlatSnippet.h"

#include "template/TripleQuoteSegment.h"
#include "text/LineJoin.h"
#include "text/TextUtil.h"

namespace {

const QString emptySnippetText = QStringLiteral("Empty snippet");
constexpr qsizetype titleLength = 60;

// Below U+0300 every UTF-16 unit is a character of its own, except CR LF
// (two units, one character); the one-line texts here hold no CR. When that
// holds for the units up to `end`, units and characters agree there and the
// boundary search can be skipped.
bool unitsAreCharacters(const QString& text, qsizetype end)
{
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0x300 || unit == u'\r')
            return false;
    }
    return true;
}

// The first `count` characters.
QString leftCharacters(const QString& text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    // The unit after the cut must not join the last character kept either.
    if (unitsAreCharacters(text, count + 1))
        return text.left(count);
    return text::leftCharacters(text, count);
}

qsizetype characterCount(const QString& text)
{
    return unitsAreCharacters(text, text.size()) ? text.size() : text::characterCount(text);
}

} // namespace

struct FlatSnippet::Derived {
    // A shallow copy of the content the texts were made from: any later change
    // of the snippet's content detaches from it, so comparing the buffers tells
    // whether the texts are still current.
    CompactText source;
    QString fenceFree;
    QString joined;

    bool isFor(const CompactText& content) const { return source.isSharedWith(content); }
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

FlatSnippet::FlatSnippet(const FlatSnippet& other)
    : id(other.id), promptID(other.promptID), promptTitle(other.promptTitle),
      snippet(other.snippet), derived_(other.derived_.load())
{
}

FlatSnippet& FlatSnippet::operator=(const FlatSnippet& other)
{
    id = other.id;
    promptID = other.promptID;
    promptTitle = other.promptTitle;
    snippet = other.snippet;
    derived_.store(other.derived_.load());
    return *this;
}

std::shared_ptr<const FlatSnippet::Derived> FlatSnippet::derived() const
{
    std::shared_ptr<const Derived> current = derived_.load();
    if (!current || !current->isFor(snippet.content)) {
        auto fresh = std::make_shared<Derived>();
        fresh->source = snippet.content;
        fresh->fenceFree = contentWithoutCodeFences(snippet.content.toString(), true);
        fresh->joined = LineJoin::joinedLines(fresh->fenceFree);
        current = std::move(fresh);
        derived_.store(current);
    }
    return current;
}

void FlatSnippet::adoptDerivedTexts(const FlatSnippet& earlier)
{
    std::shared_ptr<const Derived> texts = earlier.derived_.load();
    if (texts && texts->isFor(snippet.content))
        derived_.store(std::move(texts));
}

QString FlatSnippet::collapsedText() const
{
    const std::shared_ptr<const Derived> texts = derived();
    return texts->joined.isEmpty() ? emptySnippetText : texts->joined;
}

QString FlatSnippet::title() const
{
    const std::shared_ptr<const Derived> texts = derived();
    const QString& joined = texts->joined;
    if (joined.isEmpty())
        return emptySnippetText;
    if (characterCount(joined) <= titleLength)
        return joined;
    return leftCharacters(joined, titleLength) + QChar(0x2026);
}

QString FlatSnippet::fenceFreeCardText() const
{
    return derived()->fenceFree;
}

FlatSnippet::SearchTexts FlatSnippet::searchTexts(const QString& content)
{
    SearchTexts texts;
    texts.cardText = contentWithoutCodeFences(content, true);
    const QString joined = LineJoin::joinedLines(texts.cardText);
    texts.display =
        joined.isEmpty() ? emptySnippetText : leftCharacters(joined, SearchTexts::displayLength);
    return texts;
}
