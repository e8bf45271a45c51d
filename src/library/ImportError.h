// Why an archive could not be read, with the text the user is shown.
#pragma once

#include <QString>

class ImportError {
public:
    enum Kind { fileFromNewerVersion, corruptData, notValidJSON, unrecognizedFormat };

    static ImportError newerVersion(qint64 found, qint64 supported);
    static ImportError corrupt(const QString& reason);
    static ImportError invalidJSON();
    static ImportError unrecognized();

    Kind kind() const { return kind_; }
    // fileFromNewerVersion only.
    qint64 found() const { return found_; }
    qint64 supported() const { return supported_; }
    // corruptData only.
    const QString& reason() const { return reason_; }

    QString userMessage() const;

    bool operator==(const ImportError&) const = default;

private:
    explicit ImportError(Kind kind) : kind_(kind) {}
    Kind kind_;
    qint64 found_ = 0;
    qint64 supported_ = 0;
    QString reason_;
};
