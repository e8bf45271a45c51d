// The agent server's status chip in the Integrations pane: the status icon in
// its colour beside the status text, on a rounded, faintly filled chip as
// wide as the whole text.
#pragma once

#include "panels/MCPSettingsPaneModel.h"

#include <QWidget>

class MCPStatusChip : public QWidget {
public:
    explicit MCPStatusChip(QWidget* parent = nullptr);

    void setChip(const MCPSettingsPaneModel::Chip& chip);
    const MCPSettingsPaneModel::Chip& chip() const { return chip_; }

    // The text as drawn at the chip's width: shortened in the middle when
    // the chip is narrower than the whole text.
    QString shownText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textArea() const;

    MCPSettingsPaneModel::Chip chip_;
};
