/*
 * Shows one of four pages under a toolbar: the card list, the editor, the coloured read view or a
 * blank read view. User input goes to the pane model, the window or the card actions, and their
 * change signals lead back to refreshPane(), which works out the toolbar, page and popovers from
 * the current state. The editor is filled late: loadEditor() marks its text as outdated and
 * fillEditor() puts the working copy in once the editor is shown or needed. Popovers follow flags
 * in the model, so their callbacks change the model and leave closing to syncPopovers().
 */
#include "app/DetailView.h"

#include "app/MainWindowState.h"
#include "app/SnippetCardValues.h"
#include "app/SnippetListScreen.h"
#include "delivery/AppPortMonitor.h"
#include "delivery/CardActions.h"
#include "delivery/FillSheetPresenter.h"
#include "editor/CodeBlockPopover.h"
#include "editor/FocusAwareTextView.h"
#include "editor/FormatPopover.h"
#include "editor/LaunchPopover.h"
#include "editor/SnippetDescriptionViews.h"
#include "editor/SnippetEditor.h"
#include "editor/SnippetHighlightedDocumentView.h"
#include "editor/SyntaxPaletteStore.h"
#include "editor/VariableAutocompletePanel.h"
#include "library/LibraryStore.h"
#include "platform/Appearance.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Takes every click in the column while the sidebar renames a row.
class RenameShield : public QWidget {
public:
    // The callback is called without a check, so it must not be empty.
    explicit RenameShield(std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), onClick_(std::move(onClick))
    {
        // Without a background of its own the shield leaves the pane beneath it visible.
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepting the press keeps it from travelling on to the parent widget.
        event->accept();
        onClick_();
    }

private:
    std::function<void()> onClick_;
};

// The editor's page: a click on the empty area around the editor focuses it
// in edit mode.
class EditorPage : public QWidget {
public:
    // Presses that the editor inside does not accept arrive here. The model ignores them outside
    // edit mode and otherwise asks for focus through focusEditorRequested.
    EditorPage(DetailPaneModel& model, QWidget* parent) : QWidget(parent), model_(model) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        model_.backgroundClicked();
        event->accept();
    }

private:
    DetailPaneModel& model_;
};

} // namespace

// The pages are built first, then the connections, and the first load and refresh come last,
// because the slots use the pages without checking for them.
DetailView::DetailView(Services services, QWidget* parent)
    : QWidget(parent), services_(services),
      model_(services.window, services.cardActions, services.clipboard),
      rows_(services.window.library()), shownScheme_(services.appearance.current())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar_ = new DetailToolbar(this);
    layout->addWidget(toolbar_);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_, 1);

    list_ = new SnippetListScreen(rows_,
                                  {services.portMonitor, services.cardActions.revertController(),
                                   services.palettes, services.preferences, services.highlighter,
                                   services.clipboard, services.appearance, services.timers},
                                  SnippetListScreenModel::Timing(), stack_);
    stack_->addWidget(list_);

    editorPage_ = new EditorPage(model_, stack_);
    auto* editorLayout = new QVBoxLayout(editorPage_);
    editorLayout->setContentsMargins(0, 0, 0, 8);
    editor_ = new SnippetEditor(services.highlighter, services.timers, editorPage_);
    editorLayout->addWidget(editor_);
    stack_->addWidget(editorPage_);

    document_ = new SnippetHighlightedDocumentView(services.highlighter, stack_);
    stack_->addWidget(document_);

    // The read page for a snippet whose text is blank: the description, which can still be edited,
    // above a placeholder line.
    auto* blankScroll = new QScrollArea(stack_);
    blankScroll->setWidgetResizable(true);
    blankScroll->setFrameShape(QFrame::NoFrame);
    blankRead_ = blankScroll;
    auto* blankContent = new QWidget(blankScroll);
    auto* blankLayout = new QVBoxLayout(blankContent);
    blankLayout->setContentsMargins(40, 20, 40, 0);
    blankLayout->setSpacing(0);
    blankReadDescription_ = new SnippetDescriptionViews::EditorRow(QString(), false, blankContent);
    blankLayout->addWidget(blankReadDescription_);
    auto* noContent = new QLabel(tr("No snippet content yet."), blankContent);
    QFont f = noContent->font();
    f.setPixelSize(14);
    noContent->setFont(f);
    noContent->setForegroundRole(QPalette::PlaceholderText);
    noContent->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    noContent->setMinimumHeight(120);
    blankLayout->addWidget(noContent);
    blankLayout->addStretch(1);
    blankScroll->setWidget(blankContent);
    stack_->addWidget(blankRead_);

    // The callback is looked up at the moment of the click, so setSidebarRenaming() can replace it
    // without touching the shield.
    renameShield_ = new RenameShield(
        [this] {
            if (commitRename_)
                commitRename_();
        },
        this);
    renameShield_->hide();
    fillSheet_ = new FillSheetPresenter(services.cardActions, this);

    // The list's actions. Each names its snippet by identifier and finds it
    // in the library when it runs; copies, launches and app starts run after
    // the card's own event handling has finished.
    connect(list_, &SnippetListScreen::showCreateSnippet, &model_,
            &DetailPaneModel::showCreateSnippet);
    CardActions& actions = services_.cardActions;
    connect(list_, &SnippetListScreen::copyBlock, &actions, &CardActions::handleCardPress,
            Qt::QueuedConnection);
    connect(list_, &SnippetListScreen::editSnippet, this, [this](const QUuid& id, bool read) {
        // The editor is given the snippet as the library holds it now, not as the card showed it.
        // If it has gone since, the click does nothing.
        if (const std::optional<FoundSnippet> found =
                services_.window.library().value().findSnippet(id))
            services_.window.editSnippet(found->snippet, read);
    });
    connect(list_, &SnippetListScreen::deleteSnippet, this,
            [this](const QUuid& id) { services_.window.deleteSnippet(id); });
    connect(list_, &SnippetListScreen::moveSnippet, this,
            [this](const QUuid& id, const QUuid& from, const QUuid& to,
                   const std::optional<QUuid>& before) {
                services_.window.moveSnippet(id, from, to, before);
            });
    connect(list_, &SnippetListScreen::setLaunchTarget, this,
            [this](const QUuid& id, const std::optional<LaunchTarget>& target) {
                services_.window.setLaunchTarget(id, target);
            });
    connect(list_, &SnippetListScreen::startApp, &actions, &CardActions::startApp,
            Qt::QueuedConnection);
    connect(list_, &SnippetListScreen::stopApp, &actions, &CardActions::stopApp,
            Qt::QueuedConnection);
    connect(list_, &SnippetListScreen::openApp, &actions, &CardActions::openRunningApp,
            Qt::QueuedConnection);

    // The signal only tells that something changed; the handler reads the current card from the
    // actions. The suppressed card below works the same way.
    connect(&actions, &CardActions::copiedCardIDChanged, this,
            [this] { list_->setCopiedCardID(services_.cardActions.copiedCardID()); });
    connect(&actions, &CardActions::suppressedCardIDChanged, this,
            [this] { list_->setSuppressedCardID(services_.cardActions.suppressedCardID()); });

    // The editor and the pane's working copy.
    connect(editor_, &SnippetEditor::textChanged, &model_, &DetailPaneModel::setSnippetContent);
    connect(editor_, &SnippetEditor::descriptionChanged, &model_,
            &DetailPaneModel::setSnippetDescription);
    connect(editor_, &SnippetEditor::focusChanged, &model_,
            &DetailPaneModel::setSnippetEditorFocused);
    connect(editor_, &SnippetEditor::customVariableCreated, &model_,
            &DetailPaneModel::registerCustomVariable);
    connect(blankReadDescription_, &SnippetDescriptionViews::EditorRow::descriptionChanged, &model_,
            &DetailPaneModel::setSnippetDescription);
    // The model emits this before its changed signal, so the editor is already marked as outdated
    // when refreshPane() picks the page and fills it.
    connect(&model_, &DetailPaneModel::workingCopyLoaded, this, &DetailView::loadEditor);
    connect(&model_, &DetailPaneModel::workingCopyChangedElsewhere, this, [this] {
        // An editor not yet filled takes the new text when it is.
        if (!editorFilled_)
            return;
        editor_->replaceText(model_.snippetContent());
        editor_->setDescription(model_.snippetDescription());
        editor_->setCustomVariables(model_.customVariables());
    });
    // After the edit has run its course in the text view: the paste or
    // keystroke that completed the block is still being handled now.
    connect(
        &model_, &DetailPaneModel::descriptionBlockTakenOut, this,
        [this] {
            // The values are read when the queued call runs, so text typed in between is part of
            // what is shown.
            editor_->showStoredText(model_.snippetContent());
            editor_->setDescription(model_.snippetDescription());
            editor_->setCustomVariables(model_.customVariables());
        },
        Qt::QueuedConnection);
    // The editor requests go through editor(), which fills the editor first. If a request reached
    // an unfilled editor, the later fill would overwrite what it inserted.
    connect(&model_, &DetailPaneModel::insertVariableRequested, this,
            [this] { editor()->insertVariableOpener(); });
    connect(&model_, &DetailPaneModel::codeBlockInsertRequested, this,
            [this](const QString& block) { editor()->insertCodeBlock(block); });
    connect(&model_, &DetailPaneModel::formatActionRequested, this,
            [this](const FormatAction& action) { editor()->applyFormatAction(action); });
    connect(&model_, &DetailPaneModel::focusEditorRequested, this,
            [this] { editor()->focusEditor(); });
    connect(&model_, &DetailPaneModel::changed, this, &DetailView::refreshPane);

    connect(toolbar_, &DetailToolbar::triggered, this, &DetailView::toolbarTriggered);

    MainWindowState& window = services_.window;
    connect(&window.navigation(), &NavigationState::selectionChanged, this,
            &DetailView::refreshList);
    // The model connected to this signal in its own constructor, and Qt calls slots in the order
    // they were connected. The model has therefore loaded or closed its working copy before the
    // pane is refreshed here.
    connect(&window, &MainWindowState::editingChanged, this, &DetailView::refreshPane);
    connect(&rows_, &SnippetListModel::pageChanged, this, &DetailView::refreshList);
    connect(&services_.palettes, &SyntaxPaletteStore::changed, this, &DetailView::refreshPane);
    // The model opens a snippet that is already being edited inside its constructor, before
    // anything was connected to its signals. That load is made up for here.
    if (model_.editingSnippetID() || window.isEditingSnippet())
        loadEditor();
    refreshList();
    refreshPane();
}

DetailView::~DetailView() = default;

QWidget* DetailView::currentPage() const
{
    return stack_->currentWidget();
}

// Null while the popover is not shown: syncPopovers() sets the pointer and dismiss() clears it.
// The same holds for the other two popovers.
CodeBlockPopover* DetailView::codeBlockPopover() const
{
    return codeBlockPopover_;
}

LaunchPopover* DetailView::launchPopover() const
{
    return launchPopover_;
}

FormatPopover* DetailView::formatPopover() const
{
    return formatPopover_;
}

void DetailView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The shield belongs to no layout, so its size has to follow the pane by hand.
    renameShield_->setGeometry(rect());
}

// Takes a picture of the leaving page and animates its opacity from 1 to 0. It has to run before
// the stack changes pages, while the leaving page is still the one shown.
void DetailView::fadeOut(QWidget* leaving)
{
    // A fade still running is dropped at once; its effect and animation are children of the
    // picture and go with it.
    delete modeFade_;
    // A duration of zero or less turns the fade off, and a hidden pane has nothing to fade.
    if (modeFadeMs_ <= 0 || !isVisible())
        return;
    // A picture rather than an effect on the page itself: the editor keeps
    // its own opacity effect until its first colouring.
    auto* picture = new QLabel(stack_);
    // Clicks during the fade pass through the picture to the page beneath.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setPixmap(leaving->grab());
    picture->setGeometry(leaving->geometry());
    auto* effect = new QGraphicsOpacityEffect(picture);
    picture->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", picture);
    fade->setDuration(modeFadeMs_);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // Deleting the picture also deletes its effect and this animation, so nothing else needs
    // cleaning up.
    connect(fade, &QPropertyAnimation::finished, picture, &QObject::deleteLater);
    picture->show();
    picture->raise();
    fade->start();
    modeFade_ = picture;
}

// The commit callback is replaced on each call, also when renaming ends. It may be empty, as the
// shield's handler checks it before calling.
void DetailView::setSidebarRenaming(bool renaming, std::function<void()> commit)
{
    commitRename_ = std::move(commit);
    renameShield_->setGeometry(rect());
    renameShield_->setVisible(renaming);
    // Raised each time, because the shield must lie above the toolbar and the page stack to
    // receive their clicks.
    if (renaming)
        renameShield_->raise();
}

// Brings the rows, title and add button in line with the selected list. Without a page the title
// is empty. The pane is refreshed too, since whether a snippet can be created also decides the
// toolbar's buttons.
void DetailView::refreshList()
{
    rows_.showList(services_.window.selectedListID());
    const std::optional<Prompt>& page = rows_.page();
    toolbar_->setTitle(page ? page->title : QString());
    list_->setCanCreateSnippet(services_.window.canCreateSnippet());
    refreshPane();
}

void DetailView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange && event->type() != QEvent::ApplicationPaletteChange)
        return;
    // A switch between light and dark colours the open snippet again.
    const ColorScheme scheme = services_.appearance.current();
    // Palette events also arrive when the scheme stays the same, and those need no new colouring
    // here. The test of the editor covers an event that comes before the constructor has made it.
    if (!editor_ || scheme == shownScheme_)
        return;
    shownScheme_ = scheme;
    editor_->setSyntaxPalette(services_.palettes.palette(scheme));
    editor_->setColorScheme(scheme);
    // The read view gets its palette and scheme from refreshPane(), so this call colours it again.
    refreshPane();
}

// Prepares the editor for a newly opened snippet. Its text goes in now only if the editor page is
// showing; a snippet opened for reading leaves the editor unfilled until edit mode or an editor
// request needs it.
void DetailView::loadEditor()
{
    const ColorScheme scheme = services_.appearance.current();
    shownScheme_ = scheme;
    editor_->setSyntaxPalette(services_.palettes.palette(scheme));
    editor_->setColorScheme(scheme);
    // A freshly opened snippet replaces whatever the editor held, focused or not.
    if (editor_->textView()->hasFocus())
        editor_->textView()->clearFocus();
    // The flag must be cleared before the call below, which would otherwise return without doing
    // anything. Going from one snippet straight to another keeps the editor page current, so that
    // case is filled right here.
    editorFilled_ = false;
    if (stack_->currentWidget() == editorPage_)
        fillEditor();
}

void DetailView::fillEditor()
{
    if (editorFilled_)
        return;
    // Set before the text goes in, so that a signal from the editor leading back to refreshPane()
    // does not start the fill again.
    editorFilled_ = true;
    editor_->setText(model_.snippetContent());
    editor_->setDescription(model_.snippetDescription());
    editor_->setCustomVariables(model_.customVariables());
}

// The way to the editor for anything that changes its text or focus: it holds the working copy by
// the time it is returned.
SnippetEditor* DetailView::editor()
{
    fillEditor();
    return editor_;
}

// Runs after every change of the model, and often when little has changed, so its steps must be
// harmless to repeat. An equal situation keeps the toolbar, the current page is not switched
// again, and an open popover stays.
void DetailView::refreshPane()
{
    const MainWindowState& window = services_.window;
    DetailToolbar::Situation situation;
    situation.isEditingSnippet = window.isEditingSnippet();
    situation.canCreateSnippet = window.canCreateSnippet();
    situation.isEditMode = model_.isEditMode();
    situation.launchTarget = model_.launchTarget();
    toolbar_->setSituation(situation);

    const ColorScheme scheme = services_.appearance.current();
    QWidget* page = list_;
    if (window.isEditingSnippet()) {
        if (model_.isEditMode()) {
            // Edit mode shows the editor even for blank text. In read mode, text of only spaces
            // and newlines counts as no content and leads to the blank page.
            page = editorPage_;
        } else if (model_.hasVisibleContent()) {
            page = document_;
        } else {
            blankReadDescription_->setDescription(model_.snippetDescription());
            page = blankRead_;
        }
    }
    // Everything in this block before setCurrentWidget() relies on the stack still naming the page
    // being left.
    if (stack_->currentWidget() != page) {
        // The list comes back as a fresh screen after the editor.
        if (stack_->currentWidget() == list_)
            list_->model().resetViewState();
        // Editing and reading the same snippet ease into each other.
        const QList<QWidget*> snippetPages{editorPage_, document_, blankRead_};
        // The list is not among these pages, so opening or closing a snippet switches at once, and
        // only a change between editing and reading fades.
        if (snippetPages.contains(stack_->currentWidget()) && snippetPages.contains(page))
            fadeOut(stack_->currentWidget());
        // The stack sizes only the page it shows, and only after showing it:
        // the page is shown at its size from the start, so that its text is
        // laid out once, at its own width.
        if (stack_->currentWidget() == document_)
            document_->release();
        page->setGeometry(stack_->contentsRect());
        stack_->setCurrentWidget(page);
    }
    if (page == editorPage_) {
        // Filled after the switch, when the page already has its final size.
        fillEditor();
    } else if (page == document_) {
        // The read view gets its content here and nowhere else, so a change of text, description
        // or palette reaches it only through a refresh.
        SnippetHighlightedDocumentView::Inputs inputs;
        inputs.request.content = model_.snippetContent();
        inputs.request.palette = services_.palettes.palette(scheme);
        inputs.request.scheme = scheme;
        inputs.request.fontSize = 15;
        inputs.description = model_.snippetDescription();
        document_->setInputs(inputs);
    }
    // Comes last because popovers are placed by toolbar buttons, which setSituation() may just
    // have replaced.
    syncPopovers();
}

// Each case only calls the model; what the press changes on screen comes back through signals.
// Done, for example, ends editing and can rebuild the toolbar while the pressed button is still
// handling its click.
void DetailView::toolbarTriggered(DetailToolbar::Action action)
{
    using A = DetailToolbar::Action;
    switch (action) {
    case A::showCreateSnippet:
        model_.showCreateSnippet();
        break;
    case A::insertVariable:
        model_.insertVariable();
        break;
    case A::openCodeBlockPopover:
        model_.openCodeBlockPopover();
        break;
    case A::openLaunchPopover:
        model_.openLaunchPopover();
        break;
    case A::openFormatPopover:
        model_.openFormatPopover();
        break;
    case A::undo:
        model_.undo();
        break;
    case A::redo:
        model_.redo();
        break;
    case A::enterReadMode:
        model_.enterReadMode();
        break;
    case A::enterEditMode:
        model_.enterEditMode();
        break;
    case A::done:
        model_.done();
        break;
    }
}

void DetailView::placePopover(QWidget* popover, DetailToolbar::Action anchor)
{
    // The size has to be settled first, since both positions below depend on the popover's width.
    popover->adjustSize();
    // Used when the anchor button is not shown: below the toolbar, 8 pixels in from the right
    // edge. With a pane 800 wide and a popover 300 wide, it starts at x = 492.
    QPoint at = mapToGlobal(QPoint(width() - popover->width() - 8, toolbar_->height()));
    // Centred under the button with a gap of 4 pixels. A button 30 wide and a popover 300 wide
    // give an offset of 15 - 150 = -135 from the button's left edge.
    if (const QToolButton* button = toolbar_->button(anchor))
        at = button->mapToGlobal(
            QPoint(button->width() / 2 - popover->width() / 2, button->height() + 4));
    popover->move(at);
    popover->show();
    popover->raise();
    popover->activateWindow();
}

namespace {

// Closes a popover the pane no longer shows, without it reporting a cancel.
template <class Popover> void dismiss(QPointer<Popover>& popover)
{
    Popover* shown = popover.data();
    // Cleared before hiding, so that the Hide event no longer matches in eventFilter() and is not
    // taken for a click outside.
    popover.clear();
    if (!shown)
        return;
    // The parent is the pane, which installed itself as filter on the format popover only. For the
    // other two popovers this call has no effect.
    shown->removeEventFilter(shown->parent());
    shown->hide();
    // Deletion is deferred because the popover's own callback is often what led here: it changes
    // the model, the model emits changed, and the refresh dismisses the popover while that
    // callback is still running.
    shown->deleteLater();
}

} // namespace

// Makes the popovers match the model's flags. One is closed when its flag is off or the pane is
// not in edit mode, and made when its flag is on and none exists. One already open is left alone,
// so the values it was made with are not updated by later refreshes.
void DetailView::syncPopovers()
{
    const bool editing = services_.window.isEditingSnippet() && model_.isEditMode();
    const ColorScheme scheme = services_.appearance.current();

    if (!(editing && model_.isCodeBlockPopoverPresented()))
        dismiss(codeBlockPopover_);
    else if (!codeBlockPopover_) {
        auto* popover = new CodeBlockPopover(model_.codeBlockLanguage(), model_.codeBlockInput(),
                                             services_.palettes.palette(scheme), scheme,
                                             services_.highlighter, services_.timers, this);
        popover->onLanguageChanged = [this](const QString& l) { model_.setCodeBlockLanguage(l); };
        popover->onCancel = [this] { model_.closeCodeBlockPopover(); };
        // Both fields are read from the popover itself, not from the argument, and stored in the
        // model first. insertCodeBlock() then builds the block from them and ends with this
        // popover being dismissed.
        popover->onInsert = [this, popover](const QString&) {
            model_.setCodeBlockLanguage(popover->language());
            model_.setCodeBlockInput(popover->input());
            model_.insertCodeBlock();
        };
        // The pointer is set before the popover is shown. Showing it can take focus from the
        // editor, which refreshes the pane, and that refresh must find the popover instead of
        // making a second one.
        codeBlockPopover_ = popover;
        placePopover(popover, DetailToolbar::Action::openCodeBlockPopover);
    }

    if (!(editing && model_.isLaunchPopoverPresented()))
        dismiss(launchPopover_);
    else if (!launchPopover_) {
        // The ports are read once, as the popover opens; ports taken while it is open are not
        // added.
        const QSet<int> taken = services_.window.takenAppPorts(model_.editingSnippetID());
        auto* popover = new LaunchPopover(model_.launchTarget(), model_.appRun(),
                                          model_.snippetContent(), taken, this);
        popover->onCancel = [this] { model_.closeLaunchPopover(); };
        // The model saves both settings, clears the flag and emits changed, which brings control
        // back here to dismiss the popover.
        popover->onSave = [this](const std::optional<LaunchTarget>& target,
                                 const std::optional<AppRun>& appRun) {
            model_.saveLaunchSettings(target, appRun);
        };
        launchPopover_ = popover;
        placePopover(popover, DetailToolbar::Action::openLaunchPopover);
    }

    if (!(editing && model_.isFormatPopoverPresented()))
        dismiss(formatPopover_);
    else if (!formatPopover_) {
        auto* popover = new FormatPopover(this);
        // The model passes the action on to the editor before it clears the flag, so the text is
        // formatted first and the popover is dismissed after.
        popover->onAction = [this](const FormatAction& action) {
            model_.applyFormatAction(action);
        };
        // A click outside closes the popup; the pane hears of it here.
        popover->installEventFilter(this);
        formatPopover_ = popover;
        placePopover(popover, DetailToolbar::Action::openFormatPopover);
    }
}

bool DetailView::eventFilter(QObject* watched, QEvent* event)
{
    // Only a Hide the pane did not cause gets past this test, as dismiss() clears the pointer
    // first. The popover is dropped before the model is told, so the refresh that follows finds
    // the flag off and nothing left to close.
    if (event->type() == QEvent::Hide && formatPopover_ && watched == formatPopover_.data()) {
        dismiss(formatPopover_);
        model_.closeFormatPopover();
    }
    // The event is still handed on, so the popover finishes its own hiding as usual.
    return QWidget::eventFilter(watched, event);
}
