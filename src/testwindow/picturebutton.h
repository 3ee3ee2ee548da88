#pragma once

#include "canvas.h"

// A picture box that acts as a button and draws its own face: at rest, under
// the mouse (hot) and pressed (sunken). The window only tells it when the
// mouse moves over the window itself, which puts it back to rest.
class PictureButton : public Canvas {
    Q_OBJECT
public:
    enum class Face { Cross, Next, Question };

    struct Looks {
        QColor rest;
        QColor hot;
        QColor text;
        // The pressed colour: the hot one, or (for Next) the rest colour with
        // 200 more red, as the design reads it from the window under the button.
        bool pressedFromRest = false;
        // A release keeps the pressed colour instead of turning hot again.
        bool releaseKeepsColour = false;
        // Going back to rest happens even while the button is held down.
        bool restsWhilePressed = false;
    };

    PictureButton(Face face, const Looks& looks, QWidget* parent = nullptr);

    bool isSunken() const { return m_sunken; }
    QColor textColour() const { return m_looks.text; }

    // The rest colour follows the window's background (the Next button).
    void setRestColour(const QColor& colour);

    void showHot();
    void showPressed();
    void showReleased();
    void showRest();
    // Draws the face again in the present colours (after a size change).
    void redrawFace();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintIn(const QColor& background);

    Face m_face;
    Looks m_looks;
    bool m_sunken = false;
    bool m_leftDown = false;
};
