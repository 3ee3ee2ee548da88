#pragma once

#include <QPushButton>

// A push button painted flat in its palette's Button colour with a 3D edge,
// as the window's design draws its buttons. The widget style would lighten a
// pale colour towards white in its gradient.
class GraphicalButton : public QPushButton {
    Q_OBJECT
public:
    explicit GraphicalButton(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
