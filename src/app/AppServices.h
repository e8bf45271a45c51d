// The long-lived objects of one run, made once by the composition root over
// the desktop seams and the library store, and handed by reference to what
// uses them. Nothing below the root reaches them any other way.
#pragma once

#include "app/LibraryIONotifications.h"
#include "delivery/AlertPresenter.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/SnippetLauncher.h"
#include "editor/SharedHighlighter.h"
#include "editor/SyntaxPaletteStore.h"
#include "library/RecentSnippetsStore.h"

struct Platform;
class LibraryStore;

class AppServices {
public:
    AppServices(const Platform& platform, LibraryStore& library);
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    const Platform& platform;
    LibraryStore& library;
    RecentSnippetsStore recents;
    // Made before any coloured view, which reads the colour settings.
    SyntaxPaletteStore palettes;
    SharedHighlighter highlighter;
    AppPortMonitor ports;
    MessageBoxAlertPresenter alerts;
    SnippetLauncher launcher;
    LibraryIONotifications libraryIO;
};
