/*
 * Keeps the answers to a form: texts by key, and sets of chosen option numbers by group. Changes
 * to texts and to selections are announced by separate signals, emitted after the new value is
 * stored so that a listener reads the new state. Single and multiple choice share the same sets.
 */
#include "delivery/VariableFillAnswers.h"

#include <algorithm>

VariableFillAnswers::VariableFillAnswers(QObject* parent) : QObject(parent) {}

void VariableFillAnswers::setValues(const QHash<QString, QString>& values)
{
    values_ = values;
    emit valuesChanged();
}

void VariableFillAnswers::setSelections(const ChoiceAnswers& selections)
{
    selections_ = selections;
    emit selectionsChanged();
}

QString VariableFillAnswers::textAnswer(const QString& key) const
{
    return values_.value(key);
}

void VariableFillAnswers::setTextAnswer(const QString& key, const QString& text)
{
    // Looks the key up instead of comparing with textAnswer, so a first empty answer is still
    // stored and announced, while repeating a stored text emits nothing.
    const auto found = values_.constFind(key);
    if (found != values_.constEnd() && *found == text)
        return;
    values_.insert(key, text);
    emit valuesChanged();
}

std::optional<int> VariableFillAnswers::singleChoice(int group) const
{
    const QSet<int> chosen = selections_.value(group);
    if (chosen.isEmpty())
        return std::nullopt;
    // A set has no order; the smallest member stands for "the first" so that
    // the answer never depends on hashing.
    return *std::min_element(chosen.begin(), chosen.end());
}

void VariableFillAnswers::setSingleChoice(int group, std::optional<int> option)
{
    // Replaces the whole set; no option leaves an empty set under the group.
    selections_.insert(group, option ? QSet<int>{*option} : QSet<int>{});
    emit selectionsChanged();
}

bool VariableFillAnswers::isOptionChosen(int group, int option) const
{
    return selections_.value(group).contains(option);
}

void VariableFillAnswers::setOptionMember(int group, int option, bool chosen)
{
    QSet<int> set = selections_.value(group);
    if (chosen)
        set.insert(option);
    else
        set.remove(option);
    selections_.insert(group, set);
    emit selectionsChanged();
}

void VariableFillAnswers::flipOption(int group, int option)
{
    setOptionMember(group, option, !isOptionChosen(group, option));
}

void VariableFillAnswers::stepChoice(int group, int optionCount, int step)
{
    // Position 0 is no choice and position k is option k - 1. With 3 options n is 4: stepping -1
    // from no choice gives -1, then 3, so option 2; stepping +1 from there returns to no choice.
    const int n = optionCount + 1;
    const auto chosen = singleChoice(group);
    const int current = chosen ? *chosen + 1 : 0;
    // The remainder of a negative number is negative in C++, hence the added n.
    const int next = ((current + step) % n + n) % n;
    setSingleChoice(group, next == 0 ? std::nullopt : std::optional<int>(next - 1));
}
