// Readable failure messages for the Qt values the library tests compare.
#pragma once

#include "library/LibraryWriter.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const CompactText& s, std::ostream* os)
{
    PrintTo(s.toString(), os);
}

inline void PrintTo(const QDateTime& d, std::ostream* os)
{
    *os << d.toString(Qt::ISODateWithMs).toStdString();
}

inline void PrintTo(const QUuid& id, std::ostream* os)
{
    *os << id.toString(QUuid::WithoutBraces).toStdString();
}

// A save's outcome as the tests compare it: empty once the value is on disk,
// else the message.
inline QString saveErrorText(const SaveResult& saved)
{
    return saved ? QString() : saved.error().message;
}
