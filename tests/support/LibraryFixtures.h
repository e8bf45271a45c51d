// Small builders for library values in tests: fresh identifiers, everything
// else as written.
#pragma once

#include "library/AppData.h"

#include <QUuid>

namespace fixtures {

inline Snippet snippet(const QString& content, const QString& description = {})
{
    Snippet s;
    s.id = QUuid::createUuid();
    s.content = content;
    s.description = description;
    return s;
}

inline Snippet snippetWithID(const QUuid& id, const QString& content)
{
    Snippet s = snippet(content);
    s.id = id;
    return s;
}

inline Prompt list(const QString& title, QList<Snippet> snippets = {})
{
    Prompt p;
    p.id = QUuid::createUuid();
    p.title = title;
    p.snippets = std::move(snippets);
    return p;
}

inline Folder folder(const QString& name, QList<Prompt> lists = {}, QList<Folder> subfolders = {})
{
    Folder f;
    f.id = QUuid::createUuid();
    f.name = name;
    f.prompts = std::move(lists);
    f.subfolders = std::move(subfolders);
    return f;
}

// Identifiers whose words cancel out under xor, as a file can hold them: Qt's
// hash for QUuid gives all of them one value, whatever its seed.
inline QUuid idCollidingInQtHash(quint32 k)
{
    return QUuid(k, 0, 0, uchar(k >> 24), uchar(k >> 16), uchar(k >> 8), uchar(k), 0, 0, 0, 0);
}

} // namespace fixtures
