// Writes the main window's screenshots for docs/screenshots/: the window
// with the frame its window manager draws, the fill form over it, each
// popover hanging from its button, and a card with a launch chip and a
// "Not reviewed" badge at 900 pixels, in the light palette and in a dark one,
// on the starter library. Run it under an X server with a window manager;
// scripts/screenshots.sh starts a private Xvfb and openbox for it. It works
// in a temporary home of its own, so no real library or setting is touched.
#include "app/AppServices.h"
#include "app/ContentView.h"
#include "app/DetailView.h"
#include "app/MainWindowDialogs.h"
#include "app/MainWindowState.h"
#include "app/SnippetCard.h"
#include "app/SnippetListScreen.h"
#include "delivery/FillSheetPresenter.h"
#include "editor/CodeBlockPopover.h"
#include "editor/FormatPopover.h"
#include "editor/LaunchPopover.h"
#include "editor/SnippetEditor.h"
#include "editor/SnippetHighlightedPreviewView.h"
#include "library/AppData.h"
#include "library/DataFolder.h"
#include "library/LibraryStore.h"
#include "platform/Clipboard.h"
#include "platform/Paths.h"
#include "sidebar/SidebarBottomBar.h"
#include "support/FakePlatform.h"
#include "support/ScreenshotLooks.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdio>

namespace {

// Whatever a step waits for is there within this time on any machine.
constexpr int kPatience = 10000;

// Waits for `ready`; when it never comes, says so and lets the shot go ahead.
bool await(const std::function<bool()>& ready, const char* what)
{
    if (QTest::qWaitFor(ready, kPatience))
        return true;
    std::printf("waited in vain for %s\n", what);
    return false;
}

const Folder& folderNamed(const QList<Folder>& folders, const QString& name)
{
    return *std::find_if(folders.begin(), folders.end(),
                         [&](const Folder& f) { return f.name == name; });
}

const Prompt& listNamed(const QList<Prompt>& lists, const QString& title)
{
    return *std::find_if(lists.begin(), lists.end(),
                         [&](const Prompt& p) { return p.title == title; });
}

// Every shown card preview has its final colours.
bool previewsRendered(const QWidget& window)
{
    const auto views = window.findChildren<SnippetHighlightedPreview::View*>();
    return std::none_of(views.begin(), views.end(), [](const auto* view) {
        return view->isVisible() && view->isPreliminary();
    });
}

// The editor shows its text coloured: code, tokens and prose in colours of
// their own, not only the plain text it starts with.
bool showsCodeColours(const SnippetEditor& editor)
{
    const StyledText& shown = editor.coloring();
    QSet<QRgb> colours;
    for (const StyledText::Run& run : shown.runs()) {
        if (run.style.foreground)
            colours.insert(run.style.foreground->toQColor().rgba());
    }
    return shown.text() == editor.text() && colours.size() > 2;
}

class Shooter {
public:
    Shooter(const QDir& out, ColorScheme scheme)
        : out_(out), suffix_(screenshots::fileSuffix(scheme))
    {
    }

    // Saves what the screen shows of `window`'s frame and of `popup` beside it.
    bool shoot(const QString& name, QWidget& window, const QWidget* popup = nullptr)
    {
        QApplication::processEvents();
        QGuiApplication::sync();
        QRect area = window.frameGeometry();
        if (popup)
            area = area.united(popup->frameGeometry());
        const QPixmap shot =
            window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        const QString path = out_.filePath(name + suffix_);
        const bool saved = shot.save(path);
        std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
        ok_ &= saved;
        return saved;
    }

    bool fail(const char* what)
    {
        std::printf("%s did not show up\n", what);
        ok_ = false;
        return false;
    }

    bool ok() const { return ok_; }

private:
    QDir out_;
    QString suffix_;
    bool ok_ = true;
};

// One pass over the window in the current look.
bool shootWindow(const QDir& out, ColorScheme scheme, const QString& dataFile)
{
    Shooter shooter(out, scheme);
    const AppData starter = AppData::defaultLibrary(QDateTime::currentDateTimeUtc());
    LibraryStore store(starter, dataFile);
    FakePlatform platform;
    platform.appearance.set(scheme);
    AppServices services(platform.seams, store, *DataFolder::open(Paths::genericDataDirectory()));
    StandardMainWindowDialogs dialogs;
    ContentView window(services, dialogs);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return shooter.fail("the main window");
    // The window manager frames the window a moment after it is mapped.
    await([&] { return window.frameGeometry() != window.geometry(); }, "a window manager's frame");

    const Folder& examples = folderNamed(starter.folders, QStringLiteral("Examples"));
    const Prompt& replies = listNamed(examples.prompts, QStringLiteral("Replies"));
    MainWindowState& state = window.state();
    state.navigation().setExpandedFolders({examples.id});
    state.navigation().setSelection(SidebarSelection::prompt(replies.id));
    await([&] { return previewsRendered(window); }, "the cards");
    shooter.shoot(QStringLiteral("main-window"), window);

    auto* detail = window.findChild<DetailView*>();
    SnippetCard* card = detail->listScreen()->cards().value(0);
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->rect().center());
    FillSheetDialog* sheet = nullptr;
    if (QTest::qWaitFor(
            [&] { return (sheet = window.findChild<FillSheetDialog*>()) && sheet->isVisible(); },
            kPatience)) {
        await([&] { return QTest::qWaitForWindowExposed(sheet); }, "the form");
        shooter.shoot(QStringLiteral("fill-form"), window, sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
    } else {
        shooter.fail("the fill form");
    }

    // The popovers hang from the editor's toolbar; the code block starts
    // with what the clipboard holds.
    platform.clipboard.setText(QStringLiteral("print(\"Hello, {name}\")"));
    const Prompt& shell =
        listNamed(folderNamed(examples.subfolders, QStringLiteral("Developer")).prompts,
                  QStringLiteral("Shell Commands"));
    state.editSnippet(shell.snippets.first(), false);
    await([&] { return showsCodeColours(*detail->editor()); }, "the editor's colours");
    using A = DetailToolbar::Action;
    struct Popover {
        A action;
        const char* name;
        std::function<QWidget*()> shown;
    };
    const Popover popovers[] = {
        {A::openCodeBlockPopover, "popover-code-block",
         [&]() -> QWidget* { return detail->codeBlockPopover(); }},
        {A::openLaunchPopover, "popover-launch",
         [&]() -> QWidget* { return detail->launchPopover(); }},
        {A::openFormatPopover, "popover-format",
         [&]() -> QWidget* { return detail->formatPopover(); }},
    };
    for (const auto& [action, name, shown] : popovers) {
        QTest::mouseClick(detail->toolbar()->button(action), Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return shown() && shown()->isVisible(); }, kPatience)) {
            shooter.fail(name);
            continue;
        }
        shooter.shoot(QString::fromLatin1(name), window, shown());
        QTest::keyClick(shown(), Qt::Key_Escape);
        await([&] { return !shown(); }, "the popover to close");
    }
    state.finishEditing();

    // A card with a launch chip and a "Not reviewed" badge in a 900-pixel
    // window, its text ending short of them.
    Snippet launched;
    launched.id = QUuid::createUuid();
    launched.description = QStringLiteral(
        "Shows what listens on the local ports, with the process behind each one, so that a "
        "port taken by a forgotten server is easy to find");
    launched.content =
        QStringLiteral("sudo ss --listening --tcp --udp --numeric --processes | sort -k5 | less");
    launched.launchTarget = LaunchTarget::terminal;
    launched.needsReview = true;
    store.edit([&](AppData& data) {
        for (Folder& folder : data.folders) {
            for (Prompt& list : folder.prompts) {
                if (list.id == replies.id)
                    list.snippets.prepend(launched);
            }
        }
    });
    window.resize(900, window.height());
    await([&] { return detail->listScreen()->card(launched.id) && previewsRendered(window); },
          "the launch card");
    shooter.shoot(QStringLiteral("card-launch-chip"), window);

    // The Bin popover, with a snippet in the Bin.
    state.navigation().setSelection(SidebarSelection::prompt(replies.id));
    state.deleteSnippet(replies.snippets.last().id);
    QTest::mouseClick(window.findChild<SidebarBottomBar*>()->binButton(), Qt::LeftButton);
    QWidget* bin = nullptr;
    if (QTest::qWaitFor(
            [&] {
                bin = QApplication::activePopupWidget();
                return bin && bin->isVisible();
            },
            kPatience)) {
        await([&] { return previewsRendered(window); }, "the cards");
        shooter.shoot(QStringLiteral("popover-bin"), window, bin);
        QTest::keyClick(bin, Qt::Key_Escape);
    } else {
        shooter.fail("the Bin popover");
    }
    window.close();
    return shooter.ok();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
        qputenv(name, dir.toLocal8Bit());
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    if (!QDir().mkpath(out.path()))
        return 1;
    bool ok = true;
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        screenshots::applyScheme(scheme);
        ok &= shootWindow(out, scheme, home.filePath(QStringLiteral("data.json")));
    }
    return ok ? 0 : 1;
}
