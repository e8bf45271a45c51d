#include "app/QuitConfirmation.h"

#include "library/LibraryChange.h"
#include "library/LibraryStore.h"
#include "text/CountedText.h"
#include "text/TextUtil.h"

#include <QPointer>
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

QuitConfirmation::QuitConfirmation(LibraryStore& library, Ask ask, std::function<void()> withdraw,
                                   std::function<void()> quit)
    : library_(library), ask_(std::move(ask)), withdraw_(std::move(withdraw)),
      quit_(std::move(quit))
{
}

void QuitConfirmation::quitChosen()
{
    if (underWay_)
        return;
    if (library_.isSaved()) {
        quit_();
        return;
    }
    underWay_ = true;
    save();
}

void QuitConfirmation::save()
{
    // Decided on the event loop, not inside the store's report of the save:
    // the question waits there, and so would every other report.
    library_.saveNow([context = QPointer<QObject>(&context_), this](const SaveResult& saved) {
        if (context)
            QMetaObject::invokeMethod(
                context, [this, wrote = bool(saved)] { saveEnded(wrote); }, Qt::QueuedConnection);
    });
}

void QuitConfirmation::saveEnded(bool wroteWhatWasThere)
{
    // What came after the library that was written (an agent's write, and
    // the next while an agent goes on writing) is the quit's own: it answers
    // the agents' writes or takes them back, and its last save writes the
    // rest. Waiting for a moment with nothing newer could wait for ever.
    if (library_.isSaved() || (wroteWhatWasThere && library_.lastSave())) {
        underWay_ = false;
        quit_();
    } else if (library_.lastSave()) {
        // A newer save went through since the one that failed.
        save();
    } else {
        ask();
    }
}

void QuitConfirmation::ask()
{
    bool withdrawn = false;
    const QMetaObject::Connection untrue =
        QObject::connect(&library_, &LibraryStore::saved, &context_, [this, &withdrawn] {
            if (library_.isSaved() && !std::exchange(withdrawn, true))
                withdraw_();
        });
    const bool quitAnyway = ask_(question(library_.unsavedChange(), library_.lastSave().error()));
    QObject::disconnect(untrue);
    underWay_ = false;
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
