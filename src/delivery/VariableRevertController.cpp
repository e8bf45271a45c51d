#include "delivery/VariableRevertController.h"

#include "library/Snippet.h"
#include "template/StaticBlock.h"
#include "template/TokenScanner.h"
#include "template/TripleQuoteSegment.h"
#include "template/VariableToken.h"
#include "text/TextUtil.h"

#include <QTimer>

#include <algorithm>

namespace {

QString bodyOf(const QString& text, const TokenMatch& token)
{
    return text.mid(token.body.location, token.body.length);
}

// `text` with each range replaced, the ranges in text order and apart, built in
// one pass rather than by one replacement after another.
QString withReplacements(const QString& text,
                         const QList<std::pair<TextRange, QString>>& replacements)
{
    QString out;
    qsizetype copiedTo = 0;
    for (const auto& [range, replacement] : replacements) {
        out += QStringView(text).sliced(copiedTo, range.location - copiedTo);
        out += replacement;
        copiedTo = range.end();
    }
    out += QStringView(text).sliced(copiedTo);
    return out;
}

// A value is typed back over its first so many characters at most, and the
// rest of it goes with the item's last step: a card shows no more of a value,
// and counting the characters of a long text costs more than the whole
// animation may take.
constexpr qsizetype typedCharacters = 1000;
// The most of a value a card is given, in UTF-16 units: a card shows twelve
// lines at most, far fewer characters than this, and the text it is given
// is styled anew at every step.
constexpr qsizetype shownUnits = 65536;
// An item takes about one step a frame at the most: a long one types back
// several characters a step, in the same time.
constexpr int mostStepsPerItem = 48;

qsizetype typedCount(const QString& s)
{
    return text::characterCount(text::leftCharacters(s, typedCharacters));
}

int span(const QString& display, const QString& placeholder)
{
    return static_cast<int>(std::max(typedCount(display), typedCount(placeholder) + 4));
}

// The characters one step of an item of span `m` types back.
int stride(int m)
{
    return (m + mostStepsPerItem) / mostStepsPerItem;
}

struct Item {
    QString display;
    QString placeholder;
};

// A token body no snippet holds: the private-use mark and the token's index.
QString markerBody(size_t index)
{
    return QChar(0xE000) + QString::number(index);
}

std::optional<size_t> markedIndex(QStringView body)
{
    if (body.size() < 2 || body.front() != QChar(0xE000))
        return std::nullopt;
    bool ok = false;
    const qulonglong index = body.sliced(1).toULongLong(&ok);
    return ok ? std::optional<size_t>(index) : std::nullopt;
}

// For each token of the card text, in card order, the index of the token of
// `content` it shows, or none. Every token of one line is given a body of its
// own that names it and the card text is made of that: the blocks, the fence
// lines and what the card leaves out stay exactly as they are, whatever the
// tokens hold, so the card's tokens say which of the content's they are.
// A body across lines could move a block's edges and is left unnamed.
std::vector<std::optional<size_t>> cardTokenSources(const QString& content,
                                                    const std::vector<TokenMatch>& tokens)
{
    QList<std::pair<TextRange, QString>> named;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const QStringView body =
            QStringView(content).sliced(tokens[k].body.location, tokens[k].body.length);
        if (!body.contains(QLatin1Char('\n')) && !body.contains(QLatin1Char('\r')))
            named.append({tokens[k].body, markerBody(k)});
    }
    const QString card = contentWithoutCodeFences(withReplacements(content, named), true);
    std::vector<std::optional<size_t>> out;
    for (const TokenMatch& match : TokenScanner::tokens(card)) {
        const std::optional<size_t> index =
            markedIndex(QStringView(card).sliced(match.body.location, match.body.length));
        out.push_back(index && *index < tokens.size() ? index : std::nullopt);
    }
    return out;
}

} // namespace

// The animated items of a card and the content's tokens they fill. A filled
// variable takes the next token whose body is its placeholder; a system value
// the next system token of the copied text written as it was written, so that
// the values of a copy land in their own tokens whatever order the text has
// them in.
struct VariableRevertController::Placement {
    QString content;
    std::vector<TokenMatch> tokens;
    QList<Item> items;
    // The animated item each token of the content shows, when any.
    std::vector<std::optional<int>> itemOfToken;
    // For each token of the card text, the content's token it is.
    std::vector<std::optional<size_t>> cardTokens;
    // Each item's span.
    QList<int> spans;
};

std::optional<VariableRevertController::Placement>
VariableRevertController::placement(const Snippet& snippet) const
{
    const QList<FilledVar> filled = filled_.value(snippet.id);
    const QList<SystemVariableAnimationToken> systemTokens = system_.value(snippet.id);
    if (filled.isEmpty() && systemTokens.isEmpty())
        return std::nullopt;
    Placement p;
    p.content = snippet.content.toString();
    p.tokens = TokenScanner::tokens(p.content);
    p.itemOfToken.resize(p.tokens.size());

    // Values went into the copied text only: tokens of static, note and
    // description blocks were copied as written, those of hidden blocks took
    // their values.
    const std::set<int> uncopiedLines = StaticBlock::staticLineIndexes(p.content);
    std::vector<bool> copied(p.tokens.size());
    {
        qsizetype lineStart = 0;
        int line = 0;
        for (size_t k = 0; k < p.tokens.size(); ++k) {
            const qsizetype at = p.tokens[k].range.location;
            line += static_cast<int>(
                QStringView(p.content).sliced(lineStart, at - lineStart).count(QLatin1Char('\n')));
            lineStart = at;
            copied[k] = !uncopiedLines.contains(line);
        }
    }

    // The filled list holds the tokens of those blocks too: each takes its
    // own token, and one that was not copied shows as written.
    size_t next = 0;
    for (const FilledVar& variable : filled) {
        const QString placeholder =
            variable.originalInner ? *variable.originalInner
                                   : tokenInner(p.content, variable.label).value_or(variable.label);
        const int item = static_cast<int>(p.items.size());
        p.items.append({text::leftUnits(variable.displayValue, shownUnits), placeholder});
        while (next < p.tokens.size() && bodyOf(p.content, p.tokens[next]) != placeholder)
            ++next;
        if (next < p.tokens.size()) {
            if (copied[next])
                p.itemOfToken[next] = item;
            ++next;
        }
    }

    std::vector<std::pair<size_t, QString>> expanded;
    size_t token = 0;
    for (const auto& [range, body] : SystemVariableExpander::systemTokenRanges(p.content)) {
        while (token < p.tokens.size() && p.tokens[token].range.location < range.location)
            ++token;
        if (token >= p.tokens.size() || p.tokens[token].range.location != range.location)
            continue;
        if (!p.itemOfToken[token] && copied[token])
            expanded.emplace_back(token, body);
    }
    size_t candidate = 0;
    for (const SystemVariableAnimationToken& system : systemTokens) {
        const int item = static_cast<int>(p.items.size());
        p.items.append({text::leftUnits(system.expandedDisplay, shownUnits), system.inner});
        while (candidate < expanded.size() && expanded[candidate].second != system.inner)
            ++candidate;
        if (candidate < expanded.size())
            p.itemOfToken[expanded[candidate++].first] = item;
    }

    p.cardTokens = cardTokenSources(p.content, p.tokens);
    p.spans = spans_.value(snippet.id);
    return p;
}

VariableRevertController::VariableRevertController(Timing timing, QObject* parent)
    : QObject(parent), timing_(timing)
{
}

VariableRevertController::VariableRevertController(QObject* parent)
    : VariableRevertController(Timing{}, parent)
{
}

VariableRevertController::~VariableRevertController() = default;

QList<VariableRevertController::FilledVar> VariableRevertController::buildFilledVars(
    const QString& templateText, const QList<CustomVariable>& variables,
    const QHash<QString, QString>& values, const DisplayTransform& transform)
{
    QHash<QString, const CustomVariable*> firstOfKey;
    for (auto v = variables.crbegin(); v != variables.crend(); ++v)
        firstOfKey.insert(v->key, &*v);
    QList<FilledVar> out;
    for (const TokenMatch& match : TokenScanner::tokens(templateText)) {
        const QString body = bodyOf(templateText, match);
        const VariableToken token = VariableToken::parse(body);
        const CustomVariable* variable = firstOfKey.value(normalizeVariableKey(token.name));
        if (!variable)
            continue;
        const QString value = values.value(variable->key);
        QString display = value;
        if (transform && !token.modifiers.isEmpty() && !token.modifiers.first().isEmpty())
            display = transform(token.modifiers.first(), value);
        out.append({variable->label, value, body, display});
    }
    return out;
}

QString VariableRevertController::blend(const QString& display, const QString& placeholder, int k)
{
    // Character i of the placeholder below k, of the value from k on: each
    // read for characters only as far as k reaches.
    const qsizetype valueFrom = text::charactersEnd(display, k);
    const qsizetype placeholderEnd = text::charactersEnd(placeholder, k);
    if (valueFrom == display.size() && placeholderEnd == placeholder.size())
        return placeholder;
    return placeholder.left(placeholderEnd) + display.mid(valueFrom);
}

std::optional<QString> VariableRevertController::tokenInner(const QString& content,
                                                            const QString& label)
{
    const QString wanted = normalizeVariableKey(label);
    for (const TokenMatch& match : TokenScanner::tokens(content)) {
        const QString body = bodyOf(content, match);
        if (normalizeVariableKey(VariableToken::parse(body).name) == wanted)
            return body;
    }
    return std::nullopt;
}

void VariableRevertController::beginRevert(const QUuid& card, const QList<FilledVar>& filled,
                                           const QList<SystemVariableAnimationToken>& systemTokens)
{
    cancelPending(card);
    if (filled.isEmpty())
        filled_.remove(card);
    else
        filled_.insert(card, filled);
    if (systemTokens.isEmpty())
        system_.remove(card);
    else
        system_.insert(card, systemTokens);
    progress_.remove(card);
    QList<int> spans;
    for (const FilledVar& item : filled)
        spans.append(span(item.displayValue, item.originalInner.value_or(item.label)));
    for (const SystemVariableAnimationToken& item : systemTokens)
        spans.append(span(item.expandedDisplay, item.inner));
    if (spans.isEmpty())
        spans_.remove(card);
    else
        spans_.insert(card, spans);
    startIfNeeded(card);
    emit cardChanged(card);
}

void VariableRevertController::cancelAll()
{
    const QList<QUuid> cards = QList<QUuid>(filled_.keyBegin(), filled_.keyEnd()) +
                               QList<QUuid>(system_.keyBegin(), system_.keyEnd());
    for (QTimer* timer : std::as_const(timers_)) {
        timer->stop();
        timer->deleteLater();
    }
    timers_.clear();
    filled_.clear();
    system_.clear();
    spans_.clear();
    progress_.clear();
    for (const QUuid& card : cards)
        emit cardChanged(card);
}

std::optional<VariableRevertController::RevertProgress>
VariableRevertController::revertProgress(const QUuid& card) const
{
    const auto found = progress_.constFind(card);
    if (found == progress_.constEnd())
        return std::nullopt;
    return *found;
}

void VariableRevertController::cancelPending(const QUuid& card)
{
    if (QTimer* timer = timers_.take(card)) {
        timer->stop();
        timer->deleteLater();
    }
}

void VariableRevertController::startIfNeeded(const QUuid& card)
{
    if (filled_.contains(card) || system_.contains(card))
        scheduleStep(card, 0, 0);
}

void VariableRevertController::scheduleStep(const QUuid& card, int varIndex, int charProgress)
{
    int delay = timing_.hold;
    if (varIndex != 0 || charProgress != 0) {
        const int m = spans_.value(card).value(varIndex);
        delay = timing_.itemDuration * stride(m) / (m + 1);
    }

    cancelPending(card);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [=, this] {
        if (timers_.value(card) == timer) {
            timers_.remove(card);
            timer->deleteLater();
        }
        advance(card, varIndex, charProgress);
    });
    timers_.insert(card, timer);
    timer->start(delay);
}

void VariableRevertController::advance(const QUuid& card, int varIndex, int charProgress)
{
    const QList<int> spans = spans_.value(card);
    const int m = spans.value(varIndex);
    int v = varIndex;
    // The item's last step types back to its span exactly.
    int c = charProgress >= m ? m + 1 : std::min(charProgress + stride(m), m);
    if (c >= m + 1) {
        ++v;
        c = 0;
        if (v >= spans.size()) {
            filled_.remove(card);
            system_.remove(card);
            spans_.remove(card);
            progress_.remove(card);
            cancelPending(card);
            emit cardChanged(card);
            return;
        }
    }
    progress_.insert(card, {v, c});
    emit cardChanged(card);
    scheduleStep(card, v, c);
}

std::optional<QString> VariableRevertController::displayText(const Snippet& snippet) const
{
    const std::optional<Placement> p = placement(snippet);
    if (!p)
        return std::nullopt;
    return displayTextOf(*p, revertProgress(snippet.id));
}

std::optional<QList<VariableRevertController::VariableInnerFillState>>
VariableRevertController::innerFillStates(const Snippet& snippet) const
{
    const std::optional<Placement> p = placement(snippet);
    if (!p)
        return std::nullopt;
    return fillStatesOf(*p, revertProgress(snippet.id));
}

std::optional<VariableRevertController::CardDisplay>
VariableRevertController::cardDisplay(const Snippet& snippet) const
{
    const std::optional<Placement> p = placement(snippet);
    if (!p)
        return std::nullopt;
    const std::optional<RevertProgress> progress = revertProgress(snippet.id);
    return CardDisplay{displayTextOf(*p, progress), fillStatesOf(*p, progress)};
}

QString VariableRevertController::displayTextOf(const Placement& p,
                                                const std::optional<RevertProgress>& progress)
{
    // Only the tokens the card shows take their values: a hidden token's
    // answer stays out of the text the card is drawn from.
    std::vector<bool> onCard(p.tokens.size());
    for (const std::optional<size_t>& source : p.cardTokens) {
        if (source)
            onCard[*source] = true;
    }
    QList<std::pair<TextRange, QString>> replacements;
    for (size_t k = 0; k < p.tokens.size(); ++k) {
        if (!onCard[k] || !p.itemOfToken[k])
            continue;
        const int item = *p.itemOfToken[k];
        const Item& shown = p.items.at(item);
        QString inner = shown.display;
        if (progress && item < progress->varIndex)
            inner = shown.placeholder;
        else if (progress && item == progress->varIndex)
            inner = blend(shown.display, shown.placeholder, progress->charProgress);
        replacements.append(
            {p.tokens[k].range, QStringLiteral("{{") + inner + QStringLiteral("}}")});
    }
    return withReplacements(p.content, replacements);
}

QList<VariableRevertController::VariableInnerFillState>
VariableRevertController::fillStatesOf(const Placement& p,
                                       const std::optional<RevertProgress>& progress)
{
    QList<VariableInnerFillState> out;
    for (const std::optional<size_t>& source : p.cardTokens) {
        const std::optional<int> item = source ? p.itemOfToken[*source] : std::nullopt;
        if (!item) {
            // A token no value goes to shows as written: as a placeholder
            // typed back in full.
            const QString body = source ? bodyOf(p.content, p.tokens[*source]) : QString();
            out.append({body, body, span(body, body)});
            continue;
        }
        const Item& shown = p.items.at(*item);
        int leading = 0;
        // A token typed back reaches past its value too: a long value's span
        // covers only the start that was typed back over, and the card would
        // show the value's rest after the placeholder. Its units are at least
        // its characters and are counted without reading it.
        if (progress && *item < progress->varIndex)
            leading = std::max(p.spans.value(*item), int(shown.display.size()));
        else if (progress && *item == progress->varIndex)
            leading = progress->charProgress;
        out.append({shown.placeholder, shown.display, leading});
    }
    return out;
}
