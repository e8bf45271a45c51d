// The user guide's content, built into the program, and the two operations
// the guide's window runs on it: finding a topic by id and searching.
#pragma once

#include "panels/HelpTopic.h"

#include <QList>
#include <QString>

// The seven groups of the guide in sidebar order; built once, on first use
// from any thread, and never changed.
const QList<HelpGroup>& helpGroups();

// Every topic of every group, in group order and then topic order.
const QList<HelpTopic>& allHelpTopics();

// The first topic whose id is exactly `id` (case-sensitive), or null. Group
// ids are a separate name space: "launch" is a topic and a group.
const HelpTopic* findHelpTopic(const QString& id);

// The topics whose searchable text contains every word of `query` (trimmed,
// lower-cased, split at spaces only), in guide order, with no ranking.
QList<const HelpTopic*> searchHelpTopics(const QString& query);
