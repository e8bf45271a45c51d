// In-memory stand-ins for the desktop seams, recording what was asked of
// them, and FakePlatform, which holds one of each for a test.
#pragma once

#include "platform/DesktopApps.h"
#include "platform/GlobalHotkey.h"
#include "platform/InputSynth.h"
#include "platform/Platform.h"
#include "platform/PortProbe.h"
#include "platform/SoundPlayer.h"
#include "platform/TerminalLauncher.h"
#include "platform/Updater.h"
#include "support/FixedAppearance.h"
#include "support/FixedClock.h"
#include "support/ManualTimers.h"
#include "support/MemoryClipboard.h"
#include "support/MemoryPreferences.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>

#include <functional>
#include <utility>
#include <vector>

class FakeSoundPlayer final : public SoundPlayer {
public:
    void stop() override { events.append(QStringLiteral("stop")); }
    void play(const QString& soundFile) override
    {
        events.append(QStringLiteral("play ") + soundFile);
    }
    int playCount() const
    {
        int n = 0;
        for (const QString& event : events)
            n += event.startsWith(QLatin1String("play ")) ? 1 : 0;
        return n;
    }

    QStringList events;
};

class FakeUpdater final : public Updater {
public:
    UpdateCheck checkForUpdates() override
    {
        ++checks;
        return answer;
    }
    UpdateCheck answer{QStringLiteral("Updates"), QStringLiteral("Nothing new.")};
    int checks = 0;
};

class FakeDesktopApps final : public DesktopApps {
public:
    std::optional<QString> findDesktopEntry(const QStringList& ids) const override
    {
        QMutexLocker lock(&mutex);
        for (const QString& id : ids) {
            if (installed.contains(id))
                return installed.value(id);
        }
        return std::nullopt;
    }
    Result<void, QString> launch(const QString& path) override
    {
        QMutexLocker lock(&mutex);
        launched << path;
        if (launchError)
            return failure(*launchError);
        if (windowOnLaunch)
            windowList << *windowOnLaunch;
        return {};
    }
    QList<AppWindow> windows() const override
    {
        QMutexLocker lock(&mutex);
        ++windowListings;
        return windowList;
    }
    std::optional<AppWindow> activeWindow() const override
    {
        QMutexLocker lock(&mutex);
        return active;
    }
    Result<void, DesktopError> activate(quint64 id) override
    {
        QMutexLocker lock(&mutex);
        activated << id;
        for (const AppWindow& w : windowList) {
            if (w.id == id && activationWorks)
                active = w;
        }
        return {};
    }
    Result<void, DesktopError> raise(quint64 id) override
    {
        QMutexLocker lock(&mutex);
        raised << id;
        return {};
    }
    Result<void, DesktopError> openUrl(const QUrl& url, OpenerEnded ended = {}) override
    {
        OpenerEnd end;
        {
            QMutexLocker lock(&mutex);
            opened << url;
            if (!openerEnds) {
                stillOpening = std::move(ended);
                return {};
            }
            end = openerEnd;
        }
        if (ended)
            ended(end);
        return {};
    }
    QList<QUrl> openedUrls() const
    {
        QMutexLocker lock(&mutex);
        return opened;
    }

    mutable QMutex mutex;
    QMap<QString, QString> installed; // desktop id -> path
    std::optional<QString> launchError;
    std::optional<AppWindow> windowOnLaunch;
    QList<AppWindow> windowList;
    // How often the windows were listed: a launcher waiting for a window
    // lists them again and again.
    mutable int windowListings = 0;
    std::optional<AppWindow> active;
    bool activationWorks = true;
    // How the opener of what openUrl hands over ends.
    OpenerEnd openerEnd;
    // False: the opener runs on as the application it started, and the last
    // openUrl's report waits here for a test to end it.
    bool openerEnds = true;
    OpenerEnded stillOpening;
    QStringList launched;
    QList<quint64> activated;
    QList<quint64> raised;
    QList<QUrl> opened;
};

class FakeInputSynth final : public InputSynth {
public:
    bool isAvailable() const override { return available; }
    Result<void, DesktopError> sendShortcut(Shortcut shortcut) override
    {
        QMutexLocker lock(&mutex);
        shortcuts.push_back(shortcut);
        return outcome();
    }
    Result<void, DesktopError> click(QPoint position) override
    {
        QMutexLocker lock(&mutex);
        clicks.push_back(position);
        return outcome();
    }
    // Presses its keys as sendShortcut does where `focused` says the
    // keyboard is, and is read as `read` says.
    class FakeHeldText final : public HeldText {
    public:
        explicit FakeHeldText(FakeInputSynth& input) : input_(input) {}
        Result<void, DesktopError> pressKeys(Shortcut keys, quint32 window) override
        {
            {
                QMutexLocker lock(&input_.mutex);
                input_.pressedIn.push_back(window);
                if (input_.focused && *input_.focused != window)
                    return failure(DesktopError::refused);
            }
            return input_.sendShortcut(keys);
        }
        Read waitForRead(quint32 window, int) override
        {
            QMutexLocker lock(&input_.mutex);
            input_.readBy.push_back(window);
            return input_.read;
        }

    private:
        FakeInputSynth& input_;
    };
    std::unique_ptr<HeldText> holdText(const QString& text, const QString& selection) override
    {
        QMutexLocker lock(&mutex);
        heldTexts.push_back({text, selection});
        if (!canHold)
            return nullptr;
        return std::make_unique<FakeHeldText>(*this);
    }
    Result<void, DesktopError> outcome() const
    {
        if (!works)
            return failure(DesktopError::refused);
        return {};
    }

    QMutex mutex;
    bool available = true;
    bool works = true;
    bool canHold = true;
    HeldText::Read read = HeldText::Read::byWindow;
    // The window with the keyboard's focus; none: any window the keys are for.
    std::optional<quint32> focused;
    std::vector<Shortcut> shortcuts;
    // The windows the held texts' keys were pressed for.
    std::vector<quint32> pressedIn;
    std::vector<QPoint> clicks;
    // Text and selection of each holdText, and the windows waited on.
    std::vector<std::pair<QString, QString>> heldTexts;
    std::vector<quint32> readBy;
};

class FakeTerminalLauncher final : public TerminalLauncher {
public:
    PromptRoute promptRoute() const override { return route; }
    QString shellName() const override { return shell; }
    Result<void, QString> openWithPromptText(const QString& text) override
    {
        QMutexLocker lock(&mutex);
        promptTexts << text;
        return outcome();
    }
    Result<void, QString> openWithTypedLine(const QString& line, int placeWait) override
    {
        QMutexLocker lock(&mutex);
        typedLines << line;
        placeWaits << placeWait;
        return outcome();
    }
    Result<void, QString> runCommandLine(const QString& line,
                                         const QMap<QString, QString>& environment,
                                         int /*takeWait*/) override
    {
        QMutexLocker lock(&mutex);
        commandLines << line;
        environments << environment;
        return outcome();
    }

    Result<void, QString> outcome() const
    {
        if (error)
            return failure(*error);
        return {};
    }

    QMutex mutex;
    PromptRoute route = PromptRoute::LineEditor;
    QString shell = QStringLiteral("zsh");
    std::optional<QString> error;
    QStringList promptTexts;
    QStringList typedLines;
    QList<int> placeWaits;
    QStringList commandLines;
    QList<QMap<QString, QString>> environments;
};

// One fake of each seam, handed out together the way the composition root
// hands out the real ones.
// Registers whatever it is asked, or refuses it as told; a test emits
// `released` itself.
class FakeGlobalHotkey final : public GlobalHotkey {
public:
    Result<void, HotkeyError> registerShortcut(const QString& name,
                                               const QKeySequence& defaultKeys) override
    {
        registered.append({name, defaultKeys});
        if (refusal)
            return failure(HotkeyError{*refusal, defaultKeys});
        return {};
    }

    std::optional<HotkeyError::Kind> refusal;
    QList<std::pair<QString, QKeySequence>> registered;
};

// Ports answer from a table the test fills: no socket is opened. Probes run
// on the port monitor's pool, so the table is read under a lock.
class FakePortProbe final : public PortProbe {
public:
    bool isListening(int port) const override { return holder(port) != Holder::nobody; }
    Holder holder(int port) const override
    {
        QMutexLocker lock(&mutex_);
        return holders_.value(port, Holder::nobody);
    }
    void set(int port, Holder holder)
    {
        QMutexLocker lock(&mutex_);
        if (holder == Holder::nobody)
            holders_.remove(port);
        else
            holders_.insert(port, holder);
    }

private:
    mutable QMutex mutex_;
    QMap<int, Holder> holders_;
};

// No screen, so nothing is grabbed or put in a tray; waits move only when a
// test steps the timers.
struct FakePlatform {
    MemoryPreferences preferences;
    MemoryClipboard clipboard;
    FixedClock clock{QDateTime::currentDateTime()};
    ManualTimers timers;
    FakeSoundPlayer sound;
    FakeDesktopApps desktopApps;
    FakeInputSynth input;
    FakeTerminalLauncher terminal;
    FakeUpdater updater;
    FakeGlobalHotkey hotkey;
    FixedAppearance appearance;
    FakePortProbe portProbe;
    const Platform seams{preferences, clipboard, clock,         timers,  sound,
                         desktopApps, input,     terminal,      updater, hotkey,
                         appearance,  portProbe, DesktopFacts{}};
};
