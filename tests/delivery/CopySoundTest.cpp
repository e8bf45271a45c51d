// The copy sound choice, its player as a child process, and the plain copy
// a card press makes.
#include "DeliveryFakes.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/CardActions.h"
#include "delivery/CopySoundOption.h"
#include "library/RecentSnippetsStore.h"
#include "platform/linux/ProcessSoundPlayer.h"
#include "support/FakePlatform.h"
#include "support/FixedClock.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"
#include "template/PlainTextCache.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Checks how a stored preference becomes a copy sound, how that sound is played, and what pressing
// a card leaves behind. The option tests read the choice through CopySoundOption::current() and
// play it into a fake that records its calls. ProcessSoundPlayerTest writes small shell scripts
// into a temporary folder, passes them as player programs, and learns from the files they leave
// which child ran. CardCopyTest wires CardActions to in-memory services, so the clipboard, the
// recent list and the sound events can be compared right after a press or a commit.
TEST(CopySoundOptionTest, StoredChoiceFallsBackToTink)
{
    struct Case {
        const char* label;
        QVariant stored;
        CopySoundOption expected;
    };
    // The match is exact in its case: "none" silences the copy, while "None" and the number 3
    // match no option and fall back to tink.
    const Case cases[] = {
        {"nothing stored", QVariant(), CopySoundOption::tink},
        {"Pop", QStringLiteral("Pop"), CopySoundOption::pop},
        {"lower-case tink is no option", QStringLiteral("tink"), CopySoundOption::tink},
        {"none", QStringLiteral("none"), CopySoundOption::none},
        {"None is its label, not its value", QStringLiteral("None"), CopySoundOption::tink},
        {"a number", 3, CopySoundOption::tink},
    };
    for (const Case& c : cases) {
        MemoryPreferences preferences;
        // An invalid QVariant stands for a key that was never written, so nothing is stored for
        // that row.
        if (c.stored.isValid())
            preferences.setValue(CopySoundOption::defaultsKey, c.stored);
        EXPECT_EQ(CopySoundOption::current(preferences), c.expected) << c.label;
    }
    // Joining the labels pins their order as well as their wording, so adding, renaming or moving
    // an option fails here.
    QStringList labels;
    for (const CopySoundOption option : CopySoundOption::allCases())
        labels << option.label();
    EXPECT_EQ(labels.join(','), QStringLiteral("Tink,Pop,Purr,Glass,Bottle,None"));
}

TEST(CopySoundOptionTest, PlayStopsThePreviousSoundFirst)
{
    FakeSoundPlayer player;
    CopySoundOption::play(CopySoundOption::glass, player);
    CopySoundOption::play(CopySoundOption::none, player);
    // Glass yields two events, a stop and then its file; none yields a stop alone, which is how
    // choosing silence ends a sound still playing. The assert guards the three index accesses
    // below.
    ASSERT_EQ(player.events.size(), 3);
    EXPECT_EQ(player.events[0], QStringLiteral("stop"));
    // Just the end of the path is compared, because the folder in front depends on where the sound
    // theme is installed.
    EXPECT_TRUE(player.events[1].endsWith(
        QLatin1String("/sounds/freedesktop/stereo/dialog-information.oga")))
        << player.events[1].toStdString();
    EXPECT_EQ(player.events[2], QStringLiteral("stop"));
}

// Looks up real files, so it needs the freedesktop sound theme on the machine. None is skipped
// before the optional from themeSoundName() is dereferenced; the other options must hold a name
// there.
TEST(CopySoundOptionTest, EveryNamedOptionHasAThemeSound)
{
    for (const CopySoundOption option : CopySoundOption::allCases()) {
        if (option == CopySoundOption::none)
            continue;
        EXPECT_TRUE(SoundPlayer::freedesktopSoundFile(*option.themeSoundName()))
            << option.rawValue().toStdString();
    }
    EXPECT_FALSE(SoundPlayer::freedesktopSoundFile(QStringLiteral("no-such-sound")));
}

class ProcessSoundPlayerTest : public ::testing::Test {
protected:
    // A player that notes its argument and keeps playing until killed.
    QString writePlayer()
    {
        const QString path = dir.filePath(QStringLiteral("fake-play"));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // The script appends its first argument to "played" beside itself. The exec turns the
        // shell into the sleep under the same process id, so killing the child leaves no stray
        // sleep behind.
        script.write("#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/played\"\nexec sleep 600\n");
        // Closing flushes the text and must come before the script is run, since Linux refuses to
        // execute a file that is open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QStringList played() const
    {
        QFile file(dir.filePath(QStringLiteral("played")));
        // Until the script has written its first line the file does not exist; that counts as
        // nothing played, so waits can poll this method.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Each entry ends in a newline, so the split would otherwise add an empty last element:
        // "a\nb\n" must give two entries.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
};

TEST_F(ProcessSoundPlayerTest, NoPlayerMeansSilence)
{
    // One candidate is a path and the other a bare name, and neither exists. With no program
    // found, play() and stop() must simply return.
    ProcessSoundPlayer player({dir.filePath(QStringLiteral("missing-player")),
                               QStringLiteral("quillory-no-such-player")});
    EXPECT_FALSE(player.playerProgram());
    player.play(QStringLiteral("/tmp/sound.oga"));
    player.stop();
}

TEST_F(ProcessSoundPlayerTest, PlaysTheFileAsAChildAndStopsIt)
{
    // The first candidate is missing, so the player has to move on to the second, the script.
    ProcessSoundPlayer player({dir.filePath(QStringLiteral("missing-player")), writePlayer()});
    player.play(QStringLiteral("/sounds/one.oga"));
    // The child writes its line in its own time, so the test waits for the file rather than
    // reading it straight after play().
    testenv::waitFor([&] { return !played().isEmpty(); });
    EXPECT_EQ(played(), QStringList{QStringLiteral("/sounds/one.oga")});

    // A second play stops the first before it starts; stop() returns only
    // after the child is gone.
    player.play(QStringLiteral("/sounds/two.oga"));
    testenv::waitFor([&] { return played().size() >= 2; });
    // The file is appended to, so the second sound is at index 1. value() gives an empty string if
    // the wait ran out, which fails the comparison instead of aborting on a bad index.
    EXPECT_EQ(played().value(1), QStringLiteral("/sounds/two.oga"));
    player.stop();
}

// At quit a sound still playing is stopped; a player that is already gone
// is not reached (it was, through its quit connection, after it was freed).
TEST_F(ProcessSoundPlayerTest, QuitStopsTheSoundOfALivePlayerOnly)
{
    // A player that notes its process id and keeps playing until killed.
    const QString program = dir.filePath(QStringLiteral("pid-play"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // $$ is the shell's process id, and exec keeps it, so the number in the file is also that of
    // the running sleep.
    script.write("#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 600\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile pid(dir.filePath(QStringLiteral("pid")));

    {
        // Built and destroyed before the event loop runs, so a quit connection it left behind
        // would fire during exec() below.
        ProcessSoundPlayer gone({program});
    }
    ProcessSoundPlayer player({program});
    player.play(QStringLiteral("/sounds/one.oga"));
    // The QFile is not open yet, so size() asks the file system on each poll and gives 0 while the
    // file is missing.
    testenv::waitFor([&] { return pid.size() > 0; });
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    // echo ends the number with a newline, which trimmed() removes: "4321\n" becomes /proc/4321.
    const QString child = QStringLiteral("/proc/") + QString::fromLatin1(pid.readAll()).trimmed();
    // Shows that the child is alive before the quit; without this its absence afterwards would
    // prove nothing.
    ASSERT_TRUE(QFileInfo::exists(child));

    // A quit() before exec() has no effect, so it is queued with a zero timer that fires once the
    // loop runs.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    // A killed child keeps its /proc entry until its parent has waited for it, so this checks that
    // it was reaped as well as killed.
    EXPECT_FALSE(QFileInfo::exists(child));
}

// The copy a card press makes: the final text as the clipboard's only
// flavour, the snippet recorded as recent, the copy sound played.
class CardCopyTest : public ::testing::Test {
protected:
    void SetUp() override { actions.findSnippet = library.lookup(); }

    // Uses the fixture's one id, so a second add() in the same test would replace the first
    // snippet.
    QUuid add(const QString& content)
    {
        Snippet snippet;
        snippet.id = id;
        snippet.content = content;
        snippet.syncCustomVariables();
        return library.add(snippet);
    }

    MemoryClipboard clipboard;
    MemoryPreferences preferences;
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
    // Members are built in declaration order, so the services handed over here must stay declared
    // above this one.
    CardActions actions{{clipboard, sound, preferences, clock, recents, plainTexts, dialogs,
                         launcher, ports, timers},
                        {60000, 60000, {60000, 60000}}};
    const QUuid id = QUuid::createUuid();
};

TEST_F(CardCopyTest, CopiesTheFinalTextRecordsAndPlays)
{
    // Starts with HTML on the clipboard, so the checks below show that the copy removes old
    // flavours and does not just replace the text.
    clipboard.setContents({QStringLiteral("old"), QStringLiteral("<b>old</b>"), std::nullopt});
    const QString text = QStringLiteral("Hi {{name}}, {{date(iso)}}\n```sh\nls\n```\n"
                                        "{{Warm <<warm>>[[radio]]}}\n{{Cool <<cool>>[[radio]]}}");
    actions.handleCardPress(add(text));
    actions.fillAnswers().setTextAnswer(QStringLiteral("name"), QStringLiteral("Ada"));
    actions.commitFillSheet({});
    const ClipboardContents copied = clipboard.contents();
    // The name becomes Ada and the date comes from the fixed clock. The fence lines drop out and
    // leave "ls", and the two radio lines, with nothing chosen, leave neither text nor a trailing
    // newline.
    EXPECT_EQ(copied.plainText.value_or("<none>").toStdString(), "Hi Ada, 2024-03-05\nls");
    EXPECT_FALSE(copied.html);
    EXPECT_FALSE(copied.rtf);
    EXPECT_EQ(recents.recentIDs(), QList<QUuid>{id});
    EXPECT_EQ(sound.playCount(), 1);
}

TEST_F(CardCopyTest, AnEmptyTextIsStillCopiedRecordedAndAnnounced)
{
    clipboard.setText(QStringLiteral("old"));
    preferences.setValue(CopySoundOption::defaultsKey, QStringLiteral("none"));
    // The content is nothing but a note block, which adds nothing to the final text, so the copy
    // is empty.
    actions.handleCardPress(add(QStringLiteral(":::note\nonly a note\n:::")));
    // The plain text is optional: an empty string must be present, and a missing one would not
    // compare equal.
    EXPECT_EQ(clipboard.contents().plainText, QString(""));
    EXPECT_EQ(recents.recentIDs(), QList<QUuid>{id});
    // With "none" stored, the lone stop shows that the copy still went through the sound option.
    EXPECT_EQ(sound.events, QStringList{QStringLiteral("stop")});
}
