/*
 * Copies a library's folder tree and loose lists into a lighter outline by recursion, each list
 * reduced to its id, title and snippet count, so that two outlines differ as soon as an id, a
 * name, a count or the order does.
 */
#include "library/LibraryStructure.h"

#include "library/AppData.h"

#include <algorithm>

namespace {

QList<LibraryStructure::ListNode> listNodes(const QList<Prompt>& lists)
{
    QList<LibraryStructure::ListNode> nodes;
    nodes.reserve(lists.size());
    for (const Prompt& list : lists)
        nodes.append({list.id, list.title, list.snippets.size()});
    return nodes;
}

} // namespace

bool LibraryStructure::FolderNode::operator==(const FolderNode& other) const
{
    // The four-iterator std::equal also compares the lengths, so one subfolder more on either side
    // is a difference; each pair of subfolders comes back into this operator.
    return id == other.id && name == other.name && lists == other.lists &&
           std::equal(subfolders.begin(), subfolders.end(), other.subfolders.begin(),
                      other.subfolders.end());
}

LibraryStructure::FolderNode LibraryStructure::FolderNode::build(const Folder& folder)
{
    FolderNode node{folder.id, folder.name, listNodes(folder.prompts), {}};
    node.subfolders.reserve(folder.subfolders.size());
    for (const Folder& subfolder : folder.subfolders)
        node.subfolders.append(build(subfolder));
    return node;
}

LibraryStructure LibraryStructure::build(const AppData& library)
{
    LibraryStructure structure;
    structure.folders.reserve(library.folders.size());
    for (const Folder& folder : library.folders)
        structure.folders.append(FolderNode::build(folder));
    structure.looseLists = listNodes(library.loosePrompts);
    return structure;
}
