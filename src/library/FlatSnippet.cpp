#include "library/FlatSnippet.h"

#include "template/TripleQuoteSegment.h"
#include "text/LineJoin.h"
#include "text/TextUtil.h"

namespace {

const QString emptySnippetText = QStringLiteral("Empty snippet");
constexpr qsizetype titleLength = 60;

// The first `count` characters of the card text's lines joined, read from a
// start of it that holds them: a long text is not joined whole for a few
// characters. Joining a start gives a start of the whole text's joined
// lines, and a character followed by another within it ends where it does
// in the whole; the start grows while it holds too few.
QString joinedStart(const QString& cardText, qsizetype count)
{
    for (qsizetype window = text::firstStartWindow(cardText, count);;
         window = text::nextStartWindow(cardText, window)) {
        const QString joined =
            LineJoin::joinedLines(window == cardText.size() ? cardText : cardText.left(window));
        const qsizetype end = text::charactersEnd(joined, count);
        if (window == cardText.size() || end < joined.size())
            return joined.left(end);
    }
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
    const QString shown = text::leftCharacters(joined, titleLength);
    return shown.size() == joined.size() ? joined : shown + QChar(0x2026);
}

QString FlatSnippet::fenceFreeCardText() const
{
    return derived()->fenceFree;
}

FlatSnippet::SearchTexts FlatSnippet::searchTexts(const QString& content)
{
    SearchTexts texts;
    texts.cardText = contentWithoutCodeFences(content, true);
    const QString display = joinedStart(texts.cardText, SearchTexts::displayLength);
    texts.display = display.isEmpty() ? emptySnippetText : display;
    return texts;
}
