#pragma once

#include "canvas.h"

// A picture box that acts as a button: it reports the mouse to the window and
// shows a sunken edge while pressed. Its face is drawn by the window.
class PictureButton : public Canvas {
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);

    bool isSunken() const { return m_sunken; }
    void setSunken(bool sunken);

    QColor textColour() const { return m_textColour; }
    void setTextColour(const QColor& colour) { m_textColour = colour; }

signals:
    void mouseMoved();
    void mousePressed(Qt::MouseButton button);
    void mouseReleased(Qt::MouseButton button);
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_sunken = false;
    bool m_leftDown = false;
    QColor m_textColour = Qt::white;
};
