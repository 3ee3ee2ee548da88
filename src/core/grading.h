#pragma once

#include <QString>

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

// "+" or "-": typed against expected, case-blind for pronunciation prompts.
QString judgeAnswer(const QString& typed, const QString& expected, const QString& prompt);
