#include "delivery/SnippetCopier.h"

#include "delivery/CopySoundOption.h"
#include "library/RecentSnippetsStore.h"
#include "platform/Clipboard.h"
#include "platform/Preferences.h"
#include "platform/SoundPlayer.h"
#include "template/ApplySelections.h"
#include "template/StaticBlock.h"

namespace SnippetCopier {

Clipboard& Services::clipboardOrShared() const
{
    return clipboard ? *clipboard : Clipboard::shared();
}

RecentSnippetsStore& Services::recentsOrShared() const
{
    return recents ? *recents : RecentSnippetsStore::shared();
}

SoundPlayer& Services::soundOrShared() const
{
    return sound ? *sound : SoundPlayer::shared();
}

Preferences& Services::preferencesOrShared() const
{
    return preferences ? *preferences : Preferences::shared();
}

void putOnClipboard(Clipboard& clipboard, const QString& text)
{
    clipboard.setContents({text, std::nullopt, std::nullopt});
}

void copyRendered(const QString& templateText, const QUuid& snippetID,
                  const std::optional<QHash<QString, QString>>& values, const Services& services)
{
    const QString answered = VariableOptionScanner::applySelections(templateText, {});
    const ExpandedText rendered = StaticBlock::resolvedCopyText(answered, snippetID, values);
    putOnClipboard(services.clipboardOrShared(), rendered.text);
    services.recentsOrShared().record(snippetID);
    CopySoundOption::play(CopySoundOption::current(services.preferencesOrShared()),
                          services.soundOrShared());
}

} // namespace SnippetCopier
