// The sidebar's and the Bin's controllers over a real library store that
// saves into a temporary folder, with a window's navigation state,
// in-memory preferences and a fixed clock.
#pragma once

#include "LibraryFixture.h"

#include "library/LibraryStore.h"
#include "sidebar/BinController.h"
#include "sidebar/NavigationState.h"
#include "sidebar/SidebarController.h"
#include "support/FixedClock.h"
#include "support/MemoryPreferences.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>

class ControllerHarness {
public:
    explicit ControllerHarness(AppData initial)
        : clock_(fixture::t0.addDays(30)),
          store_(std::move(initial), dir_.filePath(QStringLiteral("data.json"))),
          controller_(store_, navigation_, preferences_, clock_), bin_(store_, preferences_, clock_)
    {
        QObject::connect(&store_, &LibraryStore::changed, [this] { ++commits_; });
    }

    SidebarController& controller() { return controller_; }
    BinController& bin() { return bin_; }
    NavigationState& navigation() { return navigation_; }
    LibraryStore& store() { return store_; }
    MemoryPreferences& preferences() { return preferences_; }
    const AppData& library() const { return store_.value(); }
    QDateTime now() const { return clock_.now(); }
    int commitCount() const { return commits_; }

    // What was last written to data.json, once every commit is saved.
    QJsonDocument savedFile()
    {
        store_.waitForSaves();
        QFile file(store_.dataFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll());
    }

private:
    QTemporaryDir dir_;
    MemoryPreferences preferences_;
    FixedClock clock_;
    LibraryStore store_;
    NavigationState navigation_;
    SidebarController controller_;
    BinController bin_;
    int commits_ = 0;
};
