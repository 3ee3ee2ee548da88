#pragma once

class QWidget;

// Window translucency, K in 0..255. Without a compositing window manager it
// has no visible effect and the window stays opaque; where the platform has
// no window opacity at all (Wayland) the calls do nothing.
class WindowOpacity {
public:
    virtual ~WindowOpacity() = default;
    virtual void setOpacity(QWidget* window, int k) = 0;
    // End translucency: the window draws fully opaque again.
    virtual void makeOpaque(QWidget* window) = 0;
};

class QtWindowOpacity : public WindowOpacity {
public:
    void setOpacity(QWidget* window, int k) override;
    void makeOpaque(QWidget* window) override;
};
