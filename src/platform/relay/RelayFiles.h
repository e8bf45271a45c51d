// The files in a launch's private folder through which the program hands
// its terminal relay the line to type and hears how it went. The program
// writes `text` and `pending`; the relay deletes `text` once it has read it.
// Whoever takes `pending` first decides the launch: the relay, by renaming
// it `placed` just before it types the line, or `failed` once `reason` says
// why it can't; the program, by deleting it when the relay is too late,
// after which the relay types nothing.
#pragma once

namespace RelayFiles {

inline constexpr char text[] = "text";
inline constexpr char pending[] = "pending";
inline constexpr char placed[] = "placed";
inline constexpr char failed[] = "failed";
inline constexpr char reason[] = "reason";

// The most bytes of a line the relay reads: far more than one line of a
// terminal holds.
inline constexpr long maxTextBytes = 1 << 16;

} // namespace RelayFiles
