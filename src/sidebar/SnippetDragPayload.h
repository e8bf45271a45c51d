// What a dragged snippet card carries: the list it comes from and its id, as
// a small JSON object.
#pragma once

#include <QByteArray>
#include <QUuid>

#include <optional>

struct SnippetDragPayload {
    QUuid sourcePromptID;
    QUuid snippetID;

    QByteArray toJson() const;
    static std::optional<SnippetDragPayload> fromJson(const QByteArray& bytes);
};
