#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kMaxMessageBytes = 64 * 1024;
constexpr int kRetryMs = 50;
const QString kLockName = QStringLiteral("quillory.lock");

// The runtime folder is user-only already; checking the peer's uid as well
// keeps another account out even if the folder's mode was loosened.
bool peerIsSameUser(QLocalSocket* socket)
{
    struct ucred cred {};
    socklen_t len = sizeof(cred);
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

SingleInstance::SingleInstance(PrivateFolder dataFolder,
                               Result<PrivateFolder, QString> runtimeFolder, Limits limits,
                               QObject* parent)
    : QObject(parent), limits_(limits), dataFolder_(std::move(dataFolder))
{
    if (runtimeFolder)
        runtimeFolder_ = std::move(*runtimeFolder);
    else
        problem_ = runtimeFolder.error();
    // Libraries in different data folders may share the runtime folder; each
    // has a socket of its own.
    socketName_ =
        QStringLiteral("quillory-%1.sock")
            .arg(QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(dataFolder_.path()),
                                                              QCryptographicHash::Sha256)
                                         .toHex()
                                         .left(16)));
}

SingleInstance::SingleInstance(PrivateFolder dataFolder,
                               Result<PrivateFolder, QString> runtimeFolder, QObject* parent)
    : SingleInstance(std::move(dataFolder), std::move(runtimeFolder), Limits{}, parent)
{
}

SingleInstance::~SingleInstance()
{
    server_.reset();
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

QString SingleInstance::socketPath() const
{
    return runtimeFolder_ ? runtimeFolder_->filePath(socketName_) : QString();
}

bool SingleInstance::takeLock()
{
    if (lockFd_ < 0) {
        // Close-on-exec: a terminal or app started from this instance must
        // not keep the library locked after the instance ends.
        lockFd_ = ::openat(dataFolder_.descriptor(), QFile::encodeName(kLockName).constData(),
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        struct stat info {};
        if (lockFd_ < 0 || ::fstat(lockFd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            refuseLock(lockFd_ < 0 ? systemError() : QStringLiteral("it is not a regular file"));
            return false;
        }
    }
    while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return false;
        if (errno != EINTR) {
            refuseLock(systemError());
            return false;
        }
    }
    return true;
}

void SingleInstance::refuseLock(const QString& why)
{
    problem_ = QStringLiteral("Quillory can't lock its library: \"%1\" can't be used (%2).")
                   .arg(QDir::toNativeSeparators(dataFolder_.filePath(kLockName)), why);
    if (lockFd_ >= 0)
        ::close(lockFd_);
    lockFd_ = -1;
}

SingleInstance::Claim SingleInstance::claimOrForward(const QStringList& arguments)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (takeLock()) {
            listen();
            return Claim::running;
        }
        if (lockFd_ < 0)
            return Claim::refused;
        // The lock is held, so an instance runs: its socket may not be up
        // yet, or its queue may be full while it is busy. Try again for a
        // while; never take its place.
        const int left = limits_.reachWaitMs - int(waited.elapsed());
        if (runtimeFolder_ && forward(arguments, std::max(left, 0)))
            return Claim::forwarded;
        if (waited.elapsed() >= limits_.reachWaitMs) {
            problem_ = QStringLiteral("Quillory is already running for the library in \"%1\", "
                                      "but it didn't answer. ")
                           .arg(QDir::toNativeSeparators(dataFolder_.path())) +
                       (runtimeFolder_ ? QStringLiteral("Try again when it responds.") : problem_);
            return Claim::refused;
        }
        QThread::msleep(kRetryMs);
    }
}

bool SingleInstance::forward(const QStringList& arguments, int waitMs)
{
    QLocalSocket probe;
    probe.connectToServer(runtimeFolder_->pinnedPath(socketName_));
    if (!probe.waitForConnected(waitMs))
        return false;
    const QByteArray message =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n';
    probe.write(message);
    if (!probe.waitForBytesWritten(waitMs))
        return false;
    probe.disconnectFromServer();
    return true;
}

void SingleInstance::listen()
{
    if (!runtimeFolder_)
        return; // the instance runs without forwarding; problem() says why
    // The lock is ours, so a socket file of this library is left by an
    // instance that ended.
    ::unlinkat(runtimeFolder_->descriptor(), QFile::encodeName(socketName_).constData(), 0);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(limits_.maxConnections);
    if (!server_->listen(runtimeFolder_->pinnedPath(socketName_))) {
        problem_ = QStringLiteral("Quillory can't listen on \"%1\": %2")
                       .arg(QDir::toNativeSeparators(socketPath()), server_->errorString());
        server_.reset();
        return;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

void SingleInstance::acceptConnections()
{
    // Connections past the cap wait in the server's queue and, beyond it, in
    // the system's: each gets its turn when a held one ends.
    while (connections_ < limits_.maxConnections) {
        QLocalSocket* socket = server_->nextPendingConnection();
        if (!socket)
            return;
        if (!peerIsSameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++connections_;
        connect(socket, &QObject::destroyed, this, [this] {
            --connections_;
            if (server_)
                acceptConnections();
        });
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(limits_.readDeadlineMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxMessageBytes) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QJsonDocument doc = QJsonDocument::fromJson(socket->readLine());
            socket->disconnectFromServer();
            if (!doc.isArray())
                return;
            QStringList arguments;
            for (const QJsonValue& v : doc.array()) {
                if (v.isString())
                    arguments << v.toString();
            }
            emit argumentsReceived(arguments);
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}
