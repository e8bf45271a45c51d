// Small libraries whose folders, lists and snippets get ids derived from
// their names, so that tests can name items by their names, and an outline
// of a tree in stored order to compare whole trees in one line.
#pragma once

#include "library/AppData.h"

#include <QStringList>

#include <string>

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

// Work/[Plans, Notes, Old/[Archive, Deep/[Bottom]]], Home/[Chores]; loose: Inbox
inline AppData nestedLibrary()
{
    AppData data;
    data.folders = {folder("Work", {list("Plans"), list("Notes")},
                           {folder("Old", {list("Archive")}, {folder("Deep", {list("Bottom")})})}),
                    folder("Home", {list("Chores")})};
    data.loosePrompts = {list("Inbox")};
    return data;
}

} // namespace fixture
