/*
 * Asks the user the main window's questions in modal dialogs built on the stack. Each method
 * blocks in exec(), whose nested event loop keeps running other events, and then turns the outcome
 * into a return value. The quit question is also reachable through quitQuestion_ while it is open,
 * so that it can be ended from elsewhere.
 */
#include "app/MainWindowDialogs.h"

#include "library/LibraryArchive.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

std::optional<QString> StandardMainWindowDialogs::saveBackupPath(QWidget* parent,
                                                                 const QString& proposedName)
{
    QFileDialog dialog(parent, QObject::tr("Back Up Library"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Quillory Library (*.%1)").arg(archiveFileExtension));
    dialog.setDefaultSuffix(archiveFileExtension);
    dialog.setDirectory(QDir::homePath());
    // The extension is appended here, so proposedName must come without one; the default suffix
    // above covers a name the user types without any.
    dialog.selectFile(proposedName + QLatin1Char('.') + archiveFileExtension);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

LibraryIOCoordinator::ImportResult StandardMainWindowDialogs::openRestoreFile(QWidget* parent)
{
    QFileDialog dialog(parent, QObject::tr("Restore Library"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(LibraryIOCoordinator::importNameFilters());
    dialog.setDirectory(QDir::homePath());
    // A dismissed panel becomes a cancelled PanelError, which callers can tell apart from a
    // failure.
    if (dialog.exec() != QDialog::Accepted)
        return failure(LibraryIOCoordinator::PanelError::cancelledByUser());
    return dialog.selectedFiles();
}

bool StandardMainWindowDialogs::confirmRestore(QWidget* parent, const QString& message)
{
    const QString title = QStringLiteral("Replace your library?");
    // The message names a file: shown as plain text, never interpreted.
    QMessageBox box(QMessageBox::Question, title, message, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* replace =
        box.addButton(QStringLiteral("Replace Library"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Enter and Escape both land on Cancel, so replacing the library takes a deliberate choice.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

void StandardMainWindowDialogs::showError(QWidget* parent, const QString& title,
                                          const QString& message)
{
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    box.exec();
}

bool StandardMainWindowDialogs::confirmQuitUnsaved(QWidget* parent, const QString& text,
                                                   const QString& details)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quit Quillory?"), text,
                    QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    // This call creates the informative label, so it must precede the lookup below; setTextFormat
    // on the box covers the main text alone.
    box.setInformativeText(details);
    // The details name a file: shown as plain text, never interpreted.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QPushButton* quit =
        box.addButton(QStringLiteral("Quit Without Saving"), QMessageBox::DestructiveRole);
    QPushButton* keep =
        box.addButton(QStringLiteral("Keep Quillory Open"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    // Set before exec() blocks, so that withdrawQuitQuestion can reach the open box from the
    // nested event loop.
    quitQuestion_ = &box;
    box.exec();
    return box.clickedButton() == quit;
}

void StandardMainWindowDialogs::withdrawQuitQuestion()
{
    // Ends the exec() in confirmQuitUnsaved without a click on the quit button, so that call
    // returns false, as if the user had kept the program open. With no question open, nothing
    // happens.
    if (quitQuestion_)
        quitQuestion_->done(QMessageBox::Cancel);
}
