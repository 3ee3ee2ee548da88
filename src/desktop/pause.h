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
