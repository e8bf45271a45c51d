// Reading the port an app card's start command names literally ("--port
// 3000", "PORT=5173", "localhost:8080", ...).
#pragma once

#include <QString>

#include <optional>

namespace PortDetection {

// The single port the command names; none when it names none or several
// different ones, or when it uses the {{port}} placeholder.
std::optional<int> detectedPort(const QString& command);

} // namespace PortDetection
