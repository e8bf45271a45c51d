/*
 * Works out what an open fill form should show after its snippet changed in the library. The
 * result is removed, unchanged or edited, together with the snippet and the answers to go on with.
 * After an edit, typed values are carried over by variable key and choices by group position, each
 * only where the new version still asks for them.
 */
#include "delivery/FillFormFollow.h"

namespace FillFormFollow {

namespace {

// What the form asks and what its text becomes depend on these alone.
bool asksTheSame(const Snippet& a, const Snippet& b)
{
    // A change to any other field counts as unchanged, though the caller still receives the new
    // snippet.
    return a.content == b.content && a.customVariables == b.customVariables &&
           a.launchTarget == b.launchTarget && a.appRun == b.appRun;
}

QList<VariableOptionGroup> choiceGroups(const Snippet& snippet)
{
    const QString text = snippet.content.toString();
    return VariableOptionScanner::groups(VariableOptionScanner::scan(text), text).groups;
}

// The option labels, which the user chose by; where in the text they stand
// moves with any edit above them.
bool offersTheSame(const VariableOptionGroup& a, const VariableOptionGroup& b)
{
    if (a.type != b.type || a.options.size() != b.options.size())
        return false;
    // Order matters: options A, B and B, A are different, so swapping two labels drops the choice.
    for (qsizetype i = 0; i < a.options.size(); ++i) {
        if (a.options[i].label != b.options[i].label)
            return false;
    }
    return true;
}

} // namespace

Followed follow(const Snippet& shown, const std::optional<Snippet>& current, const Prepare& prepare,
                const QHash<QString, QString>& values, const ChoiceAnswers& selections,
                const QHash<QString, QString>& seed)
{
    if (!current)
        return {Followed::Kind::removed, shown, values, selections};
    // The shown snippet must have been prepared the same way, or the differences made by preparing
    // would pass for an edit.
    Snippet next = prepare(*current);
    if (asksTheSame(shown, next))
        return {Followed::Kind::unchanged, std::move(next), values, selections};

    Followed followed{Followed::Kind::edited, std::move(next), {}, {}};
    for (const CustomVariable& variable : followed.snippet.askedVariables()) {
        // Presence decides, not content: an answer the user cleared stays empty instead of going
        // back to the seed. A renamed key counts as new and takes its seed, or an empty string if
        // there is none.
        const auto answered = values.constFind(variable.key);
        followed.values.insert(
            variable.key, answered != values.constEnd() ? *answered : seed.value(variable.key));
    }
    const QList<VariableOptionGroup> before = choiceGroups(shown);
    const QList<VariableOptionGroup> after = choiceGroups(followed.snippet);
    for (auto it = selections.constBegin(); it != selections.constEnd(); ++it) {
        const int group = it.key();
        // Groups are compared at the same index. If a new group X, Y is put before A, B, the
        // choice stored under 0 meets X, Y and is dropped; it does not move to 1. The bounds
        // checks come first because either version may have fewer groups.
        if (group >= 0 && group < before.size() && group < after.size() &&
            offersTheSame(before[group], after[group]))
            followed.selections.insert(group, it.value());
    }
    return followed;
}

} // namespace FillFormFollow
