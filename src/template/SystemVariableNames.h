// The names of the variables that fill themselves in at copy time. Every
// place that tells system tokens from custom ones asks this one set.
#pragma once

#include <QSet>
#include <QString>

// The six names, lower-case; a token's name matches when its lower-cased
// form is in the set.
inline const QSet<QString>& systemVariableNames()
{
    static const QSet<QString> names{QStringLiteral("clipboard"), QStringLiteral("time"),
                                     QStringLiteral("date"),      QStringLiteral("datetime"),
                                     QStringLiteral("id"),        QStringLiteral("number")};
    return names;
}
