// A file's whole text as a test reads what a shell or a program wrote: empty
// while the file is absent or can't be read, so a wait can poll for it.
#pragma once

#include <QFile>
#include <QString>

inline QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
