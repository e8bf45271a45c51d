// The snippets the user copied last, newest first: identifiers kept in the
// preferences and turned back into snapshot snippets on request.
#pragma once

#include "library/FlatSnippetList.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

class Preferences;

class RecentSnippetsStore : public QObject {
    Q_OBJECT
public:
    static inline const QString defaultsKey = QStringLiteral("quillory.recentSnippetIDs");
    static constexpr qsizetype capacity = 20;

    // Reads the stored list once; `preferences` keeps it from then on.
    explicit RecentSnippetsStore(Preferences& preferences, QObject* parent = nullptr);

    const QList<QUuid>& recentIDs() const { return recentIDs_; }

    // Moves `id` to the front (the list keeps at most `capacity` entries),
    // notifies and writes the list back, even when nothing moved.
    void record(const QUuid& id);

    // The snippets of `snippets` named in the recent list, newest first, at
    // most `limit`. Identifiers that name no snippet are skipped (and kept).
    QList<FlatSnippet> recentSnippets(const FlatSnippetList& snippets, qsizetype limit) const;

signals:
    void recentIDsChanged();

private:
    Preferences& preferences_;
    QList<QUuid> recentIDs_;
};
