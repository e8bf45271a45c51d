// The whole program as main() runs it, on the library in the data folder of
// the benchmark's private folders, with its main window shown at 1200 x 800.
#pragma once

#include "app/ContentView.h"
#include "app/QuilloryApp.h"
#include "library/DataFolder.h"
#include "platform/Paths.h"
#include "platform/Preferences.h"
#include "platform/linux/LinuxPlatform.h"

#include <functional>
#include <optional>

namespace bench {

class WholeProgram {
public:
    // `settings` sets what the program is to find among the user's settings.
    explicit WholeProgram(const std::function<void(Preferences&)>& settings = {})
    {
        if (settings)
            settings(desktop_.seams().preferences);
        quillory_.emplace(desktop_.seams(), *DataFolder::open(Paths::genericDataDirectory()));
        quillory_->launch({});
        window_ = &quillory_->showMainWindow();
        window_->resize(1200, 800);
    }

    QuilloryApp& quillory() { return *quillory_; }
    ContentView& window() { return *window_; }

private:
    LinuxPlatform desktop_;
    std::optional<QuilloryApp> quillory_;
    ContentView* window_ = nullptr;
};

} // namespace bench
