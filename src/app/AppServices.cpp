/*
 * Wires the services of one run together and sets the snapshots following the library.
 */
#include "app/AppServices.h"

#include "platform/Platform.h"

// The highlighter needs `this->dataFolder`: the parameter of the same name has been moved from by
// then.
AppServices::AppServices(const Platform& platform, LibraryStore& library, DataFolder dataFolder)
    : platform(platform), library(library), dataFolder(std::move(dataFolder)),
      snapshots([&library] { return library.valueFromAnyThread(); }), recents(platform.preferences),
      palettes(platform.preferences, platform.appearance),
      highlighter(this->dataFolder.displayCache(), &platform.timers),
      ports(platform.preferences, platform.desktopApps, platform.portProbe, platform.timers),
      launcher(
          {platform.terminal, platform.desktopApps, platform.input, platform.clipboard, alerts}),
      writes(platform.clock)
{
    snapshots.follow(library);
}
