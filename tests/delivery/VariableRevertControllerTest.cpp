// The after-copy animation: the filled list, the blend, the step timing and
// the card text at each stage.
#include "delivery/VariableRevertController.h"
#include "library/Snippet.h"
#include "support/LibraryFixtures.h"
#include "support/TestEnvironment.h"
#include "template/StaticBlock.h"
#include "text/TextUtil.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using FilledVar = VariableRevertController::FilledVar;
using Progress = VariableRevertController::RevertProgress;

CustomVariable variable(const QString& key, const QString& label)
{
    return CustomVariable{key, label, VariableInputType::text};
}

Snippet snippetWith(const QString& content)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    snippet.content = content;
    return snippet;
}

// Records the progress published after each step.
struct StepRecorder {
    StepRecorder(VariableRevertController& controller, const QUuid& card)
    {
        QObject::connect(&controller, &VariableRevertController::cardChanged, &context,
                         [&controller, card, this](const QUuid& changed) {
                             if (changed == card)
                                 steps.append(controller.revertProgress(card));
                         });
    }
    QObject context;
    QList<std::optional<Progress>> steps;
};

} // namespace

TEST(VariableRevertControllerTest, BuildsOneEntryPerTokenOfAnAskedVariable)
{
    const QString text = QStringLiteral("{{ Client Name | upper }} and {{client_name}}, "
                                        "{{date}} {{other}} {{tone|lower|upper}}\n"
                                        ":::static\n{{tone}}\n:::");
    const QList<CustomVariable> variables{variable("client_name", "Client Name"),
                                          variable("tone", "Tone")};
    const QList<FilledVar> filled = VariableRevertController::buildFilledVars(
        text, variables, {{"client_name", "ada"}, {"tone", "WARM"}},
        StaticBlock::applyCaseModifier);
    const QList<FilledVar> expected{
        {"Client Name", "ada", QStringLiteral(" Client Name | upper "), "ADA"},
        {"Client Name", "ada", QStringLiteral("client_name"), "ada"},
        {"Tone", "WARM", QStringLiteral("tone|lower|upper"), "warm"},
        {"Tone", "WARM", QStringLiteral("tone"), "WARM"},
    };
    EXPECT_EQ(filled, expected);

    const QList<FilledVar> unanswered = VariableRevertController::buildFilledVars(
        QStringLiteral("{{tone | upper}}"), variables, {});
    EXPECT_EQ(unanswered, (QList<FilledVar>{{"Tone", "", QStringLiteral("tone | upper"), ""}}));
}

TEST(VariableRevertControllerTest, BlendTypesThePlaceholderFromTheLeft)
{
    struct Case {
        const char* display;
        const char* placeholder;
        int k;
        const char* expected;
    };
    const Case cases[] = {
        {"Ada", "name", 0, "Ada"},          {"Ada", "name", 1, "nda"},
        {"Ada", "name", 3, "nam"},          {"Ada", "name", 4, "name"},
        {"Ada", "name", 9, "name"},         {"Alexandra", "nm", 1, "nlexandra"},
        {"Alexandra", "nm", 3, "nmxandra"}, {"", "name", 2, "na"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VariableRevertController::blend(c.display, c.placeholder, c.k).toStdString(),
                  c.expected)
            << c.display << " " << c.k;
    // Clusters are never split.
    EXPECT_EQ(VariableRevertController::blend(QStringLiteral("e\u0301x"), QStringLiteral("ab"), 1),
              QStringLiteral("ax"));
}

TEST(VariableRevertControllerTest, HoldsThenStepsThroughEachItemAndClears)
{
    VariableRevertController controller({40, 110});
    const Snippet snippet = snippetWith(QStringLiteral("Dear {{name}}, {{date}}"));
    StepRecorder recorder(controller, snippet.id);
    // Value of four characters, body of four: span 8, nine steps of 110/9 ms.
    controller.beginRevert(snippet.id, {{"Name", "Adam", QStringLiteral("name"), "Adam"}},
                           {{QStringLiteral("date"), QStringLiteral("Mar 5")}});
    EXPECT_EQ(controller.displayText(snippet), QStringLiteral("Dear {{Adam}}, {{Mar 5}}"));
    EXPECT_FALSE(controller.revertProgress(snippet.id));

    testenv::waitFor([&] { return !controller.hasPendingStep(snippet.id); });
    QList<std::optional<Progress>> expected{std::nullopt};
    for (int c = 1; c <= 8; ++c)
        expected.append(Progress{0, c});
    for (int c = 0; c <= 8; ++c) // "date" and "Mar 5": span 8
        expected.append(Progress{1, c});
    expected.append(std::nullopt);
    EXPECT_EQ(recorder.steps, expected);
    EXPECT_FALSE(controller.displayText(snippet));
    EXPECT_FALSE(controller.innerFillStates(snippet));
}

TEST(VariableRevertControllerTest, CardTextAndFillStatesDuringTheRevert)
{
    VariableRevertController controller({60000, 60000});
    const Snippet snippet =
        snippetWith(QStringLiteral("{{a}} {{b}} {{skip}} {{a}}\n```\n{{time}}\n```"));
    const QList<FilledVar> filled{{"A", "one", QStringLiteral("a"), "one"},
                                  {"B", "", QStringLiteral("b"), ""},
                                  {"A", "uno", QStringLiteral("a"), "uno"}};
    controller.beginRevert(snippet.id, filled, {{QStringLiteral("time"), QStringLiteral("9:30")}});
    EXPECT_EQ(controller.displayText(snippet),
              QStringLiteral("{{one}} {{}} {{skip}} {{uno}}\n```\n{{9:30}}\n```"));

    // One state per token of the card; the token no value goes to stays as written.
    using State = VariableRevertController::VariableInnerFillState;
    EXPECT_EQ(controller.innerFillStates(snippet), (QList<State>{{"a", "one", 0},
                                                                 {"b", "", 0},
                                                                 {"skip", "skip", 8},
                                                                 {"a", "uno", 0},
                                                                 {"time", "9:30", 0}}));

    // Two filled lists against a text that no longer has their tokens: the
    // custom values drop, the system value still finds its own token.
    const Snippet edited = snippetWith(QStringLiteral("{{b}} {{time}} {{date}}"));
    controller.beginRevert(
        edited.id,
        {{"A", "one", QStringLiteral("a"), "one"}, {"B", "two", QStringLiteral("b"), "two"}},
        {{QStringLiteral("time"), QStringLiteral("9:30")}});
    EXPECT_EQ(controller.displayText(edited), QStringLiteral("{{b}} {{9:30}} {{date}}"));

    controller.cancelAll();
    EXPECT_FALSE(controller.displayText(snippet));
    EXPECT_FALSE(controller.hasPendingStep(snippet.id));
}

// The values of a copy are listed custom first, then system, and a hidden
// block's tokens are copied but not shown: each value still goes to its own
// token of the card, and a hidden answer to none.
TEST(VariableRevertControllerTest, EachValueGoesToItsOwnTokenOfTheCard)
{
    struct Case {
        const char* name;
        QString content;
        QHash<QString, QString> answers;
        QList<SystemVariableAnimationToken> system;
        // (placeholder, display) of each token of the card, in its order.
        QList<std::pair<QString, QString>> shown;
        // The text the card is drawn from, where it matters.
        std::optional<QString> display = std::nullopt;
    };
    const SystemVariableAnimationToken date{QStringLiteral("date(iso)"),
                                            QStringLiteral("2026-12-17")};
    const SystemVariableAnimationToken time{QStringLiteral("time"), QStringLiteral("9:30")};
    const Case cases[] = {
        {"system before custom",
         QStringLiteral("A {{date(iso)}} B {{v}}"),
         {{"v", "WXYZ"}},
         {date},
         {{"date(iso)", "2026-12-17"}, {"v", "WXYZ"}}},
        {"custom around system",
         QStringLiteral("Val {{v}} then {{ date(iso) }} and {{v}}"),
         {{"v", "WXYZ"}},
         {date},
         {{"v", "WXYZ"}, {"date(iso)", "2026-12-17"}, {"v", "WXYZ"}}},
        {"a hidden system token first",
         QStringLiteral(":::hide\n{{time}}\n:::\n{{date(iso)}} {{v}}"),
         {{"v", "WXYZ"}},
         {time, date},
         {{"date(iso)", "2026-12-17"}, {"v", "WXYZ"}}},
        {"a hidden variable first",
         QStringLiteral(":::hide\nKey {{secret}}\n:::\nShown {{v}}"),
         {{"secret", "s3cr3t"}, {"v", "WXYZ"}},
         {},
         {{"v", "WXYZ"}}},
        {"a note's system token is shown, not copied",
         QStringLiteral(":::note\nCopied on {{time}}\n:::\n{{v}} at {{time}}"),
         {{"v", "WXYZ"}},
         {time},
         {{"time", "time"}, {"v", "WXYZ"}, {"time", "9:30"}}},
        {"a static block's variable is shown, not copied",
         QStringLiteral(":::static\nS {{w}}\n:::\nA {{v}} B {{w}}"),
         {{"v", "VV"}, {"w", "WW"}},
         {},
         {{"w", "w"}, {"v", "VV"}, {"w", "WW"}},
         QStringLiteral(":::static\nS {{w}}\n:::\nA {{VV}} B {{WW}}")},
        {"a note's variable is shown, not copied",
         QStringLiteral(":::note\nN {{w}} {{date(iso)}}\n:::\n{{w}} {{date(iso)}}"),
         {{"w", "WW"}},
         {date},
         {{"w", "w"}, {"date(iso)", "date(iso)"}, {"w", "WW"}, {"date(iso)", "2026-12-17"}},
         QStringLiteral(":::note\nN {{w}} {{date(iso)}}\n:::\n{{WW}} {{2026-12-17}}")},
    };
    for (const Case& c : cases) {
        VariableRevertController controller({60000, 60000});
        const Snippet snippet = snippetWith(c.content);
        QList<CustomVariable> variables;
        for (auto answer = c.answers.keyBegin(); answer != c.answers.keyEnd(); ++answer)
            variables.append(variable(*answer, *answer));
        controller.beginRevert(
            snippet.id, VariableRevertController::buildFilledVars(c.content, variables, c.answers),
            c.system);
        const auto states = controller.innerFillStates(snippet);
        ASSERT_TRUE(states) << c.name;
        QList<std::pair<QString, QString>> shown;
        for (const auto& state : *states)
            shown.append({state.placeholderInner, state.displayInner});
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_FALSE(controller.displayText(snippet)->contains(QStringLiteral("s3cr3t"))) << c.name;
        if (c.display) {
            EXPECT_EQ(controller.displayText(snippet), c.display) << c.name;
        }
    }
}

TEST(VariableRevertControllerTest, ProgressShapesTextAndStates)
{
    VariableRevertController controller({1, 60000});
    const Snippet snippet = snippetWith(QStringLiteral("{{first}} {{second}}"));
    controller.beginRevert(snippet.id,
                           {{"First", "Ada", QStringLiteral("first"), "Ada"},
                            {"Second", "Lovelace", QStringLiteral("second"), "Lovelace"}},
                           {});
    testenv::waitFor([&] { return controller.revertProgress(snippet.id).has_value(); });
    EXPECT_EQ(controller.revertProgress(snippet.id), (Progress{0, 1}));
    EXPECT_EQ(controller.displayText(snippet), QStringLiteral("{{fda}} {{Lovelace}}"));
    const auto states = controller.innerFillStates(snippet);
    ASSERT_TRUE(states);
    EXPECT_EQ(states->at(0).leadingPlaceholderCharCount, 1);
    EXPECT_EQ(states->at(1).leadingPlaceholderCharCount, 0);

    // A second copy restarts from the hold.
    controller.beginRevert(snippet.id, {{"First", "Bo", QStringLiteral("first"), "Bo"}}, {});
    EXPECT_FALSE(controller.revertProgress(snippet.id));
    EXPECT_EQ(controller.displayText(snippet), QStringLiteral("{{Bo}} {{second}}"));

    // Two empty lists only clear the card.
    controller.beginRevert(snippet.id, {}, {});
    EXPECT_FALSE(controller.displayText(snippet));
    EXPECT_FALSE(controller.hasPendingStep(snippet.id));
}

// A long value (a clipboard of a million units): the animation keeps to about
// a step a frame, types back the value's first thousand characters, the rest
// going with the last step; the card drawn at every step is given the
// value's start only and reads fewer units for characters in all than the
// value holds.
TEST(VariableRevertControllerTest, ALongValueIsTypedBackInFewStepsOverItsStart)
{
    VariableRevertController controller({1, 200});
    const Snippet snippet = snippetWith(QStringLiteral("Pasted: {{clipboard}}"));
    const QString value = fixtures::longThaiLines();
    StepRecorder recorder(controller, snippet.id);
    QStringList shown;
    qsizetype longest = 0;
    QObject::connect(&controller, &VariableRevertController::cardChanged, &recorder.context, [&] {
        if (const auto display = controller.cardDisplay(snippet)) {
            shown << display->text.left(40);
            longest = std::max(longest, display->text.size());
        }
    });
    const quint64 before = text::characterUnitsRead();
    controller.beginRevert(snippet.id, {}, {{QStringLiteral("clipboard"), value}});
    testenv::waitFor([&] { return !controller.hasPendingStep(snippet.id); });
    EXPECT_LT(text::characterUnitsRead() - before, quint64(value.size()));
    EXPECT_LE(longest, 70'000);

    // The hold, the steps, the end.
    ASSERT_GE(recorder.steps.size(), 3);
    EXPECT_LE(recorder.steps.size(), 48 + 2);
    EXPECT_EQ(recorder.steps.constLast(), std::nullopt);
    const std::optional<Progress> last = recorder.steps.at(recorder.steps.size() - 2);
    EXPECT_EQ(last, (Progress{0, 1000}));
    EXPECT_EQ(shown.constFirst(), QStringLiteral("Pasted: {{") + value.left(30));
    const QString rest = value.mid(text::charactersEnd(value, 1000));
    EXPECT_EQ(shown.constLast(), (QStringLiteral("Pasted: {{clipboard") + rest).left(40));
}

// Once a token is typed back and the next one's turn has come, its state
// tells the card it is done: its leading count reaches past the braced
// placeholder and past every character of the value, whose start alone was
// typed back when it was long. Otherwise the card shows the placeholder and
// the value's rest after it until the animation ends.
TEST(VariableRevertControllerTest, ATokenTypedBackStaysBackWhileTheNextOneTypes)
{
    const struct {
        const char* name;
        QString value;
    } cases[] = {
        {"short value", QStringLiteral("Ada")},
        {"value longer than what is typed back", QString(3000, u'x')},
        {"long value in a script without spaces", fixtures::longThaiLines().left(5000)},
    };
    for (const auto& c : cases) {
        VariableRevertController controller({1, 50});
        const Snippet snippet = snippetWith(QStringLiteral("{{first}} {{second}}"));
        // The card as drawn at the second token's first step.
        std::optional<VariableRevertController::CardDisplay> display;
        QObject context;
        QObject::connect(&controller, &VariableRevertController::cardChanged, &context, [&] {
            const auto progress = controller.revertProgress(snippet.id);
            if (!display && progress && progress->varIndex == 1)
                display = controller.cardDisplay(snippet);
        });
        controller.beginRevert(snippet.id,
                               {{"First", c.value, QStringLiteral("first"), c.value},
                                {"Second", "Lovelace", QStringLiteral("second"), "Lovelace"}},
                               {});
        testenv::waitFor([&] { return !controller.hasPendingStep(snippet.id); });
        ASSERT_TRUE(display) << c.name;
        EXPECT_TRUE(display->text.startsWith(QStringLiteral("{{first}} {{"))) << c.name;
        const VariableRevertController::VariableInnerFillState first = display->fillStates.at(0);
        EXPECT_GE(first.leadingPlaceholderCharCount, text::characterCount(first.displayInner))
            << c.name;
        EXPECT_GE(first.leadingPlaceholderCharCount,
                  text::characterCount(first.placeholderInner) + 4)
            << c.name;
    }
}

TEST(VariableRevertControllerTest, FallsBackToTheTokenThatNamesTheLabel)
{
    VariableRevertController controller({60000, 60000});
    const Snippet snippet = snippetWith(QStringLiteral("Hi {{ Client  Name |upper}}"));
    controller.beginRevert(snippet.id, {{"Client Name", "ada", std::nullopt, "ADA"}}, {});
    EXPECT_EQ(controller.displayText(snippet), QStringLiteral("Hi {{ADA}}"));
    EXPECT_EQ(controller.innerFillStates(snippet)->at(0).placeholderInner,
              QStringLiteral(" Client  Name |upper"));
}
