// Sets and maps keyed by identifiers that come from files. Qt's qHash for a
// QUuid folds its words together with xor before the seed comes in, so
// identifiers made to collide collide under every seed and turn each lookup
// into a walk over all of them; this hash runs the whole identifier through
// the process's seeded byte hash instead.
#pragma once

#include <QHashFunctions>
#include <QUuid>

#include <unordered_map>
#include <unordered_set>

struct IdentifierHash {
    size_t operator()(const QUuid& id) const noexcept
    {
        static_assert(sizeof(QUuid) == 16, "the identifier is hashed as its 16 bytes");
        return qHashBits(&id, sizeof id, QHashSeed::globalSeed());
    }
};

using IdentifierSet = std::unordered_set<QUuid, IdentifierHash>;
template <class T> using IdentifierMap = std::unordered_map<QUuid, T, IdentifierHash>;

// The value `map` holds for `id`, or `fallback`.
template <class T> T valueAt(const IdentifierMap<T>& map, const QUuid& id, T fallback = {})
{
    const auto found = map.find(id);
    return found == map.end() ? fallback : found->second;
}
