#pragma once

// A blocking pause, behind an interface so tests do not wait.
class Pause {
public:
    virtual ~Pause() = default;
    virtual void pause(int milliseconds) = 0;
};

class SystemPause : public Pause {
public:
    void pause(int milliseconds) override;
};

// The pause of a program with windows: whatever the windows asked of the
// window system before it is shown first, so the screen does not stand still
// in an older state while the program sleeps.
class WindowSystemPause : public Pause {
public:
    void pause(int milliseconds) override;
};
