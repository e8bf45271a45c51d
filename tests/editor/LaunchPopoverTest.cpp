// The launch settings: the port section that fits the command, the Save check,
// the duplicate-port warning, and the popover saving through its callback.
#include "editor/LaunchPopover.h"
#include "EditorTestPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Result = LaunchSettingsForm::Result;

// Shortens the tables below: port and stop command stay unset unless given, which is how a saved
// app without them compares equal.
AppRun app(const QString& folder, std::optional<qint64> port = std::nullopt,
           std::optional<QString> stop = std::nullopt)
{
    return AppRun{folder, port, stop};
}

} // namespace

// Each row fills the form as a user would and compares what save() returns. Folder and port are
// trimmed (" +5174\t" becomes 5174), while a stop command keeps its spaces, although one of spaces
// alone counts as missing.
TEST(LaunchSettingsFormTest, SaveChecksWhatTheAppCardNeeds)
{
    const QString placeholder = QStringLiteral("npm run dev -- --port {{port}}");
    const QString fixed = QStringLiteral("python -m http.server --port 8000");
    const QString bare = QStringLiteral("npm start");
    // An empty saved means that Save is refused; a Result whose second part is empty means that
    // Save succeeds and stores no app settings. The port is judged by the command: 70000 is
    // refused when the command has a placeholder, but kept as it is when the command names no port
    // and a stop command is given.
    const struct {
        const char* name;
        QString content;
        std::optional<AppRun> before;
        std::optional<LaunchTarget> target;
        bool isApp;
        QString folder, port, stop;
        std::optional<Result> saved;
    } cases[] = {
        {"switch off",
         bare,
         std::nullopt,
         LaunchTarget::terminal,
         false,
         {},
         {},
         {},
         Result{LaunchTarget::terminal, std::nullopt}},
        {"AI target drops app settings",
         bare,
         app("~/x", 1),
         LaunchTarget::claude,
         true,
         "~/x",
         "1",
         {},
         Result{LaunchTarget::claude, std::nullopt}},
        {"no target",
         bare,
         std::nullopt,
         std::nullopt,
         false,
         {},
         {},
         {},
         Result{std::nullopt, std::nullopt}},
        {"empty folder",
         placeholder,
         std::nullopt,
         LaunchTarget::terminal,
         true,
         " ",
         "5174",
         {},
         std::nullopt},
        {"placeholder, port not a number",
         placeholder,
         std::nullopt,
         LaunchTarget::terminal,
         true,
         "~/app",
         "abc",
         {},
         std::nullopt},
        {"placeholder, port out of range",
         placeholder,
         std::nullopt,
         LaunchTarget::terminal,
         true,
         "~/app",
         "70000",
         {},
         std::nullopt},
        {"placeholder, good port",
         placeholder,
         std::nullopt,
         LaunchTarget::terminal,
         true,
         " ~/app\n",
         " +5174\t",
         {},
         Result{LaunchTarget::terminal, app("~/app", 5174)}},
        {"fixed port in the command wins over a stored one",
         fixed,
         app("~/a", 3000),
         LaunchTarget::terminal,
         true,
         "~/a",
         "3000",
         {},
         Result{LaunchTarget::terminal, app("~/a")}},
        {"no port but a stop command", bare, std::nullopt, LaunchTarget::terminal, true, "~/a", "",
         "  make stop ", Result{LaunchTarget::terminal, app("~/a", std::nullopt, "  make stop ")}},
        {"no port, stop command, port kept unchecked", bare, std::nullopt, LaunchTarget::terminal,
         true, "~/a", "70000", "make stop",
         Result{LaunchTarget::terminal, app("~/a", 70000, "make stop")}},
        {"no port and no stop command", bare, std::nullopt, LaunchTarget::terminal, true, "~/a", "",
         "   ", std::nullopt},
    };
    for (const auto& c : cases) {
        LaunchSettingsForm form(std::nullopt, c.before, c.content, {});
        // These assignments come after construction, so they override whatever the form derived
        // from the stored settings in before.
        form.draft = c.target;
        form.isApp = c.isApp;
        form.setFolder(c.folder);
        form.setPort(c.port);
        form.setStopCommand(c.stop);
        EXPECT_EQ(form.save(), c.saved) << c.name;
        EXPECT_EQ(form.showsIncomplete(), !c.saved) << c.name;
        if (!c.saved) {
            // Any edit of the folder clears the message, even where the form is still incomplete,
            // as with the port "abc".
            form.setFolder(c.folder + QStringLiteral("x"));
            EXPECT_FALSE(form.showsIncomplete()) << "typing hides the message: " << c.name;
        }
    }
}

TEST(LaunchSettingsFormTest, InitialStatePortSectionAndWarnings)
{
    LaunchSettingsForm blank(std::nullopt, std::nullopt, QString(), {});
    EXPECT_FALSE(blank.draft);
    EXPECT_FALSE(blank.isApp);
    EXPECT_TRUE(blank.folder().isEmpty() && blank.port().isEmpty());

    // The placeholder is recognised with inner spaces and in capitals. The last argument lists the
    // ports already taken, here the form's own 5173, so the duplicate check is true from the
    // start.
    LaunchSettingsForm stored(LaunchTarget::terminal, app("~/web", 5173, "stop"),
                              QStringLiteral("vite --port {{ PORT }}"), {5173});
    EXPECT_TRUE(stored.isApp);
    EXPECT_EQ(stored.port(), QStringLiteral("5173"));
    EXPECT_EQ(stored.stopCommand(), QStringLiteral("stop"));
    EXPECT_EQ(stored.portSection(), LaunchSettingsForm::PortSection::preferredPort);
    EXPECT_EQ(stored.portLabel(), QStringLiteral("Preferred port"));
    EXPECT_EQ(stored.incompleteMessage(),
              QStringLiteral("Add the project folder and a preferred port."));
    EXPECT_TRUE(stored.hasDuplicatePort());
    EXPECT_TRUE(stored.save()) << "a taken port warns but does not block Save";
    // The duplicate check follows the current field text: 5174 is not in the list, so the warning
    // goes.
    stored.setPort(QStringLiteral("5174"));
    EXPECT_FALSE(stored.hasDuplicatePort());

    // No port is stored here, so the duplicate comes from the 8000 read out of the command itself.
    LaunchSettingsForm fixed(LaunchTarget::terminal, std::nullopt,
                             QStringLiteral("serve --port 8000"), {8000});
    EXPECT_EQ(fixed.portSection(), LaunchSettingsForm::PortSection::fromCommand);
    EXPECT_EQ(fixed.commandPort(), 8000);
    EXPECT_TRUE(fixed.hasDuplicatePort());

    LaunchSettingsForm none(LaunchTarget::terminal, std::nullopt, QStringLiteral("make run"), {});
    EXPECT_EQ(none.portSection(), LaunchSettingsForm::PortSection::portField);
    EXPECT_EQ(none.portLabel(), QStringLiteral("Port"));
    EXPECT_EQ(none.incompleteMessage(),
              QStringLiteral("Add the project folder, and a port or a stop command."));

    // The caption follows draft directly, so one form can be switched between targets.
    none.draft = LaunchTarget::chatGPT;
    EXPECT_EQ(none.targetCaption(),
              QStringLiteral("Pastes into the ChatGPT prompt you already have open. Nothing is "
                             "sent."));
    none.draft = LaunchTarget::textEdit;
    EXPECT_TRUE(none.targetCaption().isEmpty());
}

TEST(LaunchSettingsFormTest, PickerItemsAndHomeAbbreviation)
{
    QStringList titles;
    // Dividers are written as "-" so that one list comparison checks the titles, their order and
    // the grouping.
    for (const LaunchTargetPickerItem& item : launchTargetPickerItems())
        titles.append(item.isDivider ? QStringLiteral("-") : item.title);
    EXPECT_EQ(titles, QStringList({"None", "-", "Terminal", "Text Editor", "-", "Claude", "Cursor",
                                   "ChatGPT", "Codex"}));

    const QString home = QStringLiteral("/home/name");
    // Only a whole path component counts as the home folder: "/home/name2" begins with the same
    // characters as "/home/name" but stays unshortened.
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/name/dev/app", "~/dev/app"},
        {"/home/name", "~"},
        {"/home/name2", "/home/name2"},
        {"/srv/app", "/srv/app"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(abbreviatedHomePath(QString::fromUtf8(c.path), home), QString::fromUtf8(c.shown));
    // An empty home must leave the path alone, since every path begins with an empty string.
    EXPECT_EQ(abbreviatedHomePath(QStringLiteral("/x"), QString()), QStringLiteral("/x"));
}

// Walks one popover through a refused save, a completed one, a save for another target and a
// cancel. The steps build on each other: the later ones rely on the fields and the switch set
// earlier.
TEST(LaunchPopoverTest, SavesTargetAndAppSettingsThroughTheCallback)
{
    LaunchPopover popover(std::nullopt, std::nullopt,
                          QStringLiteral("npm run dev -- --port {{port}}"), {3000});
    // The outer optional tells whether the callback ran at all; the inner ones hold what it was
    // given, which may be empty.
    std::optional<std::pair<std::optional<LaunchTarget>, std::optional<AppRun>>> saved;
    popover.onSave = [&](std::optional<LaunchTarget> target, std::optional<AppRun> appRun) {
        saved.emplace(target, appRun);
    };
    // Stands in for a folder dialog and answers at once, within the click on the choose button. It
    // hands over a full path, so the "~/dev/app" accepted below comes from the popover's own
    // shortening.
    popover.folderChooser = [](const LaunchPopover::FolderChosen& chosen) {
        chosen(abbreviatedHomePath(QDir::homePath()) == QStringLiteral("~")
                   ? QDir::homePath() + QStringLiteral("/dev/app")
                   : QStringLiteral("/srv/app"));
    };
    // A child widget reports isVisible() as false until its window is shown, so the visibility
    // checks need this first.
    popover.show();
    EXPECT_EQ(popover.targetPicker()->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(popover.appSection()->isVisible());

    popover.targetPicker()->setCurrentText(QStringLiteral("Terminal"));
    EXPECT_TRUE(popover.appSection()->isVisible());
    // The target alone reveals only the section with the switch; the fields wait until the switch
    // is on.
    EXPECT_FALSE(popover.appDetails()->isVisible());
    popover.appSwitch()->setChecked(true);
    EXPECT_TRUE(popover.appDetails()->isVisible());

    // Folder and port are both still empty, so the click must show the message and leave the
    // callback uncalled.
    QTest::mouseClick(popover.saveButton(), Qt::LeftButton);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(popover.incompleteMessage()->isVisible());
    EXPECT_EQ(popover.incompleteMessage()->text(),
              QStringLiteral("Add the project folder and a preferred port."));

    QTest::mouseClick(popover.chooseButton(), Qt::LeftButton);
    // Choosing a folder hides the message although the port is still missing.
    EXPECT_FALSE(popover.incompleteMessage()->isVisible());
    const QString folder = popover.folderField()->text();
    EXPECT_TRUE(folder == QStringLiteral("~/dev/app") || folder == QStringLiteral("/srv/app"));

    QTest::keyClicks(popover.portField(), QStringLiteral("3000"));
    // 3000 is in the list given to the constructor. The warning does not stop the save below.
    EXPECT_TRUE(popover.duplicateWarning()->isVisible());
    QTest::keyClicks(popover.stopCommandField(), QStringLiteral(" docker compose down "));
    // Return in a field saves just as the button does.
    QTest::keyClick(popover.portField(), Qt::Key_Return);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->first, LaunchTarget::terminal);
    EXPECT_EQ(saved->second, app(folder, 3000, " docker compose down "));

    // Cleared so that the next check can pass only if the second click calls the callback again.
    saved.reset();
    popover.targetPicker()->setCurrentText(QStringLiteral("Claude"));
    EXPECT_TRUE(popover.targetCaption()->isVisible());
    EXPECT_FALSE(popover.appSection()->isVisible());
    QTest::mouseClick(popover.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->first, LaunchTarget::claude);
    // The switch is still on and the fields are still filled, yet a target other than the terminal
    // saves no app settings.
    EXPECT_FALSE(saved->second);

    int cancelled = 0;
    popover.onCancel = [&] { ++cancelled; };
    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
}

TEST(LaunchPopoverTest, CommandPortIsShownNotEdited)
{
    // The stored port 1234 differs from the command's 8000, so the label found below shows which
    // of the two wins.
    LaunchPopover popover(LaunchTarget::terminal, app("~/a", 1234),
                          QStringLiteral("serve --port 8000"), {});
    popover.show();
    EXPECT_FALSE(popover.portField()->isVisible());
    EXPECT_TRUE(popover.findChildren<QLabel*>().size() > 0);
    bool shown = false;
    // Searches all labels by text, and counts one only while it is visible, so a hidden label with
    // the right words would not pass.
    for (QLabel* label : popover.findChildren<QLabel*>())
        shown |= label->isVisible() && label->text() == QStringLiteral("8000 · from the command");
    EXPECT_TRUE(shown);
}
