/*
 * Lays out the Integrations pane once in the constructor and fills in its changing parts from the
 * model in refresh. Clicks on the switch and the copy buttons call the model, whose changed signal
 * runs refresh again; showing the pane runs it too. The client rows, the install notice and the
 * manual JSON sit inside setup_, so one visibility call shows or hides them together. Labels and
 * buttons for the clients live in arrays indexed by the Client value.
 */
#include "panels/MCPSettingsPane.h"

#include "panels/MCPSettingsPaneModel.h"
#include "panels/MCPStatusChip.h"
#include "panels/PanelIcons.h"
#include "panels/SettingsPaneLayout.h"
#include "platform/Appearance.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

using namespace SettingsPaneLayout;
using MCPClientInstall::Client;

namespace {

// An on/off switch: a rounded track with a round knob, filled with the
// accent colour while on.
class ToggleSwitch : public QAbstractButton {
public:
    explicit ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
    {
        // Makes a click flip the checked state, which clicked then passes on as its bool.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(38, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 38 by 22 widget leaves a 36 by 20 track after the one-pixel inset. The knob is 20 -
        // 4 = 16 wide and sits at x = 3 when off and at 37 - 2 - 16 = 19 when on, two pixels from
        // the track's edge either way.
        const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
        // A faint tint of the text colour, so the off track stands out on both light and dark
        // backgrounds.
        QColor off = palette().color(QPalette::WindowText);
        off.setAlphaF(0.18f);
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? palette().color(QPalette::Highlight) : off);
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const double knob = track.height() - 4;
        const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    }
};

// An icon beside a line of text for labels such as the notices.
QWidget* iconLabel(const QString& symbol, TextTone iconTone, ToneLabel* text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(row);
    // The pixmap is drawn once, in the application palette's colours at the time of building.
    icon->setPixmap(PanelIcons::symbol(symbol, toneColor(iconTone, QApplication::palette()))
                        .pixmap(QSize(12, 12)));
    // Aligned to the top, so the icon stays beside the first line when the text wraps.
    layout->addWidget(icon, 0, Qt::AlignTop);
    // The caller may have created the label under another parent; from here on the row owns it,
    // and hiding the row hides the text.
    text->setParent(row);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    return row;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

MCPSettingsPane::MCPSettingsPane(MCPSettingsPaneModel& model, QWidget* parent)
    : QWidget(parent), model_(model), switch_(new ToggleSwitch(this)),
      chip_(new MCPStatusChip(this)), setup_(new QWidget(this)),
      copyJSON_(new QPushButton(QStringLiteral("Copy JSON"), this)), manualJSON_(new QLabel(this))
{
    auto* pane = group(16);
    setLayout(pane);

    auto* header = group(6);
    header->addWidget(heading(QStringLiteral("Integrations"), this));
    header->addWidget(body(QStringLiteral("Let coding agents read, reuse, and save Quillory "
                                          "snippets over a local MCP server."),
                           this));
    pane->addLayout(header);

    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(10);
    switchRow->addWidget(switch_, 0, Qt::AlignTop);
    auto* switchLabel = group(2);
    switchLabel->addWidget(subheadline(QStringLiteral("Enable MCP server"), this));
    switchLabel->addWidget(
        caption(QStringLiteral("Turning it on starts the loopback server."), this));
    switchRow->addLayout(switchLabel, 1);
    pane->addLayout(switchRow);
    // Uses clicked and not toggled: setChecked in refresh emits toggled but not clicked, so only
    // the user's own action reaches the model.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) { model_.setEnabled(on); });

    auto* status = group(8);
    status->addWidget(chip_, 0, Qt::AlignLeft);
    readOnlyNotice_ = iconLabel(QStringLiteral("pencil.slash"), TextTone::secondary,
                                caption(QStringLiteral("Reads are live. To let agents save "
                                                       "snippets, keep the main Quillory window "
                                                       "open."),
                                        this),
                                this);
    status->addWidget(readOnlyNotice_);
    pane->addLayout(status);

    auto* setupLayout = group(16);
    // Widgets from here on are parented to setup_ and not to the pane, so that they hide with it.
    setup_->setLayout(setupLayout);
    setupLayout->addWidget(divider(setup_));
    auto* clients = group(10);
    clients->addWidget(subheadline(QStringLiteral("Set up a client"), setup_));
    clients->addWidget(caption(QStringLiteral("Copy Quillory's setup for each client, then run it "
                                              "(or paste the config) and restart the client."),
                               setup_));
    for (Client client : MCPClientInstall::allClients()) {
        // The Client value is the array index, so values must stay within 0 to 3; a further client
        // needs larger arrays in the header.
        const auto index = std::size_t(client);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* names = group(2);
        auto* name = new QHBoxLayout;
        name->setSpacing(5);
        auto* icon = new QLabel(setup_);
        icon->setPixmap(PanelIcons::symbol(MCPSettingsPaneModel::icon(client),
                                           toneColor(TextTone::primary, QApplication::palette()))
                            .pixmap(QSize(14, 14)));
        name->addWidget(icon);
        name->addWidget(new ToneLabel(MCPSettingsPaneModel::displayName(client), subheadlinePoints,
                                      TextTone::primary, setup_));
        name->addStretch(1);
        names->addLayout(name);
        // Created empty, like the button below; refresh sets the text from the model's row.
        instructions_[index] = caption({}, setup_, TextTone::tertiary);
        names->addWidget(instructions_[index]);
        row->addLayout(names, 1);
        row->addSpacing(8);
        copyButtons_[index] = new QPushButton(setup_);
        row->addWidget(copyButtons_[index], 0, Qt::AlignTop);
        clients->addLayout(row);
        // The client is captured by value because the loop variable is gone by the time the button
        // is clicked.
        connect(copyButtons_[index], &QPushButton::clicked, this,
                [this, client] { model_.copySetup(client); });
    }
    // Kept as its own member because iconLabel returns only the row, while refresh has to change
    // the text inside it.
    installNoticeText_ = caption({}, setup_, TextTone::green);
    installNotice_ = iconLabel(QStringLiteral("checkmark.circle.fill"), TextTone::green,
                               installNoticeText_, setup_);
    clients->addWidget(installNotice_);
    setupLayout->addLayout(clients);
    setupLayout->addWidget(divider(setup_));

    auto* manual = group(8);
    auto* manualHeader = new QHBoxLayout;
    manualHeader->addWidget(subheadline(QStringLiteral("Manual setup"), setup_));
    manualHeader->addStretch(1);
    // The initializer list made the button a child of the pane; under setup_ it hides with the
    // rest of the section.
    copyJSON_->setParent(setup_);
    copyJSON_->setFlat(true);
    manualHeader->addWidget(copyJSON_);
    manual->addLayout(manualHeader);
    manual->addWidget(caption(QStringLiteral("For any other HTTP-MCP client. Codex CLI and Claude "
                                             "Desktop instead use the npx mcp-remote bridge shown "
                                             "above."),
                              setup_));
    manualJSON_->setParent(setup_);
    // Plain text stops QLabel from guessing at rich text, so the JSON appears exactly as it will
    // be copied.
    manualJSON_->setTextFormat(Qt::PlainText);
    manualJSON_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(Appearance::qtPointSize(captionPoints));
    manualJSON_->setFont(mono);
    manualJSON_->setMargin(8);
    // Without the fill, the background role set below would not be painted.
    manualJSON_->setAutoFillBackground(true);
    manualJSON_->setBackgroundRole(QPalette::AlternateBase);
    manual->addWidget(manualJSON_);
    setupLayout->addLayout(manual);
    connect(copyJSON_, &QPushButton::clicked, this, [this] { model_.copyManualJSON(); });
    pane->addWidget(setup_);
    // Takes up the spare height, so the content stays at the top while the setup section is
    // hidden.
    pane->addStretch(1);

    connect(&model_, &MCPSettingsPaneModel::changed, this, &MCPSettingsPane::refresh);
    // The model signals only changes, so the first values are pulled in here.
    refresh();
}

QPushButton* MCPSettingsPane::copyButton(Client client) const
{
    return copyButtons_[std::size_t(client)];
}

QString MCPSettingsPane::chipText() const
{
    return chip_->chip().text;
}

QString MCPSettingsPane::installNoticeText() const
{
    // isHidden reports the row's own flag. isVisible would also be false while the pane itself
    // isn't on screen, and the notice would then read as empty.
    return installNotice_->isHidden() ? QString() : installNoticeText_->text();
}

void MCPSettingsPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}

void MCPSettingsPane::refresh()
{
    // A click has already flipped the switch by itself; this sets it to what the model reports.
    switch_->setChecked(model_.isEnabled());
    chip_->setChip(model_.chip());
    readOnlyNotice_->setVisible(model_.showsReadOnlyNotice());
    setup_->setVisible(model_.showsSetup());
    // The rows are filled even while the section is hidden, so they are up to date when it
    // appears.
    for (Client client : MCPClientInstall::allClients()) {
        const MCPSettingsPaneModel::ClientRow row = model_.clientRow(client);
        const auto index = std::size_t(client);
        instructions_[index]->setText(row.instruction);
        copyButtons_[index]->setText(row.actionLabel);
        copyButtons_[index]->setEnabled(row.enabled);
    }
    const auto& notice = model_.installNotice();
    // Without a notice the text is emptied and the whole row, icon included, is hidden.
    installNoticeText_->setText(notice.value_or(QString()));
    installNotice_->setVisible(notice.has_value());
    manualJSON_->setText(model_.manualJSON());
}
