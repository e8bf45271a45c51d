// The benchmarks that start the whole program run each figure in a program
// of its own: this benchmark started again with other arguments.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <optional>

namespace bench {

// What this benchmark prints when started again with `arguments`; nothing
// when it is not back within `timeoutMs` (it is then ended: a program that
// hangs is reported as such, not waited for).
inline std::optional<QByteArray> childOutput(const QStringList& arguments, int timeoutMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    return child.readAllStandardOutput().trimmed();
}

} // namespace bench
