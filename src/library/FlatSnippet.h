// One snippet of the library as the read-only views see it: the snippet with
// the identifier and title of the list that holds it, and the one-line texts
// derived from its content.
#pragma once

#include "library/Snippet.h"

#include <QString>
#include <QUuid>

#include <memory>

struct FlatSnippet {
    QUuid id;            // the snippet's id
    QUuid promptID;      // the list that holds it
    QString promptTitle; // that list's title as stored
    Snippet snippet;

    FlatSnippet() = default;
    FlatSnippet(const Snippet& snippet, const QUuid& promptID, const QString& promptTitle);

    // Memberwise over the four fields; the cache below is not part of the value.
    bool operator==(const FlatSnippet& other) const;

    // The content without fence lines, on one line, or "Empty snippet".
    QString collapsedText() const;
    // collapsedText cut to 60 characters with "…" appended when longer.
    QString title() const;

    // The card text without code-fence lines, neither joined nor cut.
    QString fenceFreeCardText() const;
    // fenceFreeCardText case-folded, for case-insensitive substring tests.
    QString foldedFenceFreeCardText() const;
    // The first `count` characters of collapsedText.
    QString collapsedPrefix(qsizetype count) const;

private:
    struct Derived;
    // Shared by copies, filled on first use, and thrown away when the
    // snippet's content is no longer the text it was made from.
    mutable std::shared_ptr<Derived> derived_;
    Derived& derived() const;
};
