// An open fill form against a change of its snippet in the library: what it
// asks afterwards, and which answers and choices it keeps.
#include "delivery/FillFormFollow.h"

#include <gtest/gtest.h>

namespace {

using Kind = FillFormFollow::Followed::Kind;
using Values = QHash<QString, QString>;

// The preparation handed to follow(), which applies it to the library's snippet before comparing
// that with the form.
Snippet prepared(Snippet snippet)
{
    snippet.syncCustomVariables();
    return snippet;
}

Snippet snippetWith(const QString& content)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = content;
    return prepared(snippet);
}

TEST(FillFormFollowTest, AnEditedSnippetKeepsTheAnswersItStillAsks)
{
    const QString choices = QStringLiteral("{{formal[[radio]]}} {{casual[[radio]]}}");
    // Every row starts from the same answers, Ada and Ops, with option 1 selected in choice 0.
    // Unchanged and removed hand them back whole, even a team the text never asks for; edited
    // keeps what the new text still asks and adds new questions, empty or from the seed. So the
    // seed's Berlin fills the new place, but its Bob does not replace Ada.
    const struct {
        const char* name;
        QString before;
        std::optional<QString> after; // none: the snippet left the library
        Values seed;
        Kind kind;
        Values values;
        ChoiceAnswers selections;
    } cases[] = {
        {"nothing the form asks changed",
         QStringLiteral("Hi {{name}}\n") + choices,
         QStringLiteral("Hi {{name}}\n") + choices,
         {},
         Kind::unchanged,
         {{"name", "Ada"}, {"team", "Ops"}},
         {{0, {1}}}},
        {"a question came and one went",
         QStringLiteral("Hi {{name}} from {{team}}"),
         QStringLiteral("Hello {{name}} at {{place}}"),
         {},
         Kind::edited,
         {{"name", "Ada"}, {"place", ""}},
         {}},
        {"an agent's value fills a new question, not an answered one",
         QStringLiteral("Hi {{name}}"),
         QStringLiteral("Hi {{name}} at {{place}}"),
         {{"name", "Bob"}, {"place", "Berlin"}},
         Kind::edited,
         {{"name", "Ada"}, {"place", "Berlin"}},
         {}},
        {"a choice moved with its options kept",
         QStringLiteral("Hi {{name}}\n") + choices,
         QStringLiteral("Dear {{name}},\n\n") + choices,
         {},
         Kind::edited,
         {{"name", "Ada"}},
         {{0, {1}}}},
        {"a choice with other options starts again",
         QStringLiteral("Hi {{name}}\n") + choices,
         QStringLiteral("Hi {{name}}\n{{formal[[radio]]}} {{blunt[[radio]]}}"),
         {},
         Kind::edited,
         {{"name", "Ada"}},
         {}},
        {"gone",
         QStringLiteral("Hi {{name}}"),
         std::nullopt,
         {},
         Kind::removed,
         {{"name", "Ada"}, {"team", "Ops"}},
         {{0, {1}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Snippet shown = snippetWith(c.before);
        // Left empty, this tells follow() that the snippet is gone from the library.
        std::optional<Snippet> current;
        if (c.after) {
            // Copying the shown snippet keeps its id, so the change counts as an edit of the same
            // snippet.
            current = shown;
            current->content = *c.after;
            // Changed even where the text is not, so the unchanged row also shows that follow()
            // returns the library's current snippet and not the one the form held.
            current->description = QStringLiteral("edited");
        }
        const Values answers{{"name", "Ada"}, {"team", "Ops"}};
        const FillFormFollow::Followed followed =
            FillFormFollow::follow(shown, current, prepared, answers, {{0, {1}}}, c.seed);
        EXPECT_EQ(followed.kind, c.kind);
        EXPECT_EQ(followed.values, c.values);
        EXPECT_EQ(followed.selections, c.selections);
        // A removed row has no text to compare with, and dereferencing its empty optional would be
        // undefined.
        if (c.kind != Kind::removed) {
            EXPECT_EQ(followed.snippet.content.toString(), *c.after);
            EXPECT_EQ(followed.snippet.description, QStringLiteral("edited"));
        }
    }
}

// What the form never asks stays out, however the text changes; where the
// text goes is part of what the form shows.
TEST(FillFormFollowTest, TheFormsOwnPreparationDecidesWhatChanged)
{
    const Snippet shown = snippetWith(QStringLiteral("Deploy {{service}}"));
    Snippet current = shown;
    current.launchTarget = LaunchTarget::terminal;
    const auto forTerminal = [](Snippet snippet) {
        snippet.syncCustomVariables();
        snippet.launchTarget = LaunchTarget::terminal;
        return snippet;
    };
    // The form already targets the terminal, so the library's move to the terminal changes nothing
    // once both sides are prepared alike.
    Snippet launchForm = forTerminal(shown);
    EXPECT_EQ(FillFormFollow::follow(launchForm, current, forTerminal, {}, {}).kind,
              Kind::unchanged);
    // The same library change counts as an edit here, because this preparation leaves the target
    // alone and the shown snippet had another one.
    EXPECT_EQ(FillFormFollow::follow(shown, current, prepared, {}, {}).kind, Kind::edited);

    // The form does not ask about this flag, so the kind stays unchanged and the answer is kept,
    // but the returned snippet must carry the new flag.
    current.needsReview = true;
    const FillFormFollow::Followed marked =
        FillFormFollow::follow(launchForm, current, forTerminal, {{"service", "api"}}, {});
    EXPECT_EQ(marked.kind, Kind::unchanged);
    EXPECT_TRUE(marked.snippet.needsReview);
    EXPECT_EQ(marked.values, (Values{{"service", "api"}}));
}

} // namespace
