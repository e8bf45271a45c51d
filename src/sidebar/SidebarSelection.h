// What the sidebar tree has selected: one folder or one list, by identifier.
// Shared by the sidebar and the main window, which keeps the single selection.
#pragma once

#include <QHash>
#include <QMetaType>
#include <QSet>
#include <QUuid>

#include <optional>

struct SidebarSelection {
    enum class Kind { folder, prompt };

    Kind kind = Kind::prompt;
    QUuid id;

    static SidebarSelection folder(const QUuid& id) { return {Kind::folder, id}; }
    static SidebarSelection prompt(const QUuid& id) { return {Kind::prompt, id}; }

    bool isFolder() const { return kind == Kind::folder; }
    bool isPrompt() const { return kind == Kind::prompt; }

    friend bool operator==(const SidebarSelection&, const SidebarSelection&) = default;
};

inline size_t qHash(const SidebarSelection& s, size_t seed = 0)
{
    return qHashMulti(seed, static_cast<int>(s.kind), s.id);
}

using SidebarSelectionSet = QSet<SidebarSelection>;
using OptionalSidebarSelection = std::optional<SidebarSelection>;

Q_DECLARE_METATYPE(SidebarSelection)
