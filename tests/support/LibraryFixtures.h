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

// About a million units of Thai words without spaces, in lines of 40 units:
// a script whose characters are found with a dictionary, in a text that
// costs seconds to read whole for them.
inline QString longThaiLines()
{
    const QString line =
        QStringLiteral("\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e20\u0e32\u0e29\u0e32"
                       "\u0e44\u0e17\u0e22\u0e1b\u0e23\u0e30\u0e40\u0e17\u0e28\u0e02"
                       "\u0e49\u0e2d\u0e04\u0e27\u0e32\u0e21\u0e22\u0e32\u0e27\u0e21"
                       "\u0e32\u0e01\u0e17\u0e38\u0e01\u0e04\u0e19\u0e42\u0e1b\u0e23\n");
    return line.repeated(1'048'576 / line.size());
}

} // namespace fixtures
