// Readable failure messages for the Qt values the library tests compare.
#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QDateTime& d, std::ostream* os)
{
    *os << d.toString(Qt::ISODateWithMs).toStdString();
}

inline void PrintTo(const QUuid& id, std::ostream* os)
{
    *os << id.toString(QUuid::WithoutBraces).toStdString();
}
