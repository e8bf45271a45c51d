// One Quillory per user session. The first start listens on a user-only local
// socket in the runtime folder; a later start hands its arguments (a file to
// open) to the running instance and exits.
#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketName = QStringLiteral("quillory.sock"),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running instance. False when another
    // instance answered: `arguments` were handed to it.
    bool claimOrForward(const QStringList& arguments);

    QString socketPath() const;

signals:
    void argumentsReceived(const QStringList& arguments);

private:
    void acceptConnections();

    QString socketName_;
    QLocalServer* server_ = nullptr;
};
