// Fingerprints, the trusted store and the texts and sizes of the approval dialog.
#include "delivery/LaunchApproval.h"
#include "support/MemoryPreferences.h"

#include <gtest/gtest.h>

namespace {

// Snippets built here share one id, so edited copies land on the same entry of the trusted store.
// The trust test expects that entry's key in upper case without braces, although the id is given
// in lower case with them.
Snippet snippetWith(const QString& content, std::optional<LaunchTarget> target,
                    std::optional<AppRun> appRun = std::nullopt)
{
    Snippet snippet;
    snippet.id = QUuid::fromString(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
    snippet.content = content;
    snippet.launchTarget = target;
    snippet.appRun = appRun;
    return snippet;
}

AppRun app(const QString& folder, std::optional<qint64> port, std::optional<QString> stop)
{
    return AppRun{folder, port, stop};
}

} // namespace

// The expected hashes are literals because rememberTrust stores the fingerprint itself: if the
// hashed form changed, approvals already stored would stop matching and their snippets would be
// asked about again. Comparing two calls with each other would not notice that.
TEST(LaunchApprovalTest, FingerprintsOfSnippetsWithATarget)
{
    EXPECT_EQ(LaunchApproval::fingerprint(snippetWith("echo hi", LaunchTarget::terminal)),
              QStringLiteral("e4064fffd76e8b5d1cee185fa7507ff5bb8e0a1973227838c85884db2c04f324"));
    // The word for TextEdit is lower case, unlike its stored raw value.
    EXPECT_EQ(
        LaunchApproval::fingerprint(snippetWith("Draft for {{name}}", LaunchTarget::textEdit)),
        QStringLiteral("80741167a8773726acd3e4d06010005942b556442599d528468cd622911ccdb1"));
    // Without a target or an app run there is no fingerprint at all, rather than a hash of the
    // text alone.
    EXPECT_FALSE(LaunchApproval::fingerprint(snippetWith("echo hi", std::nullopt)));
    EXPECT_NE(LaunchApproval::fingerprint(snippetWith("echo hi", LaunchTarget::claude)),
              LaunchApproval::fingerprint(snippetWith("echo hi", LaunchTarget::cursor)));
}

TEST(LaunchApprovalTest, AppFingerprintFollowsEveryAppField)
{
    const AppRun base = app("~/app", 5173, QStringLiteral("npm stop"));
    EXPECT_EQ(LaunchApproval::appFingerprint("npm run dev", base),
              QStringLiteral("42c90903a13e8424ffd31237addfd2e98c35de23e7b462e6c1277b0cc079552b"));
    const QString print = LaunchApproval::appFingerprint("npm run dev", base);

    struct Case {
        const char* label;
        QString content;
        AppRun appRun;
        bool same;
    };
    // The moved-text row joins to the same characters as the base: "npm run" with " dev~/app" and
    // "npm run dev" with "~/app" both read "npm run dev~/app". The stop command is trimmed before
    // it is hashed but the folder is not, so one space after "~/app" ends the trust.
    const Case cases[] = {
        {"other folder", "npm run dev", app("~/app2", 5173, "npm stop"), false},
        {"other port", "npm run dev", app("~/app", 5174, "npm stop"), false},
        {"no port", "npm run dev", app("~/app", std::nullopt, "npm stop"), false},
        {"other stop command", "npm run dev", app("~/app", 5173, "npm halt"), false},
        {"whitespace around the stop command", "npm run dev", app("~/app", 5173, "  npm stop\n"),
         true},
        {"folder is hashed as stored", "npm run dev", app("~/app ", 5173, "npm stop"), false},
        {"other content", "npm run dev -- --host", base, false},
        // Text moved from one field into its neighbour must not keep the trust.
        {"text moved from content into folder", "npm run", app(" dev~/app", 5173, "npm stop"),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchApproval::appFingerprint(c.content, c.appRun) == print, c.same) << c.label;

    // A stop command of nothing but whitespace counts as none. In the pair after it, fields joined
    // with 0x1f would read a, b, c both times, so the boundary between content and folder has to
    // be part of the hash.
    EXPECT_EQ(LaunchApproval::appFingerprint("x", app("f", 1, "   \n")),
              LaunchApproval::appFingerprint("x", app("f", 1, std::nullopt)));
    // Without length prefixes these two would hash the same joined string.
    EXPECT_NE(LaunchApproval::appFingerprint(QStringLiteral("a\x1f") + "b", app("c", 1, {})),
              LaunchApproval::appFingerprint("a", app(QStringLiteral("b\x1f") + "c", 1, {})));

    // An app card's fingerprint is the app form, whatever the snippet's other fields.
    EXPECT_EQ(LaunchApproval::fingerprint(snippetWith("npm run dev", LaunchTarget::terminal, base)),
              print);
    // The target still counts beside the app run: approving the app doesn't cover the same snippet
    // aimed at the text editor.
    EXPECT_NE(LaunchApproval::fingerprint(snippetWith("npm run dev", LaunchTarget::textEdit, base)),
              print);
}

// Trust is a fingerprint stored under the snippet's id, so an edit needs no explicit withdrawal:
// the id still finds the entry, but the hash of the edited text no longer equals it. The steps
// build on the store that earlier steps left.
TEST(LaunchApprovalTest, TrustLastsUntilAnythingChanges)
{
    MemoryPreferences preferences;
    Snippet snippet = snippetWith("echo hi", LaunchTarget::terminal);
    EXPECT_FALSE(LaunchApproval::isTrusted(snippet, preferences));
    EXPECT_FALSE(LaunchApproval::needsNoApproval(snippet, preferences));

    LaunchApproval::rememberTrust(snippet, preferences);
    EXPECT_TRUE(LaunchApproval::isTrusted(snippet, preferences));
    EXPECT_TRUE(LaunchApproval::needsNoApproval(snippet, preferences));
    const QVariantMap stored = preferences.value(LaunchApproval::trustedKey).toMap();
    EXPECT_EQ(stored.keys(), QStringList{QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")});

    // A pending review leaves the stored trust in place but still calls for approval, so the two
    // questions get different answers here.
    snippet.needsReview = true;
    EXPECT_TRUE(LaunchApproval::isTrusted(snippet, preferences));
    EXPECT_FALSE(LaunchApproval::needsNoApproval(snippet, preferences));
    snippet.needsReview = false;

    Snippet edited = snippet;
    edited.content = edited.content.toString() + QStringLiteral(" there");
    EXPECT_FALSE(LaunchApproval::isTrusted(edited, preferences));
    Snippet retargeted = snippet;
    retargeted.launchTarget = LaunchTarget::textEdit;
    EXPECT_FALSE(LaunchApproval::isTrusted(retargeted, preferences));

    // A new lasting approval replaces the entry; the old text is asked again.
    LaunchApproval::rememberTrust(edited, preferences);
    EXPECT_TRUE(LaunchApproval::isTrusted(edited, preferences));
    EXPECT_FALSE(LaunchApproval::isTrusted(snippet, preferences));

    // Without a target this snippet needs no approval and has no fingerprint to remember. Its id
    // already has the entry of `edited`, and even so it isn't trusted after rememberTrust.
    const Snippet plain = snippetWith("echo hi", std::nullopt);
    EXPECT_TRUE(LaunchApproval::needsNoApproval(plain, preferences));
    LaunchApproval::rememberTrust(plain, preferences);
    EXPECT_FALSE(LaunchApproval::isTrusted(plain, preferences));
}

TEST(LaunchApprovalTest, AnUnreadableStoreIsNotTrustedAndStartsAfresh)
{
    const Snippet snippet = snippetWith("echo hi", LaunchTarget::terminal);
    const QString key = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const QString print = *LaunchApproval::fingerprint(snippet);
    // The second store holds a correct entry for this very snippet beside a number under another
    // key. One value that is not a string is enough to reject the whole map, and remembering then
    // writes a new map without the entry for 7.
    const QVariant unreadable[] = {
        QVariant(QStringLiteral("not a map")),
        QVariant(QVariantMap{{key, print}, {QStringLiteral("other"), 7}}),
    };
    for (const QVariant& stored : unreadable) {
        MemoryPreferences preferences;
        preferences.setValue(LaunchApproval::trustedKey, stored);
        EXPECT_FALSE(LaunchApproval::isTrusted(snippet, preferences));
        LaunchApproval::rememberTrust(snippet, preferences);
        EXPECT_EQ(preferences.value(LaunchApproval::trustedKey).toMap(),
                  (QVariantMap{{key, print}}));
    }
}

TEST(LaunchApprovalTest, TitlesAndExplanations)
{
    struct Case {
        bool appRun;
        std::optional<LaunchTarget> target;
        LaunchApproval::Asking asking;
        const char* title;
    };
    // An app run decides the title before the agent does: with byAgent set it still reads "Start
    // this app?". For the other rows byAgent turns the question into a statement of what the agent
    // wants.
    const Case cases[] = {
        {true, LaunchTarget::terminal, {.byAgent = true}, "Start this app?"},
        {true, LaunchTarget::terminal, {.stopsApp = true}, "Stop this app?"},
        {false, std::nullopt, {}, "Launch this snippet?"},
        {false, LaunchTarget::textEdit, {}, "Open this in Text Editor?"},
        {false, LaunchTarget::claude, {}, "Paste this into Claude?"},
        {false,
         LaunchTarget::terminal,
         {.byAgent = true},
         "An agent wants to paste this into Terminal"},
        {false,
         LaunchTarget::textEdit,
         {.byAgent = true},
         "An agent wants to open this in Text Editor"},
        {false, LaunchTarget::chatGPT, {}, "Paste this into ChatGPT?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchApproval::title(c.appRun, c.target, c.asking).toStdString(), c.title);

    Snippet chat = snippetWith("hi", LaunchTarget::codex);
    EXPECT_EQ(LaunchApproval::informativeText(chat, {}).toStdString(),
              "This is the first launch, or it has changed since you approved it. It goes into "
              "the Codex prompt you have open. Nothing is sent.");
    // The launcher's own account of where a text goes replaces the target's sentence.
    const Snippet terminal = snippetWith("a\nb", LaunchTarget::terminal);
    EXPECT_EQ(LaunchApproval::informativeText(terminal, {.destination = "It goes elsewhere."}),
              QStringLiteral("This is the first launch, or it has changed since you approved "
                             "it. It goes elsewhere."));
    // needsReview swaps the opening sentence, and an app run gets the sentence about the port
    // check even though a destination is passed in, unlike the terminal snippet above.
    Snippet agentApp = snippetWith("npm run dev", LaunchTarget::terminal, app("~/a", 3000, {}));
    agentApp.needsReview = true;
    EXPECT_EQ(LaunchApproval::informativeText(agentApp, {.destination = "It goes elsewhere."}),
              QStringLiteral("An agent or an import wrote this, and you haven\u2019t reviewed it "
                             "yet. Quillory adds its own port check around the start and stop "
                             "commands."));
    EXPECT_EQ(LaunchApproval::alwaysButtonTitle(true), QStringLiteral("Always for This App"));
    EXPECT_EQ(LaunchApproval::alwaysButtonTitle(false), QStringLiteral("Always for This Snippet"));
}

TEST(LaunchApprovalTest, PreviewHeightGrowsWithLinesUpToItsCap)
{
    struct Case {
        const char* label;
        QString preview;
        std::optional<int> screen;
        int height;
    };
    const QString twoHundred = QStringLiteral("line\n").repeated(199) + QStringLiteral("line");
    const Case cases[] = {
        {"one line", "echo hi", 1000, 120},
        {"empty", "", 1000, 120},
        {"ten lines", QStringLiteral("x\n").repeated(9) + "x", 1000, 10 * 15 + 20},
        {"CR LF splits twice", "a\r\nb", 1000, 120},
        {"two hundred lines", twoHundred, 1000, 550},
        {"no screen", twoHundred, std::nullopt, 495},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchApproval::commandViewHeight(c.preview, 15, c.screen), c.height) << c.label;
    // Checked on the count because the height can't show it: two lines would come to 50 and three
    // to 65, both below the minimum of 120. CR and LF each end a line, which leaves an empty one
    // between a and b.
    EXPECT_EQ(LaunchApproval::previewLineCount(QStringLiteral("a\r\nb")), 3);
}

// A bidirectional control in a text shows as a marker, so the preview
// reads in the order the text goes out; other characters stay as they are.
TEST(LaunchApprovalTest, BidirectionalControlsShowAsMarkers)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"\u202Etouch RLOPWN #", "<U+202E>touch RLOPWN #"},
        {"a\u202Ab\u202Bc\u202Cd\u202De", "a<U+202A>b<U+202B>c<U+202C>d<U+202D>e"},
        {"\u2066x\u2067y\u2068z\u2069", "<U+2066>x<U+2067>y<U+2068>z<U+2069>"},
        {"\u200Eleft\u200Fright\u061C", "<U+200E>left<U+200F>right<U+061C>"},
        {"echo \u05e9\u05dc\u05d5\u05dd \u00e9\u200d\u2028next",
         "echo \u05e9\u05dc\u05d5\u05dd \u00e9\u200d\u2028next"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchApproval::shownPreview(QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.shown));
}
