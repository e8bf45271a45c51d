// The program under the test's X server with its agent server switched on,
// an account whose login shell the test chooses (through nss_wrapper), xterm
// as the terminal, and the official Model Context Protocol TypeScript SDK
// client to call the program's tools as an agent does.
#pragma once

#include "ProgramUnderX11.h"
#include "delivery/LaunchApproval.h"
#include "library/Snippet.h"
#include "support/MemoryPreferences.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <unistd.h>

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
        setLoginShell(QStandardPaths::findExecutable("zsh"));
        environment.insert("LD_PRELOAD", "libnss_wrapper.so");
        environment.insert("NSS_WRAPPER_PASSWD", home.filePath("passwd"));
        environment.insert("NSS_WRAPPER_GROUP", "/etc/group");
        environment.insert("HOME", userHome);
        environment.insert("TERMINAL", "xterm");
    }

    // The agent server on, no launch trusted yet, and the missing tray told.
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
};
