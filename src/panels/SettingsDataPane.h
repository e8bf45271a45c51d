// The Data pane of Settings: Back Up and Restore, which the main window
// carries out, and where the library and its safety backups live, each with
// a button that opens the folder in the file manager.
#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

class SettingsDataPane : public QWidget {
    Q_OBJECT
public:
    struct Folders {
        QString library;
        QString backups;
    };

    SettingsDataPane(const Folders& folders, QWidget* parent = nullptr);

    QPushButton* backUpButton() const { return backUp_; }
    QPushButton* restoreButton() const { return restore_; }

    // "/home/ann/.local/share/Quillory" as "~/.local/share/Quillory/".
    static QString displayedFolder(const QString& path, const QString& home);

signals:
    void backUpRequested();
    void restoreRequested();
    void openFolderRequested(const QString& folder);

private:
    QPushButton* backUp_ = nullptr;
    QPushButton* restore_ = nullptr;
};
