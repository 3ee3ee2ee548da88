#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <functional>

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
        QString description;             // for screen readers only
        QWidget* parent = nullptr;       // the window that asked
        bool overVisibleWindow = false;  // its parent was on screen
    };

    QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                     const QString& text,
                                     QMessageBox::StandardButtons buttons) override {
        return showDescribed(parent, icon, title, text, QString(), buttons);
    }

    QMessageBox::StandardButton showDescribed(QWidget* parent, QMessageBox::Icon icon,
                                              const QString& title, const QString& text,
                                              const QString& description,
                                              QMessageBox::StandardButtons buttons) override {
        shown.append(
            Shown{icon, title, text, buttons, description, parent, parent && parent->isVisible()});
        if (onShown) onShown();
        if (!nextAnswers.isEmpty()) return nextAnswers.takeFirst();
        for (unsigned bit = 1; bit != 0; bit <<= 1) {
            if (buttons.toInt() & bit) return static_cast<QMessageBox::StandardButton>(bit);
        }
        return QMessageBox::NoButton;
    }

    QList<QMessageBox::StandardButton> nextAnswers;
    // Runs while the box is up, as what a window manager does meanwhile.
    std::function<void()> onShown;
    QList<Shown> shown;
};
