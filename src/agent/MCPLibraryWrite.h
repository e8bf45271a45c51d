// The three library writes agents make (create, update, move a snippet):
// where a snippet goes, how its text is normalised, the app-port check and
// the errors. Each changes the library value it is handed and nothing else.
#pragma once

#include "library/AppData.h"
#include "library/LibraryChange.h"
#include "result/Result.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace MCPLibraryWrite {

// The review list that created snippets land in by default.
inline const QString defaultListTitle = QStringLiteral("AI Inbox");

struct CreateRequest {
    QString content;
    std::optional<QString> description;
    std::optional<QUuid> listID;
    std::optional<QString> listName;
    std::optional<QString> folder;
    std::optional<LaunchTarget> launchTarget;
    std::optional<AppRun> appRun;
};

// Outer level absent: leave the field alone; present and empty: remove it.
template <class T> using FieldChange = std::optional<std::optional<T>>;

struct UpdateRequest {
    QUuid id;
    std::optional<QString> content;
    std::optional<QString> description;
    FieldChange<LaunchTarget> launchTarget;
    FieldChange<AppRun> appRun;
};

struct MoveRequest {
    QUuid id;
    std::optional<QUuid> listID;
    std::optional<QString> listName;
    std::optional<QString> folder;
};

// What of its snippet a write set, whether or not the value it set differs
// from the one there before: a field it set is its own to take back.
namespace SnippetField {
enum : unsigned {
    content = 1u << 0, // with the variables derived from it
    description = 1u << 1,
    launchTarget = 1u << 2,
    appRun = 1u << 3,
    needsReview = 1u << 4,
    list = 1u << 5, // the list that holds it
    all = (1u << 6) - 1,
};
}

struct WriteResult {
    Snippet snippet; // as stored after the write
    QUuid listID;    // the list that holds it
    QString listTitle;
    // What the write changed in the library, for its commit.
    LibraryChange change = LibraryChange::none();
    // The SnippetField values the write set.
    unsigned fields = SnippetField::all;
};

// Why a write was refused; nothing of the library has changed then.
class WriteError {
public:
    enum class Kind {
        snippetNotFound,
        listNotFound,
        portTaken,
        emptyContent,
        noDestination,
        nothingToUpdate,
        incompleteApp
    };

    static WriteError snippetNotFound(const QUuid& id) { return {Kind::snippetNotFound, id}; }
    static WriteError listNotFound(const QUuid& id) { return {Kind::listNotFound, id}; }
    static WriteError portTaken(int port, int suggestion);
    static WriteError emptyContent() { return {Kind::emptyContent}; }
    static WriteError noDestination() { return {Kind::noDestination}; }
    static WriteError nothingToUpdate() { return {Kind::nothingToUpdate}; }
    static WriteError incompleteApp() { return {Kind::incompleteApp}; }

    Kind kind;
    QUuid id;
    int port = 0;
    int suggestion = 0;

    QString description() const;
    bool operator==(const WriteError&) const = default;

private:
    WriteError(Kind kind, QUuid id = {}, int port = 0, int suggestion = 0)
        : kind(kind), id(id), port(port), suggestion(suggestion)
    {
    }
};

// The write's result, or why it was refused.
using Written = Result<WriteResult, WriteError>;

// `now` dates a list or folder the write makes.
Written create(const CreateRequest& request, AppData& library, const QDateTime& now);
Written update(const UpdateRequest& request, AppData& library, const QDateTime& now);
Written move(const MoveRequest& request, AppData& library, const QDateTime& now);

// Takes the write that turned `before` into `after` (`written`) back out of
// `library`, which may have changed since. What the write made goes while
// nobody changed it since: its snippet, and a list or top-level folder it
// made while still empty. A field it set gets its old value back while it
// still holds the write's value, and a snippet it moved goes back while it
// is still where the write put it; but not the fields in `leave`. Everything
// else stays as it is now. Answers what changed in `library`.
LibraryChange takeBack(AppData& library, const AppData& before, const AppData& after,
                       const WriteResult& written, unsigned leave = 0);

// The destination list's id and title; may create the list (and a top-level
// folder for it, both dated `now`) in `library`.
Result<std::pair<QUuid, QString>, WriteError>
resolveDestination(const std::optional<QUuid>& listID, const std::optional<QString>& listName,
                   const std::optional<QString>& folderName, bool allowDefault, AppData& library,
                   const QDateTime& now);
// Throws incompleteApp or portTaken for app settings that can't be stored.
Result<void, WriteError> checkAppPort(const Snippet& snippet, const QList<Folder>& folders,
                                      const QList<Prompt>& loosePrompts);
// The first free port above `port`, continuing at 3000 after 65535.
int suggestedPort(int port, const QSet<int>& taken);
// A description on one line: line breaks end pieces, empty pieces are dropped.
QString collapsedDescription(const QString& text);

} // namespace MCPLibraryWrite
