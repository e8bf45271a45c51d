// The desktop seams of one run. The composition root makes them once (the
// Linux ones, or fakes in tests) and hands each part, through its
// constructor, the seams it uses; nothing reaches them any other way.
#pragma once

class Appearance;
class Clipboard;
class Clock;
class DesktopApps;
class GlobalHotkey;
class InputSynth;
class PortProbe;
class Preferences;
class SoundPlayer;
class TerminalLauncher;
class Timers;
class Updater;

// What the desktop session offers, settled when the seams are made.
struct DesktopFacts {
    // A screen a user sees and types on (not the offscreen or minimal platform).
    bool hasScreen = false;
    // Translucent windows are drawn as such: always outside X11, and under X11
    // while a compositing manager runs.
    bool compositing = false;
};

struct Platform {
    Preferences& preferences;
    Clipboard& clipboard;
    Clock& clock;
    Timers& timers;
    SoundPlayer& sound;
    DesktopApps& desktopApps;
    InputSynth& input;
    TerminalLauncher& terminal;
    Updater& updater;
    GlobalHotkey& hotkey;
    Appearance& appearance;
    PortProbe& portProbe;
    DesktopFacts facts;
};
