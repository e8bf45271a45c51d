// The long-lived objects of one run, made once by the composition root over
// the desktop seams and the library store, and handed by reference to what
// uses them. Nothing below the root reaches them any other way.
#pragma once

#include "agent/MCPWriteCoordinator.h"
#include "app/LibraryIONotifications.h"
#include "delivery/AlertPresenter.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/SnippetLauncher.h"
#include "editor/SharedHighlighter.h"
#include "editor/SyntaxPaletteStore.h"
#include "library/DataFolder.h"
#include "library/LibrarySnapshotStore.h"
#include "library/RecentSnippetsStore.h"
#include "sidebar/SidebarIcons.h"
#include "template/PlainTextCache.h"

struct Platform;
class LibraryStore;

class AppServices {
public:
    AppServices(const Platform& platform, LibraryStore& library, DataFolder dataFolder);
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    const Platform& platform;
    LibraryStore& library;
    // The checked private folder of the library, its backups and caches.
    const DataFolder dataFolder;
    // What the search panel, the tray and the agent read; it follows the
    // library from the start.
    LibrarySnapshotStore snapshots;
    RecentSnippetsStore recents;
    // The icons the sidebar's rows share.
    SidebarIcons sidebarIcons;
    // What every copy and launch keeps of its fence removal.
    StaticBlock::PlainTextCache plainTexts;
    // Made before any coloured view, which reads the colour settings.
    SyntaxPaletteStore palettes;
    SharedHighlighter highlighter;
    AppPortMonitor ports;
    MessageBoxAlertPresenter alerts;
    SnippetLauncher launcher;
    LibraryIONotifications libraryIO;
    // The agent's writes, into the library the main window lends it while shown.
    MCPWriteCoordinator writes;
};
