#include "library/LibrarySnapshotStore.h"

#include "library/AppData.h"
#include "library/LibraryStore.h"

#include <QElapsedTimer>
#include <QHash>

namespace {

void appendLists(const QList<Prompt>& lists, QList<FlatSnippet>& out)
{
    for (const Prompt& list : lists) {
        for (const Snippet& snippet : list.snippets)
            out.append(FlatSnippet(snippet, list.id, list.title));
    }
}

void appendFolder(const Folder& folder, QList<FlatSnippet>& out)
{
    appendLists(folder.prompts, out);
    for (const Folder& subfolder : folder.subfolders)
        appendFolder(subfolder, out);
}

// Snippets whose content did not change keep the texts derived for them, so
// that the first search after an edit does not derive every text again. Most
// updates keep the order, so positions are tried before identifiers.
void adoptDerivedTexts(QList<FlatSnippet>& fresh, const QList<FlatSnippet>& earlier)
{
    QHash<QUuid, qsizetype> earlierIndex;
    for (qsizetype i = 0; i < fresh.size(); ++i) {
        FlatSnippet& flat = fresh[i];
        if (i < earlier.size() && earlier[i].id == flat.id) {
            flat.adoptDerivedTexts(earlier[i]);
            continue;
        }
        if (earlierIndex.isEmpty()) {
            earlierIndex.reserve(earlier.size());
            for (qsizetype k = 0; k < earlier.size(); ++k)
                earlierIndex.insert(earlier[k].id, k);
        }
        if (const auto found = earlierIndex.constFind(flat.id); found != earlierIndex.cend())
            flat.adoptDerivedTexts(earlier[*found]);
    }
}

} // namespace

LibrarySnapshotStore::LibrarySnapshotStore(Loader loader, QObject* parent)
    : QObject(parent), loader_(std::move(loader))
{
    preparer_.setInterval(0);
    connect(&preparer_, &QTimer::timeout, this, &LibrarySnapshotStore::prepareSearchTexts);
}

LibrarySnapshotStore& LibrarySnapshotStore::shared()
{
    static LibrarySnapshotStore* store = new LibrarySnapshotStore();
    return *store;
}

void LibrarySnapshotStore::loadIfNeeded() const
{
    if (hasLibrary_)
        return;
    hasLibrary_ = true;
    // Initial values: nobody is told, since nobody could have read older ones.
    const AppData library = loader_ ? loader_() : AppData::load();
    snippets_ = flatten(library);
    structure_ = LibraryStructure::build(library);
}

const QList<FlatSnippet>& LibrarySnapshotStore::snippets() const
{
    loadIfNeeded();
    return snippets_;
}

const LibraryStructure& LibrarySnapshotStore::structure() const
{
    loadIfNeeded();
    return structure_;
}

void LibrarySnapshotStore::update(const AppData& library)
{
    const bool hadLibrary = hasLibrary_;
    hasLibrary_ = true;
    QList<FlatSnippet> snippets = flatten(library);
    adoptDerivedTexts(snippets, snippets_);
    snippets_ = std::move(snippets);
    prepared_ = 0;
    preparer_.start();
    emit snippetsChanged();
    LibraryStructure structure = LibraryStructure::build(library);
    if (hadLibrary && structure == structure_)
        return;
    structure_ = std::move(structure);
    emit structureChanged();
}

void LibrarySnapshotStore::prepareSearchTexts()
{
    // Short slices keep the window responsive; texts carried over from the
    // previous snapshot cost nothing here.
    constexpr qint64 sliceMilliseconds = 4;
    QElapsedTimer slice;
    slice.start();
    while (prepared_ < snippets_.size() && !slice.hasExpired(sliceMilliseconds))
        snippets_.at(prepared_++).searchText();
    if (prepared_ >= snippets_.size())
        preparer_.stop();
}

void LibrarySnapshotStore::follow(LibraryStore& store)
{
    update(store.value());
    connect(&store, &LibraryStore::changed, this, [this, &store] { update(store.value()); });
}

QList<FlatSnippet> LibrarySnapshotStore::flatten(const AppData& library)
{
    QList<FlatSnippet> out;
    appendLists(library.loosePrompts, out);
    for (const Folder& folder : library.folders)
        appendFolder(folder, out);
    return out;
}
