// Case changes shared by custom-value modifiers and system-variable modifiers.
#pragma once

#include <QString>

namespace text {

// Each word's first character upper-cased and the rest lower-cased, where a
// word is a run of characters between whitespace or line breaks.
QString capitalized(const QString& s);

} // namespace text
