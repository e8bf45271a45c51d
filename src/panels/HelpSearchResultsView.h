// The guide's search results page: "Results for “…”" with the search text as
// typed, then one clickable entry per topic (its title and introduction), or
// a sentence when nothing matches.
#pragma once

#include "panels/HelpTopic.h"

#include <QList>
#include <QScrollArea>

class QVBoxLayout;

class HelpSearchResultsView : public QScrollArea {
    Q_OBJECT
public:
    explicit HelpSearchResultsView(QWidget* parent = nullptr);

    void showResults(const QString& searchText, const QList<const HelpTopic*>& results);

signals:
    void topicChosen(const QString& topicID);

protected:
    void changeEvent(QEvent* event) override;

private:
    QString searchText_;
    QList<const HelpTopic*> results_;
    QWidget* column_ = nullptr;
    QVBoxLayout* entries_ = nullptr;
};
