#include "delivery/VariableRevertController.h"

#include "library/Snippet.h"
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

int span(const QString& display, const QString& placeholder)
{
    return static_cast<int>(
        std::max(text::characterCount(display), text::characterCount(placeholder) + 4));
}

// The span of the animation's item `varIndex`: filled variables first, then
// system-variable tokens; 0 past the end.
int itemSpan(const QList<VariableRevertController::FilledVar>& filled,
             const QList<SystemVariableAnimationToken>& systemTokens, int varIndex)
{
    if (varIndex < filled.size()) {
        const auto& item = filled.at(varIndex);
        return span(item.displayValue, item.originalInner.value_or(item.label));
    }
    if (varIndex - filled.size() < systemTokens.size()) {
        const auto& item = systemTokens.at(varIndex - filled.size());
        return span(item.expandedDisplay, item.inner);
    }
    return 0;
}

// The grapheme clusters of a text, so that blending never splits one.
QStringList characters(const QString& s)
{
    QStringList out;
    qsizetype taken = 0;
    for (qsizetype n = 1; taken < s.size(); ++n) {
        const QString prefix = text::leftCharacters(s, n);
        out.append(s.mid(taken, prefix.size() - taken));
        taken = prefix.size();
    }
    return out;
}

struct Item {
    QString display;
    QString placeholder;
};

} // namespace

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
    const QStringList a = characters(display);
    const QStringList b = characters(placeholder);
    const qsizetype n = std::max(a.size(), b.size());
    if (k >= n)
        return placeholder;
    QString out;
    for (qsizetype i = 0; i < n; ++i) {
        const QStringList& from = i < k ? b : a;
        if (i < from.size())
            out += from.at(i);
    }
    return out;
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
    const QList<FilledVar> filled = filled_.value(card);
    const QList<SystemVariableAnimationToken> systemTokens = system_.value(card);
    const int total = static_cast<int>(filled.size() + systemTokens.size());

    int delay = timing_.hold;
    if (varIndex != 0 || charProgress != 0) {
        delay = timing_.itemDuration / (itemSpan(filled, systemTokens, varIndex) + 1);
    }

    cancelPending(card);
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [=, this] {
        if (timers_.value(card) == timer) {
            timers_.remove(card);
            timer->deleteLater();
        }
        advance(card, varIndex, charProgress, filled, systemTokens, total);
    });
    timers_.insert(card, timer);
    timer->start(delay);
}

void VariableRevertController::advance(const QUuid& card, int varIndex, int charProgress,
                                       const QList<FilledVar>& filled,
                                       const QList<SystemVariableAnimationToken>& systemTokens,
                                       int total)
{
    const int m = itemSpan(filled, systemTokens, varIndex);
    int v = varIndex;
    int c = charProgress + 1;
    if (c >= m + 1) {
        ++v;
        c = 0;
        if (v >= total) {
            filled_.remove(card);
            system_.remove(card);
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
    const QList<FilledVar> filled = filled_.value(snippet.id);
    const QList<SystemVariableAnimationToken> systemTokens = system_.value(snippet.id);
    if (filled.isEmpty() && systemTokens.isEmpty())
        return std::nullopt;
    const std::optional<RevertProgress> progress = revertProgress(snippet.id);
    auto shown = [&](int item, const QString& display, const QString& placeholder) {
        if (!progress)
            return display;
        if (item < progress->varIndex)
            return placeholder;
        if (item == progress->varIndex)
            return blend(display, placeholder, progress->charProgress);
        return display;
    };

    const QString content = snippet.content.toString();
    QString out = content;
    if (!filled.isEmpty()) {
        const std::vector<TokenMatch> matches = TokenScanner::tokens(content);
        QList<std::pair<TextRange, QString>> replacements;
        size_t next = 0;
        for (int i = 0; i < filled.size(); ++i) {
            const FilledVar& variable = filled.at(i);
            const QString placeholder =
                variable.originalInner
                    ? *variable.originalInner
                    : tokenInner(content, variable.label).value_or(variable.label);
            while (next < matches.size() && bodyOf(content, matches[next]) != placeholder)
                ++next;
            if (next >= matches.size())
                break;
            replacements.append(
                {matches[next].range, QStringLiteral("{{") +
                                          shown(i, variable.displayValue, placeholder) +
                                          QStringLiteral("}}")});
            ++next;
        }
        out = withReplacements(content, replacements);
    }

    if (!systemTokens.isEmpty()) {
        const QString cardText = contentWithoutCodeFences(out, true);
        const auto ranges = SystemVariableExpander::systemTokenRanges(cardText);
        if (ranges.size() != systemTokens.size())
            return out;
        const int first = static_cast<int>(filled.size());
        QList<std::pair<TextRange, QString>> replacements;
        for (qsizetype j = 0; j < ranges.size(); ++j) {
            const auto& token = systemTokens.at(j);
            replacements.append({ranges.at(j).first, QStringLiteral("{{") +
                                                         shown(first + static_cast<int>(j),
                                                               token.expandedDisplay, token.inner) +
                                                         QStringLiteral("}}")});
        }
        return withReplacements(cardText, replacements);
    }
    return out;
}

std::optional<QList<VariableRevertController::VariableInnerFillState>>
VariableRevertController::innerFillStates(const Snippet& snippet) const
{
    const QList<FilledVar> filled = filled_.value(snippet.id);
    const QList<SystemVariableAnimationToken> systemTokens = system_.value(snippet.id);
    if (filled.isEmpty() && systemTokens.isEmpty())
        return std::nullopt;
    QList<Item> items;
    const QString content = snippet.content.toString();
    for (const FilledVar& variable : filled) {
        const QString placeholder =
            variable.originalInner ? *variable.originalInner
                                   : tokenInner(content, variable.label).value_or(variable.label);
        items.append({variable.displayValue, placeholder});
    }
    for (const SystemVariableAnimationToken& token : systemTokens)
        items.append({token.expandedDisplay, token.inner});

    const std::optional<RevertProgress> progress = revertProgress(snippet.id);
    QList<VariableInnerFillState> out;
    for (int i = 0; i < items.size(); ++i) {
        int leading = 0;
        if (progress) {
            if (i < progress->varIndex)
                leading = span(items.at(i).display, items.at(i).placeholder);
            else if (i == progress->varIndex)
                leading = progress->charProgress;
        }
        out.append({items.at(i).placeholder, items.at(i).display, leading});
    }
    return out;
}
