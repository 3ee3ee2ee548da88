#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Every modal message box of the program goes through here, so tests answer
// them in advance instead of clicking. A box belongs to the window that asks
// (`parent`), which gets the keyboard back when the box is gone.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon,
                                             const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons) = 0;
    // The same box with `description` for screen readers only: what the box
    // means beyond its visible text.
    virtual QMessageBox::StandardButton showDescribed(QWidget* parent, QMessageBox::Icon icon,
                                                      const QString& title, const QString& text,
                                                      const QString& description,
                                                      QMessageBox::StandardButtons buttons) {
        Q_UNUSED(description);
        return show(parent, icon, title, text, buttons);
    }
};

class QtMessageBoxes : public MessageBoxes {
public:
    QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                     const QString& text,
                                     QMessageBox::StandardButtons buttons) override;
    QMessageBox::StandardButton showDescribed(QWidget* parent, QMessageBox::Icon icon,
                                              const QString& title, const QString& text,
                                              const QString& description,
                                              QMessageBox::StandardButtons buttons) override;
};

// Gives the keyboard back to the window of `widget` after a modal box: a
// window manager may hand it to another window of the program instead.
void takeBackKeyboard(QWidget* widget);
