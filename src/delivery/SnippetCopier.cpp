#include "delivery/SnippetCopier.h"

#include "delivery/CopySoundOption.h"
#include "delivery/ExpansionSources.h"
#include "delivery/VariableFillPanelController.h"
#include "library/RecentSnippetsStore.h"
#include "library/Snippet.h"
#include "platform/Clipboard.h"
#include "template/ApplySelections.h"
#include "template/StaticBlock.h"

namespace SnippetCopier {

void putOnClipboard(Clipboard& clipboard, const QString& text)
{
    clipboard.setContents({text, std::nullopt, std::nullopt});
}

void copyRendered(const Services& services, const QString& templateText, const QUuid& snippetID,
                  const std::optional<QHash<QString, QString>>& values)
{
    const QString answered = VariableOptionScanner::applySelections(templateText, {});
    const ExpansionContext context = ExpansionSources::context(services.clipboard, services.clock,
                                                               services.preferences, snippetID);
    putOnClipboard(services.clipboard,
                   StaticBlock::resolvedCopyText(answered, context, values).text);
    services.recents.record(snippetID);
    CopySoundOption::play(CopySoundOption::current(services.preferences), services.sound);
}

void copy(const Snippet& snippet, const Services& services, VariableFillPanelController& form)
{
    Snippet synced = snippet;
    synced.syncCustomVariables();
    const QList<CustomVariable> asked = synced.askedVariables();
    if (asked.isEmpty() && !VariableOptionScanner::hasChoices(synced.content)) {
        copyRendered(services, synced.content, synced.id, std::nullopt);
        return;
    }
    form.present(synced, asked);
}

} // namespace SnippetCopier
