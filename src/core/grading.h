#pragma once

#include <QString>

#include "taskkind.h"

// Accepted answer characters, by code page 1251 code.
bool litera(int code);

// Round half to even (6.5 -> 6, 7.5 -> 8).
int roundHalfEven(double value);

struct Grade {
    double raw = 0;  // correct * 12 / n
    int grade = 1;   // 1..12
};
// The grade of `correct` right answers out of `taskTotal` tasks.
Grade gradeFor(int correct, int taskTotal);

enum class Verdict { Wrong, Right };

// Typed against expected: exact, but case-blind for pronunciation tasks.
Verdict judgeAnswer(const QString& typed, const QString& expected, TaskKind kind);

// The table's mark of a verdict: "+" or "-".
QString markOf(Verdict verdict);
