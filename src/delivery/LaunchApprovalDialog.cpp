/*
 * Builds the approval question for one launch and carries its answer back to the request. The
 * constructor lays out the wording, the preview and the buttons, while present() ties a dialog to
 * a LaunchApprovalRequest in both directions: finishing the dialog answers the request, and a
 * request answered elsewhere rejects the dialog. The approving buttons set decision_ before they
 * accept, so every other ending leaves its initial cancel in place.
 */
#include "delivery/LaunchApprovalDialog.h"

#include "delivery/LaunchApprovals.h"
#include "delivery/WaitingWindows.h"
#include "text/LineWrapFollower.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

LaunchApprovalDialog::LaunchApprovalDialog(const Snippet& snippet, const QString& preview,
                                           LaunchApproval::Asking asking,
                                           ButtonArming::Raised raised, QWidget* parent)
    : QDialog(parent)
{
    const bool appRun = LaunchApproval::isAppRun(snippet);
    const QString titleText = LaunchApproval::title(appRun, snippet.launchTarget, asking);
    setWindowTitle(titleText);

    title_ = new QLabel(titleText, this);
    // By default a QLabel detects rich text, so markup inside the wording would be rendered
    // instead of shown as characters.
    title_->setTextFormat(Qt::PlainText);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);

    informative_ = new QLabel(LaunchApproval::informativeText(snippet, asking), this);
    informative_->setTextFormat(Qt::PlainText);
    informative_->setWordWrap(true);

    command_ = new QPlainTextEdit(this);
    const QString shown = LaunchApproval::shownPreview(preview);
    // Lines read left to right whatever they start with, as the terminal shows them.
    QTextOption option = command_->document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    command_->document()->setDefaultTextOption(option);
    command_->setReadOnly(true);
    command_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    command_->setFont(LaunchApproval::commandFont());
    command_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    command_->setFrameShape(QFrame::StyledPanel);
    command_->document()->setDocumentMargin(8);
    std::optional<int> available;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        available = screen->availableGeometry().height();
    // The height is counted on the raw preview: the markers in the shown text replace no newline,
    // so the number of lines is the same. Lines that wrap are not counted, and the scroll bar
    // covers them.
    command_->setFixedSize(
        LaunchApproval::commandViewWidth,
        LaunchApproval::commandViewHeight(
            preview, LaunchApproval::commandLineHeight(LaunchApproval::commandFont()), available));
    // Last: each setting of the view above lays out again the text it holds.
    // A line Qt could break only by walking each run to its end is wrapped
    // anywhere.
    LineWrapFollower::putText(*command_, shown);

    always_ = new QPushButton(LaunchApproval::alwaysButtonTitle(appRun), this);
    once_ = new QPushButton(LaunchApproval::onceButtonTitle, this);
    cancel_ = new QPushButton(LaunchApproval::cancelButtonTitle, this);
    always_->setDefault(true);
    // decision_ has to be set before accept(), which emits finished: the handler in present()
    // reads decision() at that moment.
    connect(always_, &QPushButton::clicked, this, [this] {
        decision_ = LaunchApproval::Decision::always;
        accept();
    });
    connect(once_, &QPushButton::clicked, this, [this] {
        decision_ = LaunchApproval::Decision::once;
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    wayIn_ = new QLabel(this);
    arming_ = new ButtonArming(this, {always_, once_}, raised);
    arming_->setWayIn(wayIn_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(once_);
    buttons->addWidget(always_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(informative_);
    layout->addWidget(command_);
    layout->addWidget(wayIn_);
    layout->addLayout(buttons);
    // The dialog keeps to its size hint, so it follows its labels when their text changes and
    // can't be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

LaunchApprovalDialog* LaunchApprovalDialog::present(LaunchApprovalRequest& request,
                                                    WaitingWindows& waiting)
{
    auto* dialog = new LaunchApprovalDialog(request.snippet(), request.preview(), request.asking(),
                                            ButtonArming::Raised::onItsOwn);
    // The dialog has no parent and deletes itself when it finishes, so callers must not keep the
    // returned pointer beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    waiting.comeUp(dialog, dialog->arming(), WaitingWindows::Stance::blocksTheProgram);
    // The request deletes itself after its answer and may be gone before the dialog finishes.
    QPointer<LaunchApprovalRequest> asked(&request);
    connect(dialog, &QDialog::finished, dialog, [dialog, asked] {
        if (asked)
            asked->answer(dialog->decision());
    });
    // This and the connection above trigger each other: the dialog's answer emits answered, which
    // rejects the dialog once more. The request ignores every answer after its first, which ends
    // the round and keeps a cancel from replacing the real decision.
    connect(&request, &LaunchApprovalRequest::answered, dialog, &QDialog::reject);
    dialog->arming().show();
    return dialog;
}
