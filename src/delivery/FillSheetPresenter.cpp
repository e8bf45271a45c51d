#include "delivery/FillSheetPresenter.h"

#include "delivery/CardActions.h"
#include "delivery/VariableFillSheet.h"
#include "delivery/VariableFillSheetView.h"

#include <QPainter>
#include <QVBoxLayout>

FillSheetDialog::FillSheetDialog(VariableFillSheetView* view, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), view_(view)
{
    setWindowTitle(VariableFillSheet::title);
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(view);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(view, &VariableFillSheetView::cancelRequested, this, &FillSheetDialog::cancelRequested);
}

void FillSheetDialog::replaceView(VariableFillSheetView* view)
{
    view->takeFocusFrom(*view_);
    // A form may go inside a signal of its own view.
    view_->hide();
    view_->deleteLater();
    view_ = view;
    layout()->addWidget(view);
    connect(view, &VariableFillSheetView::cancelRequested, this, &FillSheetDialog::cancelRequested);
    if (!isVisible())
        return;
    view->show();
    layout()->activate();
    adjustSize();
    VariableFillSheetView::keepOnScreen(*this);
}

void FillSheetDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QWidget* host = parentWidget() ? parentWidget()->window() : nullptr)
        move(host->frameGeometry().center() - rect().center());
}

void FillSheetDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // Without a window manager's frame, the sheet draws its own edge.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FillSheetDialog::reject()
{
    emit cancelRequested();
}

FillSheetPresenter::FillSheetPresenter(CardActions& actions, QWidget* window)
    : QObject(window), actions_(actions), window_(window)
{
    connect(&actions_, &CardActions::variableFillSnippetChanged, this, &FillSheetPresenter::update);
    update();
}

FillSheetPresenter::~FillSheetPresenter()
{
    if (dialog_)
        delete dialog_;
}

void FillSheetPresenter::update()
{
    const auto& snippet = actions_.variableFillSnippet();
    // The open form taking an edit of its snippet, which may come while the
    // user types in another program (an agent's update): the sheet says so
    // and stays as it is, its window neither shown again nor activated.
    if (dialog_ && snippet && actions_.variableFillEdited()) {
        dialog_->replaceView(makeView(*snippet));
        return;
    }
    if (dialog_) {
        // Closing may happen inside a signal of the form itself.
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    if (!snippet)
        return;
    dialog_ = new FillSheetDialog(makeView(*snippet), window_);
    connect(dialog_, &FillSheetDialog::cancelRequested, &actions_, &CardActions::cancelFillSheet);
    dialog_->open();
}

VariableFillSheetView* FillSheetPresenter::makeView(const Snippet& snippet)
{
    auto* view = new VariableFillSheetView(snippet, actions_.fillAnswers());
    if (actions_.variableFillEdited())
        view->showNotice(VariableFillSheet::editedNotice);
    connect(view, &VariableFillSheetView::copyRequested, &actions_, &CardActions::commitFillSheet);
    return view;
}
