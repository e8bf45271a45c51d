#include "panels/MenuBarContent.h"

#include "editor/PreviewStyling.h"
#include "library/LibrarySnapshotStore.h"
#include "library/RecentSnippetsStore.h"
#include "text/TextUtil.h"

#include <QPointer>

#include <algorithm>

MenuBarContent::MenuBarContent(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services))
{
    connect(&services_.library, &LibrarySnapshotStore::snippetsChanged, this,
            [this](const LibraryChange& change) {
                if (snapshotPublished_ && rowsMayDiffer(change))
                    emit changed();
            });
    connect(&services_.recents, &RecentSnippetsStore::recentIDsChanged, this,
            &MenuBarContent::changed);
    // At start-up the tray is made while the first snapshot is still being
    // made on a worker; reading it would hold up the main window until then.
    services_.library.whenCurrent([self = QPointer<MenuBarContent>(this)] {
        if (!self)
            return;
        self->snapshotPublished_ = true;
        emit self->changed();
    });
}

namespace {

// A row's title: the snippet's first characters, as plain text.
QString plainTitle(const FlatSnippet& flat)
{
    constexpr qsizetype titleLength = 60;
    // Read a little past what the title shows, so that a marker closing
    // there still counts.
    const QString text = flat.collapsedText();
    const QString read = text::leftCharacters(text, 4 * titleLength);
    const QString plain = SnippetHighlightedPreview::plainPreviewLine(read);
    const QString shown = text::leftCharacters(plain, titleLength);
    if (read.size() == text.size() && shown.size() == plain.size())
        return plain;
    return shown + QChar(0x2026);
}

} // namespace

QList<MenuBarContent::RecentRow> MenuBarContent::recentRows() const
{
    if (!snapshotPublished_)
        return {};
    QList<RecentRow> rows;
    for (const FlatSnippet& flat :
         services_.recents.recentSnippets(services_.library.snippets(), recentLimit))
        rows.append({flat.id, text::trimmed(flat.snippet.description), plainTitle(flat)});
    return rows;
}

bool MenuBarContent::rowsMayDiffer(const LibraryChange& change) const
{
    const auto namesAny = [&change](const auto& ids) {
        return std::any_of(ids.begin(), ids.end(),
                           [&change](const QUuid& id) { return change.snippets.contains(id); });
    };
    switch (change.kind) {
    case LibraryChange::Kind::snippetEdited:
    case LibraryChange::Kind::snippetsMoved:
        // Only a recent snippet's edit, deletion or restore can change the
        // rows. The recent ids are asked, not the rows: finding the rows
        // walks the library, which a keystroke should not pay for.
        return namesAny(services_.recents.recentIDs());
    case LibraryChange::Kind::listsChanged:
    case LibraryChange::Kind::folderTreeChanged:
    case LibraryChange::Kind::replaced:
        // Lists and folders take their snippets along without naming them.
        break;
    }
    return true;
}

void MenuBarContent::chooseRecent(const QUuid& id)
{
    const QList<FlatSnippet> chosen =
        snapshotPublished_
            ? services_.recents.recentSnippets(services_.library.snippets(), recentLimit)
            : QList<FlatSnippet>();
    for (const FlatSnippet& flat : chosen) {
        if (flat.id == id) {
            services_.copy(flat.snippet);
            break;
        }
    }
    emit dismissRequested();
}

void MenuBarContent::chooseSearch()
{
    emit dismissRequested();
    services_.showSearchPanel();
}

void MenuBarContent::chooseSettings()
{
    emit dismissRequested();
    services_.openSettings();
}
