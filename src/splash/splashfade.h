#pragma once

// The fade sequence of the splash window, one call per timer tick: up by 3 from
// 0 while the level stays within 255, one tick to turn, down by 3 while it stays
// at 50 or more, then the end. 156 ticks in all.
class SplashFade {
public:
    enum class Step {
        Paint,   // show the window at level()
        Turn,    // the fade-in is over; nothing is painted on this tick
        Finish,  // the fade-out is over: hide, show the main window, close
    };

    Step tick();

    int level() const { return m_level; }
    bool fadingOut() const { return m_fadingOut; }
    bool finished() const { return m_finished; }

    static constexpr int kStep = 3;
    static constexpr int kTopLevel = 255;
    static constexpr int kLowestLevel = 50;

private:
    int m_level = 0;
    bool m_fadingOut = false;
    bool m_finished = false;
};
