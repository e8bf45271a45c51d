// One snippet of the library as the read-only views see it: the snippet with
// the identifier and title of the list that holds it, and the one-line texts
// derived from its content.
#pragma once

#include "library/Snippet.h"

#include <QString>
#include <QUuid>

#include <array>
#include <cstdint>
#include <memory>

struct FlatSnippet {
    QUuid id;            // the snippet's id
    QUuid promptID;      // the list that holds it
    QString promptTitle; // that list's title as stored
    Snippet snippet;

    // A summary of a text's UTF-16 units and of its pairs of neighbouring
    // units. A text can contain another only if its filter covers the other's.
    struct TextFilter {
        std::uint64_t units = 0;
        std::array<std::uint64_t, 8> pairs{};

        static TextFilter of(QStringView text);
        bool mayContain(const TextFilter& needle) const;
    };

    // What the search reads of the content.
    struct SearchText {
        static constexpr qsizetype displayLength = 80;
        // collapsedText cut to its first 80 characters.
        QString display;
        // display folded for a case-insensitive BitapMatcher, and its unit groups.
        QString foldedDisplay;
        std::uint64_t displayGroups = 0;
        // fenceFreeCardText case-folded.
        QString foldedCardText;
        TextFilter cardFilter; // of foldedCardText
    };

    FlatSnippet() = default;
    FlatSnippet(const Snippet& snippet, const QUuid& promptID, const QString& promptTitle);

    // Memberwise over the four fields; derived texts are not part of the value.
    bool operator==(const FlatSnippet& other) const;

    // The content without fence lines, on one line, or "Empty snippet".
    QString collapsedText() const;
    // collapsedText cut to 60 characters with "…" appended when longer.
    QString title() const;
    // The card text without code-fence lines, neither joined nor cut.
    QString fenceFreeCardText() const;
    const SearchText& searchText() const;

    // Takes over `earlier`'s derived texts when they were made from this
    // snippet's content, so that a refreshed snapshot does not derive them again.
    void adoptDerivedTexts(const FlatSnippet& earlier);

private:
    struct Derived;
    // Shared by copies, made on first use, and made again when the snippet's
    // content is no longer the text they were made from.
    mutable std::shared_ptr<Derived> derived_;
    Derived& derived() const;
};
