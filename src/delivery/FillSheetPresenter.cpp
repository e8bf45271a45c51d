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
    if (dialog_) {
        // Closing may happen inside a signal of the form itself.
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    const auto& snippet = actions_.variableFillSnippet();
    if (!snippet)
        return;
    auto* view = new VariableFillSheetView(*snippet, actions_.fillAnswers());
    if (actions_.variableFillEdited())
        view->showNotice(VariableFillSheet::editedNotice);
    dialog_ = new FillSheetDialog(view, window_);
    connect(dialog_, &FillSheetDialog::cancelRequested, &actions_, &CardActions::cancelFillSheet);
    connect(view, &VariableFillSheetView::copyRequested, &actions_, &CardActions::commitFillSheet);
    dialog_->open();
}
