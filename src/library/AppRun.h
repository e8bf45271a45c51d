// The start-and-stop settings of an app card; the snippet's text is the start
// command.
#pragma once

#include <QString>

#include <optional>

struct AppRun {
    QString folder; // the project folder, may begin with "~"
    std::optional<qint64> port;
    std::optional<QString> stopCommand;

    bool operator==(const AppRun&) const = default;
};
