// The text a paste into one of the editor's text fields inserts, read from
// the clipboard's data once (pastedContents): its plain text, else the text
// of its HTML or RTF. None when it offers none of the three.
#pragma once

#include <QString>

#include <optional>

class QMimeData;

std::optional<QString> pastedText(const QMimeData* source);
