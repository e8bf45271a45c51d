// A start up to the library, in this order: the move of the data and
// settings left by the earlier names (once, and of their data again while
// "Quillory" is missing), then the one data folder, "Quillory", opened and
// checked, then the claim that makes this process the library's running
// instance, or hands the start's arguments to the instance that runs.
// Nothing opens the data folder before the move, so the library is read,
// locked and saved in the one folder the move left.
#pragma once

#include "library/DataFolder.h"
#include "platform/SingleInstance.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Preferences;

class LibraryClaim {
public:
    enum class Outcome {
        // This process holds the library.
        running,
        // The running instance took the arguments: this start ends.
        forwarded,
        // The library can't be used or its instance can't be reached:
        // problem() says why.
        refused,
    };

    // Moves what the earlier names left (`preferences` holds their
    // settings), opens the data folder in the user's data folder and claims
    // it; a later start reaches this one through `runtimeFolder`.
    LibraryClaim(Preferences& preferences, Result<PrivateFolder, QString> runtimeFolder,
                 const QStringList& arguments, SingleInstance::Limits limits = {});

    Outcome outcome() const { return outcome_; }
    // Why the start is refused; while running, why the instance takes no
    // messages, or empty.
    const QString& problem() const { return problem_; }
    // Why the library an earlier name left was not brought over, for the
    // window to say; empty when it was, or there was none.
    const QString& migrationProblem() const { return migrationProblem_; }
    // While running: the data folder this process holds, and the instance
    // that hears from later starts.
    const DataFolder& dataFolder() const { return *dataFolder_; }
    SingleInstance& instance() { return *instance_; }

private:
    Outcome outcome_ = Outcome::refused;
    QString problem_;
    QString migrationProblem_;
    std::optional<DataFolder> dataFolder_;
    std::unique_ptr<SingleInstance> instance_;
};
