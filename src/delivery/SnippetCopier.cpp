/*
 * Decides whether a snippet can be copied at once or must ask first, and leaves rendering, sound
 * and recent list to SnippetDelivery.
 */
#include "delivery/SnippetCopier.h"

#include "delivery/VariableFillPanelController.h"
#include "library/Snippet.h"
#include "platform/Clipboard.h"
#include "template/VariableOptionScanner.h"

namespace SnippetCopier {

void putOnClipboard(Clipboard& clipboard, const QString& text)
{
    clipboard.setContents({text, std::nullopt, std::nullopt});
}

void copyRendered(const Services& services, const QString& templateText, const QUuid& snippetID,
                  const std::optional<QHash<QString, QString>>& values)
{
    // Only identifier and text are filled in; with no launch target, deliver() takes its clipboard
    // branch, which finishes before it returns, so a temporary delivery is enough.
    Snippet snippet;
    snippet.id = snippetID;
    snippet.content = templateText;
    SnippetDelivery(services).deliver({snippet, {}, values, {}, false, {}},
                                      [](const SnippetDelivery::Outcome&) {});
}

void copy(const Snippet& snippet, const Services& services, VariableFillPanelController& form)
{
    // Variables are synced on a copy, before asking which ones need a value, and the caller's
    // snippet stays unchanged.
    Snippet synced = snippet;
    synced.syncCustomVariables();
    const QList<CustomVariable> asked = synced.askedVariables();
    const QString text = synced.content.toString();
    if (asked.isEmpty() && !VariableOptionScanner::hasChoices(text)) {
        copyRendered(services, text, synced.id, std::nullopt);
        return;
    }
    form.present(synced, asked);
}

} // namespace SnippetCopier
