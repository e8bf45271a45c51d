// Small libraries for the sidebar tests: every folder, list and snippet gets
// an id derived from its name, so tests can name items by their names.
#pragma once

#include "library/AppData.h"
#include "sidebar/SidebarSelection.h"
#include "sidebar/TrashSelection.h"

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

inline QUuid idOf(const QString& name)
{
    static const QUuid ns =
        QUuid::fromString(QStringLiteral("6f1c1e8a-9d4b-4a57-9b58-3f1d0c2b7a10"));
    return QUuid::createUuidV5(ns, name);
}

inline const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

inline Snippet snippet(const QString& name, const QString& content = QStringLiteral("text"))
{
    Snippet s;
    s.id = idOf(name);
    s.content = content;
    return s;
}

inline Prompt list(const QString& title, QList<Snippet> snippets = {}, QDateTime created = t0)
{
    Prompt p;
    p.id = idOf(title);
    p.title = title;
    p.snippets = std::move(snippets);
    p.createdAt = std::move(created);
    return p;
}

inline Folder folder(const QString& name, QList<Prompt> prompts = {}, QList<Folder> subfolders = {},
                     QDateTime created = t0)
{
    Folder f;
    f.id = idOf(name);
    f.name = name;
    f.prompts = std::move(prompts);
    f.subfolders = std::move(subfolders);
    f.createdAt = std::move(created);
    return f;
}

inline TrashedSnippet trashed(const QString& name, const QString& origin, qint64 index,
                              QDateTime deletedAt = t0)
{
    TrashedSnippet t;
    t.snippet = snippet(name);
    t.originPromptID = idOf(origin);
    t.originPromptTitle = origin;
    t.originIndex = index;
    t.deletedAt = std::move(deletedAt);
    return t;
}

inline SidebarSelection F(const QString& name)
{
    return SidebarSelection::folder(idOf(name));
}

inline SidebarSelection L(const QString& name)
{
    return SidebarSelection::prompt(idOf(name));
}

// Names of the folders and lists in stored order, folders as "Name/" with
// their contents in brackets: "Inbox, Work/[Plans, Old/[]]".
inline QString outline(const QList<Folder>& folders, const QList<Prompt>& prompts)
{
    QStringList parts;
    for (const Prompt& p : prompts)
        parts.append(p.title);
    for (const Folder& f : folders)
        parts.append(f.name + QStringLiteral("/[") + outline(f.subfolders, f.prompts) + u']');
    return parts.join(QStringLiteral(", "));
}

inline std::string outline(const AppData& data)
{
    return outline(data.folders, data.loosePrompts).toStdString();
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
