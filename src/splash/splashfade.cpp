/*
 * Moves the splash fade level one step per call and tells the caller whether to paint, turn or
 * finish.
 */
#include "splashfade.h"

SplashFade::Step SplashFade::tick() {
    if (m_finished) return Step::Finish;
    if (m_fadingOut) {
        m_level -= kStep;
        if (m_level >= kLowestLevel) return Step::Paint;
        m_finished = true;
        return Step::Finish;
    }
    m_level += kStep;
    if (m_level <= kTopLevel) return Step::Paint;
    // The level stays at 258 here; the first fade-out tick takes it back to 255.
    m_fadingOut = true;
    return Step::Turn;
}
