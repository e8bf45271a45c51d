/*
 * Lays out the Data pane and passes its clicks on as signals. It touches no files itself: backing
 * up, restoring and opening a folder are left to whoever connects to the signals. The folder paths
 * are taken once, at construction, and shown in a shortened form, while the signal carries the
 * full path.
 */
#include "panels/SettingsDataPane.h"

#include "panels/SettingsPaneLayout.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>

using namespace SettingsPaneLayout;

SettingsDataPane::SettingsDataPane(const Folders& folders, QWidget* parent)
    : QWidget(parent), backUp_(new QPushButton(QStringLiteral("Back Up Library…"), this)),
      restore_(new QPushButton(QStringLiteral("Restore Library…"), this))
{
    auto* pane = group(14);
    setLayout(pane);
    pane->addWidget(heading(QStringLiteral("Data"), this));
    pane->addWidget(body(QStringLiteral("Your library is stored locally on this computer. Back "
                                        "up before major changes or when moving to another "
                                        "computer."),
                         this));
    pane->addWidget(body(QStringLiteral("Restore replaces your entire library. Quillory saves a "
                                        "safety backup automatically before any restore."),
                         this));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    backUp_->setDefault(true);
    buttons->addWidget(backUp_);
    buttons->addWidget(restore_);
    buttons->addStretch(1);
    pane->addLayout(buttons);
    connect(backUp_, &QAbstractButton::clicked, this, &SettingsDataPane::backUpRequested);
    connect(restore_, &QAbstractButton::clicked, this, &SettingsDataPane::restoreRequested);

    const QString home = QDir::homePath();
    const std::pair<QString, QString> places[] = {
        {QStringLiteral("Library: "), folders.library},
        {QStringLiteral("Safety backups: "), folders.backups}};
    for (const auto& [label, folder] : places) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // The label is given the row's spare width and wraps, and its text can be selected with
        // the mouse so that a path can be copied.
        ToneLabel* path = caption(label + displayedFolder(folder, home), this, TextTone::tertiary);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(path, 1);
        auto* open = new QPushButton(QStringLiteral("Open Folder"), this);
        row->addWidget(open, 0, Qt::AlignTop);
        // The lambda needs its own copy of the path, because `places` ends with the constructor
        // while the button lives on. The init-capture also gives the structured binding a name
        // that can be captured.
        connect(open, &QAbstractButton::clicked, this,
                [this, folder = folder] { emit openFolderRequested(folder); });
        pane->addLayout(row);
    }
    pane->addStretch(1);
}

QString SettingsDataPane::displayedFolder(const QString& path, const QString& home)
{
    // Cleaning first removes doubled and trailing slashes, so the comparison with home and the
    // slash added at the end work on one form.
    QString shown = QDir::cleanPath(path);
    // The slash after home keeps a sibling out: with home "/home/ann", "/home/anna/x" stays as it
    // is, while "/home/ann/x" becomes "~/x/" and home itself "~/". An empty home shortens nothing,
    // as otherwise every absolute path would match.
    if (!home.isEmpty() && (shown == home || shown.startsWith(home + QLatin1Char('/'))))
        shown = QLatin1Char('~') + shown.mid(home.size());
    return shown + QLatin1Char('/');
}
