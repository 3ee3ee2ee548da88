#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include "messageboxes.h"

// Records every box; answers with the queued answers in order, then with the
// lowest-valued button of the box (Ok; Retry before Cancel).
class FakeMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        bool overVisibleWindow = false;  // its parent was on screen
    };

    QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                     const QString& text,
                                     QMessageBox::StandardButtons buttons) override {
        shown.append(Shown{icon, title, text, buttons, parent && parent->isVisible()});
        if (!nextAnswers.isEmpty()) return nextAnswers.takeFirst();
        for (unsigned bit = 1; bit != 0; bit <<= 1) {
            if (buttons.toInt() & bit) return static_cast<QMessageBox::StandardButton>(bit);
        }
        return QMessageBox::NoButton;
    }

    QList<QMessageBox::StandardButton> nextAnswers;
    QList<Shown> shown;
};
