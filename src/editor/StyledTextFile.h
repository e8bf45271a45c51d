// The on-disk form of a coloured preview: a small binary format of our own
// (magic "QYDC", version 1, the text, then each run's length, font, flags and
// colours). The reader is strict: anything but a well-formed file of this
// version, whose runs cover the text exactly with sane values, is rejected.
// The prose mark is not stored; readers mark prose again from the text.
#pragma once

#include "editor/StyledText.h"

#include <QByteArray>

#include <optional>

namespace StyledTextFile {

// Files larger than this are not read.
constexpr qsizetype maxFileSize = 8 * 1024 * 1024;

QByteArray encode(const StyledText& text);
std::optional<StyledText> decode(const QByteArray& data);

} // namespace StyledTextFile
