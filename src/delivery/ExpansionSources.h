// Where a copy's system variables come from: the clipboard, the clock, and
// each snippet's running number of "{{number}}", kept in the preferences.
#pragma once

#include "template/SystemVariableExpander.h"

#include <QString>
#include <QUuid>

class Clipboard;
class Clock;
class Preferences;

namespace ExpansionSources {

// The preferences key of a snippet's running number.
QString snippetNumberKey(const QUuid& snippetID);
// Advances the snippet's stored running number and gives the new one.
qint64 nextSnippetNumber(Preferences& preferences, const QUuid& snippetID);

// The values a copy of the snippet expands system variables with, read now.
// The running number advances only if the expanded text asks for it.
ExpansionContext context(const Clipboard& clipboard, const Clock& clock, Preferences& preferences,
                         const QUuid& snippetID);

} // namespace ExpansionSources
