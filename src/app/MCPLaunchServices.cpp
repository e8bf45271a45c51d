/*
 * Connects the launch services to the fill form and the delivery; arguments and answer callbacks
 * pass straight through.
 */
#include "app/MCPLaunchServices.h"

#include "delivery/VariableFillPanelController.h"

MCPLaunch::Services mcpLaunchServices(VariableFillPanelController& form, SnippetDelivery& delivery)
{
    // Both callbacks capture by reference, so form and delivery must outlive the returned
    // services.
    return {
        [&form](const Snippet& snippet, LaunchTarget target, const QList<CustomVariable>& variables,
                const QHash<QString, QString>& seed, MCPLaunch::Answer answer) {
            form.fillAndLaunch(snippet, target, variables, seed, std::move(answer));
        },
        [&delivery](SnippetDelivery::Request request, SnippetDelivery::Done done) {
            delivery.deliver(std::move(request), std::move(done));
        },
    };
}
