// Why a request to the desktop did not go through: bringing a window
// forward, synthetic input, handing a page to the default application.
#pragma once

enum class DesktopError {
    // Nobody to ask: no X server, or no XTest extension on it.
    unavailable,
    // The server refused the request, or the window is gone.
    refused,
    // The helper program (xdg-open) could not be started.
    notStarted,
};
