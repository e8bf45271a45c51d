#include "app/LibraryEdits.h"

#include "template/StaticBlock.h"
#include "text/LineJoin.h"

namespace LibraryEdits {

namespace {

// Visits the lists in library order until `visit` returns true.
template <class Library, class Visit> bool forEachList(Library& library, Visit visit)
{
    for (auto& list : library.loosePrompts) {
        if (visit(list))
            return true;
    }
    auto walk = [&](auto& self, auto& folders) -> bool {
        for (auto& folder : folders) {
            for (auto& list : folder.prompts) {
                if (visit(list))
                    return true;
            }
            if (self(self, folder.subfolders))
                return true;
        }
        return false;
    };
    return walk(walk, library.folders);
}

template <class Library> auto* findListIn(Library& library, const QUuid& listID)
{
    decltype(&library.loosePrompts[0]) found = nullptr;
    forEachList(library, [&](auto& list) {
        if (list.id != listID)
            return false;
        found = &list;
        return true;
    });
    return found;
}

} // namespace

const Prompt* findList(const AppData& library, const QUuid& listID)
{
    return findListIn(library, listID);
}

Prompt* findList(AppData& library, const QUuid& listID)
{
    return findListIn(library, listID);
}

std::optional<Snippet> findSnippetByID(const AppData& library, const QUuid& snippetID)
{
    if (auto found = library.findSnippet(snippetID))
        return found->snippet;
    return std::nullopt;
}

std::optional<Snippet> takeSnippet(AppData& library, const QUuid& snippetID, const QUuid& listID)
{
    std::optional<Snippet> taken;
    forEachList(library, [&](Prompt& list) {
        if (list.id != listID)
            return false;
        for (qsizetype i = 0; i < list.snippets.size(); ++i) {
            if (list.snippets[i].id == snippetID) {
                taken = list.snippets.takeAt(i);
                return true;
            }
        }
        return false;
    });
    return taken;
}

bool insertSnippet(AppData& library, const Snippet& snippet, const QUuid& listID,
                   const std::optional<QUuid>& before)
{
    Prompt* list = findList(library, listID);
    if (!list)
        return false;
    if (before) {
        for (qsizetype i = 0; i < list->snippets.size(); ++i) {
            if (list->snippets[i].id == *before) {
                list->snippets.insert(i, snippet);
                return true;
            }
        }
    }
    list->snippets.append(snippet);
    return true;
}

std::optional<TrashedSnippet> moveSnippetToBin(AppData& library, const QUuid& snippetID,
                                               const QUuid& listID, const QDateTime& now)
{
    const Prompt* list = findList(library, listID);
    if (!list)
        return std::nullopt;
    qsizetype index = -1;
    for (qsizetype i = 0; i < list->snippets.size(); ++i) {
        if (list->snippets[i].id == snippetID) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return std::nullopt;
    const QString title = list->title;
    std::optional<Snippet> taken = takeSnippet(library, snippetID, listID);
    if (!taken)
        return std::nullopt;
    TrashedSnippet entry{*taken, listID, title, index, now};
    library.trashedSnippets.append(entry);
    return entry;
}

ContentAndDescription takeOutDescription(const QString& content, const QString& description)
{
    const StaticBlock::DescriptionExtraction extraction = StaticBlock::extractDescription(content);
    if (!extraction.found)
        return {content, description};
    const QString joined = normalizedDescription(extraction.description.value_or(QString()));
    return {extraction.body, joined.isEmpty() ? description : joined};
}

QString normalizedDescription(const QString& description)
{
    return LineJoin::joinedLines(description);
}

Snippet* detail::findSnippetPtr(AppData& library, const QUuid& snippetID)
{
    Snippet* found = nullptr;
    forEachList(library, [&](Prompt& list) {
        for (Snippet& s : list.snippets) {
            if (s.id == snippetID) {
                found = &s;
                return true;
            }
        }
        return false;
    });
    return found;
}

} // namespace LibraryEdits
