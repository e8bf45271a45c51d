// The desktop's clipboard through QGuiApplication::clipboard(): plain text,
// HTML and RTF flavours.
#pragma once

#include "platform/Clipboard.h"

class SystemClipboard final : public Clipboard {
public:
    void setContents(const ClipboardContents& contents) override;
    ClipboardContents contents() const override;
};
