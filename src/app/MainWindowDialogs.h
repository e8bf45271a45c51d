// The modal questions the main window asks: the save and open panels of
// backup and restore, the restore confirmation, the question before a quit
// that would leave the library unsaved, and error alerts. Behind an
// interface so that tests answer them without a screen.
#pragma once

#include "app/LibraryIOCoordinator.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

class MainWindowDialogs {
public:
    virtual ~MainWindowDialogs() = default;

    // The chosen path, or nullopt when cancelled.
    virtual std::optional<QString> saveBackupPath(QWidget* parent, const QString& proposedName) = 0;
    virtual LibraryIOCoordinator::ImportResult openRestoreFile(QWidget* parent) = 0;
    // True for "Replace Library".
    virtual bool confirmRestore(QWidget* parent, const QString& message) = 0;
    virtual void showError(QWidget* parent, const QString& title, const QString& message) = 0;
    // True for "Quit Without Saving".
    virtual bool confirmQuitUnsaved(QWidget* parent, const QString& text,
                                    const QString& details) = 0;
    // Closes the quit question that is up, if any, answered with false.
    virtual void withdrawQuitQuestion() = 0;
};

class StandardMainWindowDialogs final : public MainWindowDialogs {
public:
    std::optional<QString> saveBackupPath(QWidget* parent, const QString& proposedName) override;
    LibraryIOCoordinator::ImportResult openRestoreFile(QWidget* parent) override;
    bool confirmRestore(QWidget* parent, const QString& message) override;
    void showError(QWidget* parent, const QString& title, const QString& message) override;
    bool confirmQuitUnsaved(QWidget* parent, const QString& text, const QString& details) override;
    void withdrawQuitQuestion() override;

private:
    QPointer<QMessageBox> quitQuestion_;
};
