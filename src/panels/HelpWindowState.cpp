/*
 * Keeps the guide's selection, search text, open groups and visit history, and emits a signal for
 * each change. Setters return early when nothing changes, which stops signal loops with the
 * widgets that call them. Links and search hits go through navigate to setSelection, which ends a
 * search and records the visit; Back and Forward go through travel, which sets a flag so that the
 * same path records nothing.
 */
#include "panels/HelpWindowState.h"

#include "panels/HelpContent.h"

#include <QUrl>

#include <algorithm>

namespace {

bool isSchemeCharacter(QChar c, bool first)
{
    // Only ASCII letters count, so the ranges are spelled out instead of using QChar::isLetter.
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (first)
        return letter;
    return letter || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// The topic id a "help:" link names, or nullopt when `url` is no such link or
// names nothing: the host as written when there is one, else the path's last
// component, percent-decoded.
std::optional<QString> helpLinkTopicID(const QString& url)
{
    const qsizetype colon = url.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    for (qsizetype i = 0; i < colon; ++i) {
        if (!isSchemeCharacter(url[i], i == 0))
            return std::nullopt;
    }
    if (QStringView(url).left(colon) != u"help")
        return std::nullopt;
    QStringView rest = QStringView(url).mid(colon + 1);
    // With neither mark present, find_if returns the end and the whole rest is kept.
    const qsizetype queryOrFragment =
        std::find_if(rest.begin(), rest.end(), [](QChar c) { return c == u'?' || c == u'#'; }) -
        rest.begin();
    rest = rest.left(queryOrFragment);
    if (rest.startsWith(u"//")) {
        const qsizetype pathStart = rest.indexOf(u'/', 2);
        QStringView authority = pathStart >= 0 ? rest.mid(2, pathStart - 2) : rest.mid(2);
        rest = pathStart >= 0 ? rest.mid(pathStart) : QStringView();
        authority = authority.mid(authority.lastIndexOf(u'@') + 1);
        const QStringView host = authority.left(authority.indexOf(u':'));
        if (!host.isEmpty())
            return host.toString();
    }
    const QList<QStringView> components = rest.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty())
        return std::nullopt;
    return QUrl::fromPercentEncoding(components.back().toUtf8());
}

} // namespace

HelpWindowState::HelpWindowState(QObject* parent) : QObject(parent)
{
    // Every group starts expanded.
    for (const HelpGroup& group : helpGroups())
        expandedGroups_.insert(group.id);
}

void HelpWindowState::setSelection(const std::optional<QString>& id)
{
    if (id == selection_)
        return;
    selection_ = id;
    emit selectionChanged();
    if (!id)
        return;
    // Listeners of selectionChanged have run by now with the search still active; clearing the
    // text signals them again.
    if (!query().isEmpty())
        setSearchText(QString());
    recordVisit(*id);
}

void HelpWindowState::setGroupExpanded(const QString& groupID, bool expanded)
{
    if (expandedGroups_.contains(groupID) == expanded)
        return;
    if (expanded)
        expandedGroups_.insert(groupID);
    else
        expandedGroups_.remove(groupID);
    emit expandedGroupsChanged();
}

void HelpWindowState::setSearchText(const QString& text)
{
    if (text == searchText_)
        return;
    searchText_ = text;
    emit searchTextChanged();
}

QString HelpWindowState::query() const
{
    return searchText_.trimmed().toLower();
}

QList<const HelpTopic*> HelpWindowState::searchResults() const
{
    return searchHelpTopics(searchText_);
}

const HelpTopic& HelpWindowState::shownTopic() const
{
    const HelpTopic* topic = selection_ ? findHelpTopic(*selection_) : nullptr;
    // The home topic must exist in the guide's content, as this lookup is dereferenced unchecked.
    return topic ? *topic : *findHelpTopic(homeTopicID);
}

void HelpWindowState::navigate(const QString& topicID)
{
    if (!findHelpTopic(topicID))
        return;
    // Cleared here as well because setSelection returns early for the topic already selected,
    // which would leave the search results on screen.
    setSearchText(QString());
    setSelection(topicID);
}

void HelpWindowState::travel(int delta)
{
    const qsizetype target = historyIndex_ + delta;
    if (target < 0 || target >= history_.size())
        return;
    // The index moves first, so listeners of historyChanged read the new canGoBack and
    // canGoForward while selection() still gives the old topic.
    historyIndex_ = target;
    isTravelling_ = true;
    emit historyChanged();
    setSelection(history_[target]);
}

HelpWindowState::LinkAction HelpWindowState::handleOpenURL(const QString& url)
{
    const std::optional<QString> topicID = helpLinkTopicID(url);
    if (!topicID)
        return LinkAction::openInSystem;
    // A help link with an unknown topic changes nothing but still counts as handled, so it isn't
    // passed to the desktop.
    navigate(*topicID);
    return LinkAction::handled;
}

void HelpWindowState::recordVisit(const QString& topicID)
{
    if (isTravelling_) {
        isTravelling_ = false;
        return;
    }
    // Happens when the selection was cleared and the same topic is then picked again.
    if (history_[historyIndex_] == topicID)
        return;
    // A new visit drops the Forward entries: with welcome, a, b and the index at 1, visiting c
    // leaves welcome, a, c and the index at 2.
    history_.resize(historyIndex_ + 1);
    history_.append(topicID);
    historyIndex_ = history_.size() - 1;
    emit historyChanged();
}
