/*
 * Holds the one input synthesizer of the process, built on the run's X11 connection at first use.
 * After setShared() with null, the next shared() builds another.
 */
#include "platform/InputSynth.h"

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11InputSynth.h"

namespace {
std::shared_ptr<InputSynth>& sharedSlot()
{
    static std::shared_ptr<InputSynth> slot;
    return slot;
}

} // namespace

InputSynth& InputSynth::shared()
{
    auto& slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<X11InputSynth>(X11Connection::forTheRun());
    return *slot;
}

void InputSynth::setShared(std::shared_ptr<InputSynth> synth)
{
    sharedSlot() = std::move(synth);
}
