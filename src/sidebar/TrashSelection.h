// One selected entry of the Bin: a trashed folder, a trashed list or a
// trashed snippet (by the identifier of the snippet itself).
#pragma once

#include <QHash>
#include <QSet>
#include <QUuid>

struct TrashSelection {
    enum class Kind { folder, prompt, snippet };

    Kind kind = Kind::snippet;
    QUuid id;

    static TrashSelection folder(const QUuid& id) { return {Kind::folder, id}; }
    static TrashSelection prompt(const QUuid& id) { return {Kind::prompt, id}; }
    static TrashSelection snippet(const QUuid& id) { return {Kind::snippet, id}; }

    friend bool operator==(const TrashSelection&, const TrashSelection&) = default;
};

inline size_t qHash(const TrashSelection& s, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(s.kind), s.id);
}

using TrashSelectionSet = QSet<TrashSelection>;
