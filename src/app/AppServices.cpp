#include "app/AppServices.h"

#include "platform/Platform.h"

AppServices::AppServices(const Platform& platform, LibraryStore& library)
    : platform(platform), library(library), snapshots([&library] { return library.value(); }),
      recents(platform.preferences), palettes(platform.preferences),
      ports(platform.preferences, platform.desktopApps),
      launcher(
          {platform.terminal, platform.desktopApps, platform.input, platform.clipboard, alerts}),
      writes(platform.clock)
{
    snapshots.follow(library);
}
