// The small success message of backup and restore, shown at the top of the
// detail column: a checkmark and one line of text, fading in and out.
#pragma once

#include <QFrame>

class QLabel;
class QPropertyAnimation;

class BackupBanner : public QFrame {
    Q_OBJECT
public:
    explicit BackupBanner(QWidget* parent = nullptr);

    QString text() const;
    // Shows `text`, or fades away for an empty text.
    void present(const QString& text);

private:
    QLabel* label_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;
};
