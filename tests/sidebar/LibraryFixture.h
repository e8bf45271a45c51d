// The named libraries of the sidebar tests, with rows and Bin entries named
// the same way.
#pragma once

#include "sidebar/SidebarSelection.h"
#include "sidebar/TrashSelection.h"
#include "support/NamedLibraryFixtures.h"

#include <QStringList>

#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace fixture {

inline SidebarSelection F(const QString& name)
{
    return SidebarSelection::folder(idOf(name));
}

inline SidebarSelection L(const QString& name)
{
    return SidebarSelection::prompt(idOf(name));
}

// Bin entries by name.
inline TrashSelection tf(const QString& name)
{
    return TrashSelection::folder(idOf(name));
}
inline TrashSelection tp(const QString& name)
{
    return TrashSelection::prompt(idOf(name));
}
inline TrashSelection ts(const QString& name)
{
    return TrashSelection::snippet(idOf(name));
}

} // namespace fixture
