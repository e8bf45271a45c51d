// The outline of the library without snippet contents: folders and lists with
// the number of snippets in each list, in the library's order. The Bin is left out.
#pragma once

#include <QList>
#include <QString>
#include <QUuid>

struct AppData;
struct Folder;

struct LibraryStructure {
    struct ListNode {
        QUuid id;
        QString title;
        qsizetype snippetCount = 0;

        bool operator==(const ListNode&) const = default;
    };

    struct FolderNode {
        QUuid id;
        QString name;
        QList<ListNode> lists;
        QList<FolderNode> subfolders;

        // Written out: a defaulted comparison can't see through the list of its own type.
        bool operator==(const FolderNode& other) const;

        static FolderNode build(const Folder& folder);
    };

    QList<FolderNode> folders;
    QList<ListNode> looseLists;

    bool operator==(const LibraryStructure&) const = default;

    static LibraryStructure build(const AppData& library);
};
