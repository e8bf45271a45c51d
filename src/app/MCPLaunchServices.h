// What the agent's launch tool asks of the desktop, connected by the
// composition root: the floating fill form and the delivery every launch
// goes through.
#pragma once

#include "agent/MCPLaunch.h"

class SnippetDelivery;
class VariableFillPanelController;

MCPLaunch::Services mcpLaunchServices(VariableFillPanelController& form, SnippetDelivery& delivery);
