#pragma once

#include <QPushButton>

// A command button of the administrator whose caption wraps onto a second
// line, as a graphical button's does. Its face is the window's colour under
// it (palette Button), flat, inside a raised edge: the style's own lightened
// shading would show a pale blue on the gradient.
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};
