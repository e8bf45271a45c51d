// One snippet of the library as the read-only views see it: the snippet with
// the identifier and title of the list that holds it, and the one-line texts
// derived from its content.
#pragma once

#include "library/Snippet.h"

#include <QString>
#include <QUuid>

#include <atomic>
#include <memory>

struct FlatSnippet {
    QUuid id;            // the snippet's id
    QUuid promptID;      // the list that holds it
    QString promptTitle; // that list's title as stored
    Snippet snippet;

    // What the search matches of a content: the card text without code-fence
    // lines, and that text on one line ("Empty snippet" when it is empty)
    // cut to its first 80 characters.
    struct SearchTexts {
        static constexpr qsizetype displayLength = 80;
        QString cardText;
        QString display;
    };
    static SearchTexts searchTexts(const QString& content);

    FlatSnippet() = default;
    FlatSnippet(const Snippet& snippet, const QUuid& promptID, const QString& promptTitle);
    FlatSnippet(const FlatSnippet& other);
    FlatSnippet& operator=(const FlatSnippet& other);

    // Memberwise over the four fields; derived texts are not part of the value.
    bool operator==(const FlatSnippet& other) const;

    // The content without fence lines, on one line, or "Empty snippet".
    QString collapsedText() const;
    // collapsedText cut to 60 characters with "…" appended when longer.
    QString title() const;
    // The card text without code-fence lines, neither joined nor cut.
    QString fenceFreeCardText() const;

    // Takes over `earlier`'s derived texts when they were made from this
    // snippet's content, so that a refreshed snapshot does not derive them again.
    void adoptDerivedTexts(const FlatSnippet& earlier);

private:
    struct Derived;
    // Shared by copies, made on first use, and made again when the snippet's
    // content is no longer the text they were made from. Atomic, so that
    // readers of one snapshot on several threads may copy and ask at once.
    mutable std::atomic<std::shared_ptr<const Derived>> derived_;
    std::shared_ptr<const Derived> derived() const;
};
