// The guide's sidebar: the top group's topics on their own, then one
// expandable heading per titled group over its topics. It shows the window
// state's selection and open groups and reports the user's changes to them.
#pragma once

#include <QTreeWidget>

class HelpWindowState;

class HelpSidebar : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int minWidth = 190;
    static constexpr int idealWidth = 220;
    static constexpr int maxWidth = 280;
    // Rows carry their topic's id here; group headings carry none.
    static constexpr int topicIDRole = Qt::UserRole;

    explicit HelpSidebar(HelpWindowState& state, QWidget* parent = nullptr);

    // The column's width when the window opens: wide enough for every
    // title, within the ideal and the widest width.
    int openingWidth() const;

    QTreeWidgetItem* topicItem(const QString& topicID) const;
    QTreeWidgetItem* groupItem(const QString& groupID) const;

private:
    void showSelection();
    void showExpandedGroups();

    HelpWindowState& state_;
    QHash<QString, QTreeWidgetItem*> topics_;
    QHash<QString, QTreeWidgetItem*> groups_;
};
