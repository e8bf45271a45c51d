// The program under a private X server with its agent server switched on,
// for the tests that play an agent calling its tools and a user at the
// desktop: the official Model Context Protocol TypeScript SDK client calls the
// tools, and the login shell is zsh through nss_wrapper, so a terminal launch
// lands on a zsh prompt in xterm.
#pragma once

#include "ProgramUnderX11.h"
#include "delivery/LaunchApproval.h"
#include "support/FileText.h"
#include "support/LibraryFixtures.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <unistd.h>

inline const QString approvalTitle = QStringLiteral("An agent wants to paste this into Terminal");
inline const QString fillTitle = QStringLiteral("Fill in variables");

// One answer of the client: isError, the text, the structured result and
// how long the call took.
struct CallAnswer {
    bool isError = false;
    QString text;
    QJsonObject result;
    qint64 ms = 0;
};

class AgentUnderX11 : public ProgramUnderX11 {
protected:
    void SetUp() override
    {
        ProgramUnderX11::SetUp();
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
        probe.close();

        userHome = home.filePath("user");
        QDir().mkpath(userHome);
        QFile(userHome + "/.zshrc").open(QIODevice::WriteOnly);
        output = userHome + "/ran.txt";
        setLoginShell(QStandardPaths::findExecutable("zsh"));
        environment.insert("LD_PRELOAD", "libnss_wrapper.so");
        environment.insert("NSS_WRAPPER_PASSWD", home.filePath("passwd"));
        environment.insert("NSS_WRAPPER_GROUP", "/etc/group");
        environment.insert("HOME", userHome);
        environment.insert("TERMINAL", "xterm");

        terminalSnippet = fixtures::snippet("echo agent-ran $ZSH_NAME >> " + output);
        terminalSnippet.launchTarget = LaunchTarget::terminal;
        terminalSnippet.needsReview = true;
        declinedSnippet = fixtures::snippet("echo declined >> " + output);
        declinedSnippet.launchTarget = LaunchTarget::terminal;
        valueSnippet = fixtures::snippet("Invoice for {{client}}");
        valueSnippet.launchTarget = LaunchTarget::terminal;
        appSnippet = fixtures::snippet("npm run dev");
        appSnippet.launchTarget = LaunchTarget::terminal;
        appSnippet.appRun = AppRun{"~/web", 5173, std::nullopt};
        refusedSnippet = fixtures::snippet("echo one >> " + output + "\necho two >> " + output);
        refusedSnippet.launchTarget = LaunchTarget::terminal;
        agentLibrary.loosePrompts = {
            fixtures::list("Agents", {terminalSnippet, declinedSnippet, valueSnippet, appSnippet,
                                      refusedSnippet})};
        writeLibrary(agentLibrary);
        writeAgentSettings();
    }

    // The agent server on and no launch trusted yet.
    void writeAgentSettings()
    {
        writeSettings(QStringLiteral("[General]\nquillory.noTrayTold=true\n"
                                     "quillory.mcp.enabled=true\nquillory.mcp.port=%1\n")
                          .arg(port)
                          .toLatin1());
    }

    // Launches of `trusted` go out without an approval from the program's
    // next start on.
    void trust(const Snippet& trusted)
    {
        MemoryPreferences approved;
        LaunchApproval::rememberTrust(trusted, approved);
        QSettings settings(environment.value("XDG_CONFIG_HOME") + "/Quillory/Quillory.conf",
                           QSettings::IniFormat);
        settings.setValue(LaunchApproval::trustedKey, approved.value(LaunchApproval::trustedKey));
        settings.sync();
    }

    // The account's login shell as the program's next start reads it.
    void setLoginShell(const QString& shell)
    {
        QFile file(home.filePath("passwd"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("%1:x:%2:%3:Test:%4:%5\n")
                       .arg(qEnvironmentVariable("USER", "tester"))
                       .arg(getuid())
                       .arg(getgid())
                       .arg(userHome, shell)
                       .toLocal8Bit());
    }

    static QString idOf(const Snippet& s) { return s.id.toString(QUuid::WithoutBraces).toUpper(); }

    // Starts one tool call; its answer is read with `answer`.
    void call(QProcess& client, const QString& tool, const QJsonObject& arguments)
    {
        client.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        client.start("node", {QStringLiteral(MCP_CLIENT_DIR "/call-tool.mjs"),
                              QStringLiteral("http://127.0.0.1:%1/mcp").arg(port), tool,
                              QString::fromUtf8(QJsonDocument(arguments).toJson())});
        ASSERT_TRUE(client.waitForStarted(-1)) << "node is required for this test";
    }

    CallAnswer answer(QProcess& client)
    {
        CallAnswer got;
        EXPECT_TRUE(testenv::waitForExit(client)) << "no client ran";
        const QByteArray out = client.readAllStandardOutput();
        EXPECT_EQ(client.exitCode(), 0)
            << out.toStdString() << client.readAllStandardError().toStdString();
        const QJsonObject line = QJsonDocument::fromJson(out).object();
        got.isError = line.value("isError").toBool();
        got.text = line.value("text").toString();
        got.result = line.value("result").toObject();
        got.ms = line.value("ms").toInteger();
        return got;
    }

    CallAnswer callAndWait(const QString& tool, const QJsonObject& arguments)
    {
        QProcess client;
        call(client, tool, arguments);
        return answer(client);
    }

    // Puts the keyboard on the window and presses `key` there.
    void pressIn(xcb_window_t window, const QString& key)
    {
        xdotool({"windowactivate", QString::number(window)});
        ASSERT_TRUE(watch->waitUntil([&] { return watch->activeWindow() == window; }));
        xdotool({"key", key});
    }

    // Hands the keyboard to the window behind the window manager's back, as
    // a window manager that gives a new window the keyboard whatever it says
    // it takes would, and presses `key` there.
    void pressForcedIn(xcb_window_t window, const QString& key)
    {
        xdotool({"windowfocus", "--sync", QString::number(window)});
        xdotool({"key", key});
    }

    // Goes to a window that came up on its own as the user does, with a
    // click into its margin, and presses `key` there.
    void answerIn(xcb_window_t window, const QString& key)
    {
        xdotool({"mousemove", "--window", QString::number(window), "4", "4", "click", "1"});
        ASSERT_TRUE(watch->waitUntil([&] { return watch->activeWindow() == window; }));
        xdotool({"key", key});
    }

    // The first terminal window on screen, waited for.
    QString terminalWindow()
    {
        QProcess search;
        search.setProcessEnvironment(environment);
        search.start("xdotool", {"search", "--sync", "--onlyvisible", "--class", "XTerm"});
        if (!testenv::waitForExit(search))
            return {};
        return QString::fromUtf8(search.readAllStandardOutput()).section('\n', 0, 0);
    }

    QString outputText() { return fileText(output); }

    // The terminal windows on screen, by their X ids.
    QStringList shownTerminals()
    {
        QProcess search;
        search.setProcessEnvironment(environment);
        search.start("xdotool", {"search", "--onlyvisible", "--class", "XTerm"});
        if (!testenv::waitForExit(search))
            return {};
        return QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    quint16 port = 0;
    QString userHome;
    QString output;
    Snippet terminalSnippet, declinedSnippet, valueSnippet, appSnippet;
    // Two lines, which a shell without a line editor would run as pasted: a
    // launch into it is refused with an alert.
    Snippet refusedSnippet;
    AppData agentLibrary;
};
