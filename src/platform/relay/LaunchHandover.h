// The relay's side of a launch folder: the folder checked private, the line
// taken out of it, and the answer put back. See RelayFiles.h.
#pragma once

#include "platform/Descriptor.h"

#include <memory>
#include <optional>
#include <string>

class LaunchHandover {
public:
    // Opens the folder at `path` (a folder of this user's that no one else
    // may enter, not a link) and takes the line: read, then deleted. None,
    // with `why` said, when there is no line to take; a launch the program
    // withdrew has none.
    static std::optional<LaunchHandover> take(const std::string& path, std::string& why);

    // Why a launch the program withdrew has no line.
    static constexpr char withdrawn[] = "the launch was withdrawn, as this window took too long "
                                        "to start";

    const std::string& line() const { return line_; }
    // Whether the launch still waits for its line: false once the program
    // withdrew it.
    bool pending() const;
    // Takes the launch as placed, just before the line is typed; false
    // when the program withdrew it first.
    bool claimPlaced() const;
    // Takes the launch as failed, saying why.
    void reportFailure(const std::string& why) const;

private:
    LaunchHandover(int folder, std::string line)
        : folder_(std::make_shared<Descriptor>(folder)), line_(std::move(line))
    {
    }

    std::shared_ptr<Descriptor> folder_;
    std::string line_;
};
