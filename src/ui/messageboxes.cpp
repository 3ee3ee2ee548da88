/*
 * Shows real modal Qt message boxes and then hands the keyboard back to the window that asked;
 * show() is showDescribed() with an empty description, which sets none.
 */
#include "messageboxes.h"

#include <QPointer>

QMessageBox::StandardButton QtMessageBoxes::show(QWidget* parent, QMessageBox::Icon icon,
                                                 const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons) {
    return showDescribed(parent, icon, title, text, QString(), buttons);
}

QMessageBox::StandardButton QtMessageBoxes::showDescribed(QWidget* parent, QMessageBox::Icon icon,
                                                          const QString& title, const QString& text,
                                                          const QString& description,
                                                          QMessageBox::StandardButtons buttons) {
    // The parent may be destroyed while the box's own event loop runs; the guarded pointer is then
    // null and the keyboard is not taken back.
    const QPointer<QWidget> owner = parent;
    QMessageBox box(icon, title, text, buttons, parent);
    if (!description.isEmpty()) box.setAccessibleDescription(description);
    const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    if (owner) takeBackKeyboard(owner);
    return answer;
}

void takeBackKeyboard(QWidget* widget) {
    QWidget* window = widget->window();
    // A hidden or minimised window is left alone rather than raised just to regain focus.
    if (!window->isVisible() || window->isMinimized()) return;
    window->raise();
    window->activateWindow();
    // The control that had the keyboard before the box keeps it.
    if (QWidget* focus = window->focusWidget()) focus->setFocus(Qt::OtherFocusReason);
}
