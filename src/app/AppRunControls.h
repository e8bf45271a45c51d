// The controls an app card shows in its toolbar, worked out from the snippet
// and the port monitor: the running status, Start, Stop and Open, with their
// titles, help texts and accessible names. The card widget draws them.
#pragma once

#include "library/Snippet.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace AppRunControls {

struct Item {
    enum class Kind { status, divider, start, stop, open };
    Kind kind = Kind::divider;
    QString title;
    QString symbol;
    QString help;
    QString accessibleName;
    bool operator==(const Item&) const = default;
};

// running: status, Stop, Open; not running with a port: Start; no port:
// Start and Stop. Dividers stand between neighbours.
QList<Item> items(const Snippet& snippet, std::optional<int> port, const QSet<int>& running);

} // namespace AppRunControls
