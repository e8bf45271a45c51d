// One Quillory per library. Whether an instance runs is decided by a kernel
// lock on a file in the private data folder, held for the whole run and
// dropped by the kernel when the process ends, never by how fast anything
// answers. A local socket in the private runtime folder only carries
// messages: a later start hands its arguments (a file to open,
// --toggle-search) to the running instance and exits.
#pragma once

#include "platform/PrivateFolder.h"
#include "result/Result.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    struct Limits {
        // How long a later start keeps trying to reach the running instance
        // before it says that it can't.
        int reachWaitMs = 10000;
        // How long a connection may take to send its message.
        int readDeadlineMs = 5000;
        // Connections held at once; more are closed at once.
        int maxConnections = 8;
    };

    enum class Claim {
        // This process holds the library's lock: it is the running instance.
        running,
        // Another process holds it and was handed the arguments.
        forwarded,
        // Another process holds it but could not be reached (problem() says
        // so), or the lock could not be had at all.
        refused,
    };

    // The lock is "quillory.lock" in `dataFolder`; the socket is in
    // `runtimeFolder`, or missing (with the reason) when that folder failed
    // its check: the instance then runs without one.
    SingleInstance(PrivateFolder dataFolder, Result<PrivateFolder, QString> runtimeFolder,
                   Limits limits, QObject* parent = nullptr);
    SingleInstance(PrivateFolder dataFolder, Result<PrivateFolder, QString> runtimeFolder,
                   QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim claimOrForward(const QStringList& arguments);

    // Why the last claim was refused, or why the running instance has no
    // socket; empty otherwise.
    const QString& problem() const { return problem_; }
    // Where the socket is (or would be); empty without a runtime folder.
    QString socketPath() const;
    // Connections open now.
    int connectionCount() const { return connections_; }

signals:
    void argumentsReceived(const QStringList& arguments);

private:
    // True when this process now holds the lock; false when another does,
    // or (with no descriptor left) when the lock can't be had at all.
    bool takeLock();
    void refuseLock(const QString& why);
    bool forward(const QStringList& arguments, int waitMs);
    void listen();
    void acceptConnections();

    Limits limits_;
    PrivateFolder dataFolder_;
    std::optional<PrivateFolder> runtimeFolder_;
    QString socketName_;
    int lockFd_ = -1;
    QString problem_;
    int connections_ = 0;
    // Declared last: closing the server removes its socket through the
    // runtime folder's descriptor.
    std::unique_ptr<QLocalServer> server_;
};
