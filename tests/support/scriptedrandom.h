#pragma once

#include <cmath>
#include <deque>
#include <functional>
#include <initializer_list>
#include <random>

#include "testengine.h"

// Plays back the given numbers in the order the engine asks for them, then
// carries on with `after`, or without it with a fixed-seed generator, so
// every run draws the same. Counts the reseeds.
class ScriptedRandom : public RandomSource {
public:
    explicit ScriptedRandom(std::initializer_list<float> script = {}, unsigned seed = 12345)
        : m_script(script), m_generator(seed) {}
    void push(std::initializer_list<float> values) { m_script.insert(m_script.end(), values); }
    void push(float value) { m_script.push_back(value); }

    void reseed() override { ++reseeds; }
    float next() override {
        if (!m_script.empty()) {
            const float r = m_script.front();
            m_script.pop_front();
            return r;
        }
        if (after) return after();
        return static_cast<float>(m_generator() >> 8) / 16777216.0f;
    }

    std::function<float()> after;
    int reseeds = 0;

private:
    std::deque<float> m_script;
    std::mt19937 m_generator;
};

// Numbers for `after`.
namespace RandomAfter {
// Always the same number.
inline std::function<float()> always(float r) {
    return [r] { return r; };
}
// A fixed spread over [0, 1), so draws of an unused position always end.
inline std::function<float()> spread() {
    return [r = 0.0f]() mutable {
        r = std::fmod(r + 0.381966f, 1.0f);
        return r;
    };
}
// Name tasks of `n` selected elements in listing order: position k for the
// k-th task.
inline std::function<float()> namesInListingOrder(int n) {
    return [n, drawn = 0, kindTurn = false]() mutable {
        kindTurn = !kindTurn;
        if (kindTurn) return 0.1f;  // kind 1: name
        return (drawn++ + 0.5f) / n;
    };
}
}  // namespace RandomAfter
