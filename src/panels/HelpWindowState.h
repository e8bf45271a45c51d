// The guide window's state without its widgets: the selected topic, the
// open groups, the search text, and the Back/Forward history with its rules.
// Created with the window and lost when it closes.
#pragma once

#include "panels/HelpTopic.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class HelpWindowState : public QObject {
    Q_OBJECT
public:
    static inline const QString homeTopicID = QStringLiteral("welcome");

    // What the page does with a link it was asked to open.
    enum class LinkAction { handled, openInSystem };

    explicit HelpWindowState(QObject* parent = nullptr);

    const std::optional<QString>& selection() const { return selection_; }
    // A change records the visit and ends a search; nullopt touches nothing else.
    void setSelection(const std::optional<QString>& id);

    const QSet<QString>& expandedGroups() const { return expandedGroups_; }
    void setGroupExpanded(const QString& groupID, bool expanded);

    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    // The search text trimmed and lower-cased; the page shows search results
    // while it is not empty.
    QString query() const;
    QList<const HelpTopic*> searchResults() const;

    // The topic the page shows when no search runs: the selected one, or the
    // home topic when the selection names none.
    const HelpTopic& shownTopic() const;

    const QStringList& history() const { return history_; }
    qsizetype historyIndex() const { return historyIndex_; }
    bool canGoBack() const { return historyIndex_ > 0; }
    bool canGoForward() const { return historyIndex_ < history_.size() - 1; }

    // Ends any search and selects the topic; an id that names no topic does nothing.
    void navigate(const QString& topicID);
    // Steps through the history: -1 for Back, +1 for Forward.
    void travel(int delta);
    // `url` as written in the guide's text. "help:" links (the scheme is case-
    // sensitive) name a topic by their host, else by their path's last part.
    LinkAction handleOpenURL(const QString& url);

signals:
    void selectionChanged();
    void searchTextChanged();
    void historyChanged();
    void expandedGroupsChanged();

private:
    void recordVisit(const QString& topicID);

    std::optional<QString> selection_ = homeTopicID;
    QSet<QString> expandedGroups_;
    QString searchText_;
    QStringList history_{homeTopicID};
    qsizetype historyIndex_ = 0;
    // True between a step through the history and the selection change it makes.
    bool isTravelling_ = false;
};
