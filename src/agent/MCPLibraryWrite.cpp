// Agent writes on a library value: create, update and move, with their
// destination rules and checks, in the order that decides which error wins.
#include "agent/MCPLibraryWrite.h"

#include "agent/MCPToolArguments.h"
#include "library/LibraryTree.h"
#include "library/PortDetection.h"
#include "template/StaticBlock.h"
#include "text/LineJoin.h"
#include "text/TextUtil.h"

namespace MCPLibraryWrite {

WriteError WriteError::portTaken(int port, int suggestion)
{
    return {Kind::portTaken, {}, port, suggestion};
}

QString WriteError::description() const
{
    switch (kind) {
    case Kind::snippetNotFound:
        return QStringLiteral("No snippet found with id %1.").arg(MCPToolHandlers::uuidString(id));
    case Kind::listNotFound:
        return QStringLiteral("No list found with id %1.").arg(MCPToolHandlers::uuidString(id));
    case Kind::portTaken:
        return QStringLiteral("Port %1 already belongs to another app in this library. Use a free "
                              "one, such as %2, and put it in the start command too.")
            .arg(port)
            .arg(suggestion);
    case Kind::emptyContent:
        return QStringLiteral("Snippet content is empty after normalization; nothing to save.");
    case Kind::noDestination:
        return QStringLiteral("A destination list is required: pass list_id or list_name.");
    case Kind::nothingToUpdate:
        return QStringLiteral(
            "Nothing to update: pass content, description, launch_target, and/or app_run.");
    case Kind::incompleteApp:
        return QStringLiteral(
            "`app_run` needs a `folder` (absolute path or ~/…) and a port: written in the start "
            "command (--port 5173), or `{{port}}` in the command with `app_run.port` as the "
            "preferred port, or just `app_run.port`. A `stop_command` instead of a port also "
            "works. App snippets also need launch_target terminal.");
    }
    return {};
}

namespace {

// Both sides are brought to one Unicode form first, so a title typed as "e" plus a combining
// accent equals the one with the single "é"; case is ignored on top of that, so "ai inbox" finds
// "AI Inbox".
bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a.normalized(QString::NormalizationForm_C),
                            b.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive) == 0;
}

Prompt newList(const QString& title, const QDateTime& now)
{
    return Prompt{QUuid::createUuid(), title, {}, now};
}

// The reference points into library.folders, so it holds only until that list next changes; the
// caller appends to the folder's prompts at once. Folders nested inside others are not searched,
// and the first match wins when several share the name.
Folder& topLevelFolder(AppData& library, const QString& name, const QDateTime& now)
{
    for (Folder& folder : library.folders) {
        if (sameName(folder.name, name))
            return folder;
    }
    Folder folder;
    folder.id = QUuid::createUuid();
    folder.name = name;
    folder.createdAt = now;
    library.folders.append(folder);
    // append stored a copy, so the reference must come from the list and not from the local
    // folder, which dies here.
    return library.folders.last();
}

// The range is tested on the 64-bit value, before the callers narrow it to int; 65536 or a missing
// port fails.
bool isValidPort(const std::optional<qint64>& port)
{
    return port && *port >= 1 && *port <= 65535;
}

bool hasText(const std::optional<QString>& text)
{
    return text && !text::isBlank(*text);
}

// Splits off a ":::description" block: its collapsed text, when not empty,
// replaces `description`, and the content becomes the text without it.
// Whether it did replace the description.
bool applyInlineDescription(QString& content, QString& description)
{
    const auto extraction = StaticBlock::extractDescription(content);
    if (!extraction.found)
        return false;
    // An empty block and one with only blank lines end up the same: no replacement text, so the
    // given description stays.
    const QString inline_ = collapsedDescription(extraction.description.value_or(QString()));
    if (!inline_.isEmpty())
        description = inline_;
    // The block leaves the content even when its text was empty and false is returned, so false
    // does not mean that the content is unchanged.
    content = extraction.body;
    return !inline_.isEmpty();
}

WriteResult resultFor(const Snippet& snippet, const std::pair<QUuid, QString>& list,
                      LibraryChange change, unsigned fields)
{
    return {snippet, list.first, list.second, std::move(change), fields};
}

// create and move compare this count from before and after resolveDestination to learn whether it
// made a list, since its result gives only an id and a title.
qsizetype listCount(const AppData& library)
{
    qsizetype count = 0;
    LibraryTree::forEachList(library, [&](const Prompt&) { ++count; });
    return count;
}

// A destination list that had to be made, perhaps in a new folder.
LibraryChange withNewList(LibraryChange change, bool made, const QUuid& listID)
{
    if (!made)
        return change;
    // The new list has to be reported along with the snippet's own change, or the commit would not
    // hear of the list that holds it.
    return LibraryChange::merged(LibraryChange::folderTreeChanged({}, {listID}), change);
}

} // namespace

QString collapsedDescription(const QString& text)
{
    return LineJoin::joinedLines(text);
}

Result<std::pair<QUuid, QString>, WriteError>
resolveDestination(const std::optional<QUuid>& listID, const std::optional<QString>& listName,
                   const std::optional<QString>& folderName, bool allowDefault, AppData& library,
                   const QDateTime& now)
{
    // An id that matches beats any name. One that matches nothing is an error only when there is
    // no other way to choose: with a name given, the name decides, and with allowDefault the inbox
    // does.
    if (listID) {
        if (const Prompt* list = LibraryTree::findList(library, *listID))
            return std::pair(list->id, list->title);
        if (!hasText(listName) && !allowDefault)
            return failure(WriteError::listNotFound(*listID));
    }
    if (hasText(listName)) {
        const QString name = text::trimmed(*listName);
        // The name is looked up across the library whatever folder was asked for; folderName
        // counts only when the list has to be made. Asking for "Work" in folder "B" thus lands in
        // a "Work" that already sits in folder "A".
        if (const Prompt* list = LibraryTree::findListWhere(
                library, [&](const Prompt& p) { return sameName(p.title, name); }))
            return std::pair(list->id, list->title);
        const Prompt created = newList(name, now);
        if (hasText(folderName))
            topLevelFolder(library, text::trimmed(*folderName), now).prompts.append(created);
        else
            library.loosePrompts.append(created);
        return std::pair(created.id, created.title);
    }
    if (!allowDefault)
        return failure(WriteError::noDestination());
    // The inbox is known by its title alone, so after a rename the next default create makes a new
    // one among the loose lists.
    if (const Prompt* inbox = LibraryTree::findListWhere(
            library, [](const Prompt& p) { return sameName(p.title, defaultListTitle); }))
        return std::pair(inbox->id, inbox->title);
    const Prompt created = newList(defaultListTitle, now);
    library.loosePrompts.append(created);
    return std::pair(created.id, created.title);
}

int suggestedPort(int port, const QSet<int>& taken)
{
    // For port 5173 with 5173 and 5174 taken this gives 5175. For 65535 the loop starts at 65536
    // and never runs, so the search goes on below; the max keeps a negative port from yielding a
    // candidate under 1.
    for (int candidate = std::max(port + 1, 1); candidate <= 65535; ++candidate) {
        if (!taken.contains(candidate))
            return candidate;
    }
    for (int candidate = 3000; candidate <= 65535; ++candidate) {
        if (!taken.contains(candidate))
            return candidate;
    }
    // Every port is taken; there is nothing better to name.
    return 3000;
}

Result<void, WriteError> checkAppPort(const Snippet& snippet, const QList<Folder>& folders,
                                      const QList<Prompt>& loosePrompts)
{
    // Without app settings nothing is checked, even if the content names a port that an app uses.
    if (!snippet.appRun)
        return {};
    if (snippet.launchTarget != LaunchTarget::terminal || !snippet.isRunnableApp())
        return failure(WriteError::incompleteApp());
    std::optional<int> port;
    const std::optional<qint64>& stored = snippet.appRun->port;
    // With the placeholder, the command has no port of its own to read, so the stored one counts.
    // Otherwise a port written in the command wins over the stored one: "--port 5173" with 3000
    // stored is checked as 5173. A stored port out of range is treated as absent.
    if (snippet.usesPortPlaceholder()) {
        if (isValidPort(stored))
            port = int(*stored);
    } else {
        port = PortDetection::detectedPort(snippet.content.toString());
        if (!port && isValidPort(stored))
            port = int(*stored);
    }
    // An app that names no port claims none, so it cannot collide with another.
    if (!port)
        return {};
    QSet<int> taken;
    AppData::collectAppPorts(loosePrompts, snippet.id, taken);
    AppData::collectAppPortsInFolders(folders, snippet.id, taken);
    // The suggestion is drawn from the same set, so it is not the port of an app counted here
    // unless every candidate is used up.
    if (taken.contains(*port))
        return failure(WriteError::portTaken(*port, suggestedPort(*port, taken)));
    return {};
}

Written create(const CreateRequest& request, AppData& library, const QDateTime& now)
{
    Snippet snippet;
    snippet.id = QUuid::createUuid();
    QString content = request.content;
    snippet.description = collapsedDescription(request.description.value_or(QString()));
    // Runs after the requested description is set, so a description block inside the content
    // overrides the one passed beside it.
    applyInlineDescription(content, snippet.description);
    snippet.content = std::move(content);
    // Tested after the block is cut off: content made of nothing but a description block is
    // refused as empty.
    if (text::isBlank(snippet.content))
        return failure(WriteError::emptyContent());
    // Needs the final content in place, because the variables are derived from it.
    snippet.syncCustomVariables();
    snippet.launchTarget = request.launchTarget;
    snippet.appRun = request.appRun;
    snippet.needsReview = true;
    // Before the destination is resolved, so that a refused app creates no list.
    if (const auto app = checkAppPort(snippet, library.folders, library.loosePrompts); !app)
        return failure(app.error());
    const qsizetype listsBefore = listCount(library);
    // With allowDefault set, a create with no usable id or name goes to the inbox instead of
    // failing.
    const auto destination =
        resolveDestination(request.listID, request.listName, request.folder, true, library, now);
    if (!destination)
        return failure(destination.error());
    LibraryChange inserted =
        LibraryTree::insertSnippet(library, snippet, destination->first, std::nullopt);
    if (!inserted)
        return failure(WriteError::listNotFound(destination->first));
    return resultFor(
        snippet, *destination,
        withNewList(std::move(inserted), listCount(library) != listsBefore, destination->first),
        SnippetField::all);
}

Written update(const UpdateRequest& request, AppData& library, const QDateTime&)
{
    // Only the outer level of the two optional fields is tested, so a request that merely removes
    // the launch target or the app settings counts as an update.
    if (!request.content && !request.description && !request.launchTarget && !request.appRun)
        return failure(WriteError::nothingToUpdate());
    const auto found = library.findSnippet(request.id);
    if (!found)
        return failure(WriteError::snippetNotFound(request.id));
    // All edits go to this copy, and the library is touched only by replaceSnippet at the end, so
    // a refusal on the way leaves it as it was.
    Snippet snippet = found->snippet;
    unsigned fields = request.description ? SnippetField::description : 0u;
    if (request.content) {
        QString content = *request.content;
        // Starts from the new description or, when none was passed, the current one, so that
        // content without a description block keeps what was there.
        QString description =
            collapsedDescription(request.description.value_or(snippet.description));
        // The description bit is added here for a description that came from the content, which
        // the request's own field would not show.
        if (applyInlineDescription(content, description))
            fields |= SnippetField::description;
        if (text::isBlank(content))
            return failure(WriteError::emptyContent());
        snippet.content = content;
        snippet.description = description;
        snippet.syncCustomVariables();
        fields |= SnippetField::content;
    } else if (request.description) {
        snippet.description = collapsedDescription(*request.description);
    }
    if (request.launchTarget) {
        // Unwraps one level only: an empty inner value is stored as it is and clears the field.
        // appRun below works the same way.
        snippet.launchTarget = *request.launchTarget;
        fields |= SnippetField::launchTarget;
    }
    if (request.appRun) {
        snippet.appRun = *request.appRun;
        fields |= SnippetField::appRun;
    }
    // A change of description alone does not ask for a new review; what the snippet runs, and how,
    // does.
    if (request.content || request.launchTarget || request.appRun) {
        snippet.needsReview = true;
        fields |= SnippetField::needsReview;
    }
    // Comes after all fields are in, because the port follows from content, target and settings
    // together: new content with "--port 8080" can collide although appRun was not passed.
    if (const auto app = checkAppPort(snippet, library.folders, library.loosePrompts); !app)
        return failure(app.error());
    if (!library.replaceSnippet(snippet, found->listID))
        return failure(WriteError::snippetNotFound(request.id));
    return WriteResult{snippet, found->listID, found->listTitle,
                       LibraryChange::snippetEdited(snippet.id, found->listID), fields};
}

Written move(const MoveRequest& request, AppData& library, const QDateTime& now)
{
    // A move never falls back to the inbox. This test comes before the snippet lookup, so a
    // request with neither a destination nor a known snippet reports the destination.
    if (!request.listID && !hasText(request.listName))
        return failure(WriteError::noDestination());
    // Looked up before the destination is resolved, so that an unknown snippet creates no list.
    const auto found = library.findSnippet(request.id);
    if (!found)
        return failure(WriteError::snippetNotFound(request.id));
    const qsizetype listsBefore = listCount(library);
    const auto destination =
        resolveDestination(request.listID, request.listName, request.folder, false, library, now);
    if (!destination)
        return failure(destination.error());
    const bool madeList = listCount(library) != listsBefore;
    // Already in the target list: this succeeds without moving anything, and the list field is
    // still reported as set.
    if (destination->first == found->listID)
        return resultFor(found->snippet, *destination,
                         withNewList(LibraryChange::none(), madeList, destination->first),
                         SnippetField::list);
    LibraryTree::SnippetMoved moved = LibraryTree::moveSnippet(library, request.id, found->listID,
                                                               destination->first, std::nullopt);
    // Each way the move can fail becomes the error naming the id that was not found: the snippet's
    // or the destination's.
    switch (moved.outcome) {
    case LibraryTree::SnippetMove::notInSource:
        return failure(WriteError::snippetNotFound(request.id));
    case LibraryTree::SnippetMove::targetMissing:
        return failure(WriteError::listNotFound(destination->first));
    case LibraryTree::SnippetMove::moved:
        break;
    }
    return resultFor(found->snippet, *destination,
                     withNewList(std::move(moved.change), madeList, destination->first),
                     SnippetField::list);
}

} // namespace MCPLibraryWrite
