#include "app/QuitConfirmation.h"

#include "library/LibraryChange.h"
#include "library/LibraryStore.h"
#include "text/CountedText.h"
#include "text/TextUtil.h"

#include <QSet>
#include <QStringList>

#include <utility>

namespace {

qsizetype distinct(const QList<QUuid>& ids)
{
    return QSet<QUuid>(ids.begin(), ids.end()).size();
}

// "Your changes to 2 snippets and 1 list", as far as the change names them.
QString whatIsUnsaved(const LibraryChange& unsaved)
{
    using Kind = LibraryChange::Kind;
    QStringList parts;
    if (unsaved.kind != Kind::replaced) {
        if (const qsizetype snippets = distinct(unsaved.snippets))
            parts << text::counted(snippets, "snippet", "snippets");
        // The lists a snippet moved in are named by the snippets.
        if (const qsizetype lists = distinct(unsaved.lists);
            lists && unsaved.kind >= Kind::listsChanged)
            parts << text::counted(lists, "list", "lists");
        if (const qsizetype folders = distinct(unsaved.folders);
            folders && unsaved.kind == Kind::folderTreeChanged)
            parts << text::counted(folders, "folder", "folders");
    }
    if (parts.isEmpty())
        return QStringLiteral("The latest changes to your library aren\u2019t saved.");
    const QString last = parts.takeLast();
    const QString named =
        parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return QStringLiteral("Your changes to %1 aren\u2019t saved.").arg(named);
}

} // namespace

QuitConfirmation::QuitConfirmation(const LibraryStore& library, Ask ask,
                                   std::function<void()> withdraw, std::function<void()> quit)
    : library_(library), ask_(std::move(ask)), withdraw_(std::move(withdraw)),
      quit_(std::move(quit))
{
}

void QuitConfirmation::quitChosen()
{
    if (asking_)
        return;
    const SaveResult& saved = library_.lastSave();
    if (saved) {
        quit_();
        return;
    }
    asking_ = true;
    bool withdrawn = false;
    const QMetaObject::Connection untrue =
        QObject::connect(&library_, &LibraryStore::saved, [this, &withdrawn] {
            if (!std::exchange(withdrawn, true))
                withdraw_();
        });
    const bool quitAnyway = ask_(question(library_.unsavedChange(), saved.error()));
    QObject::disconnect(untrue);
    asking_ = false;
    if (quitAnyway || withdrawn)
        quit_();
}

QuitConfirmation::Question QuitConfirmation::question(const LibraryChange& unsaved,
                                                      const SaveError& error)
{
    return {whatIsUnsaved(unsaved),
            text::endedSentence(error.message) +
                QStringLiteral(" Quillory keeps trying, and quits once they are saved if "
                               "you leave this question open. If you quit now, they are lost.")};
}
