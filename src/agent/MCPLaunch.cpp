// What a launch still needs from the user.
#include "agent/MCPLaunch.h"

#include "template/VariableOptionScanner.h"

namespace MCPLaunch {

InputCheck inputNeeds(const Snippet& snippet, const std::optional<QHash<QString, QString>>& values)
{
    InputCheck check{snippet, {}, {}};
    check.working.syncCustomVariables();
    check.present = check.working.askedVariables();
    for (const CustomVariable& variable : check.present) {
        if (!values || !values->contains(variable.key))
            check.needs.unfilled.append(variable);
    }
    check.needs.hasChoices = VariableOptionScanner::hasChoices(check.working.content.toString());
    return check;
}

} // namespace MCPLaunch
