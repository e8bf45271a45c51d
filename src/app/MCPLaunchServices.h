// What the agent's launch tool asks of the desktop, connected by the
// composition root: the floating fill form, the approval questions, the
// launcher and the system variables' sources.
#pragma once

#include "agent/MCPLaunch.h"
#include "delivery/VariableFillPanelController.h"

class Clipboard;
class Clock;
class LaunchApprovals;
class Preferences;

struct MCPLaunchDesk {
    VariableFillPanelController& form;
    LaunchApprovals& approvals;
    VariableFillPanelController::Send send;
    Clipboard& clipboard;
    Clock& clock;
    Preferences& preferences;
};

MCPLaunch::Services mcpLaunchServices(const MCPLaunchDesk& desk);

// The fill form's outcome as the launch tool reads it.
MCPLaunch::FillOutcome mcpFillOutcome(const VariableFillPanelController::FillOutcome& outcome);
