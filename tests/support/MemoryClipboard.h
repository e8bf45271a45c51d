// A clipboard of the test's own, so that copies never reach the desktop's.
#pragma once

#include "platform/Clipboard.h"

class MemoryClipboard final : public Clipboard {
public:
    void setContents(const ClipboardContents& contents) override { contents_ = contents; }
    ClipboardContents contents() const override { return contents_; }

private:
    ClipboardContents contents_;
};
