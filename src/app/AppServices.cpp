#include "app/AppServices.h"

#include "platform/Platform.h"
#include "platform/Preferences.h"

#include <algorithm>
#include <limits>

namespace {

ButtonArming::Timing answerArmingFrom(const Preferences& preferences)
{
    ButtonArming::Timing timing;
    timing.armDelay =
        int(std::clamp<qint64>(preferences.integer(AppServices::answerArmDelayKey, timing.armDelay),
                               0, std::numeric_limits<int>::max()));
    return timing;
}

} // namespace

AppServices::AppServices(const Platform& platform, LibraryStore& library, DataFolder dataFolder)
    : platform(platform), library(library), dataFolder(std::move(dataFolder)),
      snapshots([&library] { return library.valueFromAnyThread(); }), recents(platform.preferences),
      palettes(platform.preferences, platform.appearance),
      highlighter(this->dataFolder.displayCache(), &platform.timers),
      ports(platform.preferences, platform.desktopApps, platform.portProbe, platform.timers),
      answerArming(answerArmingFrom(platform.preferences)), alerts(answerArming),
      launcher(
          {platform.terminal, platform.desktopApps, platform.input, platform.clipboard, alerts}),
      writes(platform.clock)
{
    snapshots.follow(library);
}
