// The desktop seams of one run. The composition root makes them once (the
// Linux ones, or fakes in tests) and hands each part, through its
// constructor, the seams it uses; nothing reaches them any other way.
#pragma once

class Clipboard;
class Clock;
class DesktopApps;
class GlobalHotkey;
class InputSynth;
class Preferences;
class SoundPlayer;
class TerminalLauncher;
class Updater;

struct Platform {
    Preferences& preferences;
    Clipboard& clipboard;
    Clock& clock;
    SoundPlayer& sound;
    DesktopApps& desktopApps;
    InputSynth& input;
    TerminalLauncher& terminal;
    Updater& updater;
    GlobalHotkey& hotkey;
};
