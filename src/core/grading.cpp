/*
 * Judges typing and answers: which code page 1251 codes an answer may hold, how a count of right
 * answers becomes a 12-point grade, and whether a typed answer matches, case-blind only for
 * pronunciation tasks.
 */
#include "grading.h"

#include <cmath>

#include "cp1251.h"

bool litera(int code) {
    return code == 8 || code == 39 || (code >= 65 && code <= 90) || (code >= 97 && code <= 122) ||
           code == 170 || code == 175 || code == 178 || code == 179 || code == 186 || code == 191 ||
           (code >= 192 && code <= 217) || (code >= 220 && code <= 249) ||
           (code >= 252 && code <= 255);
}

// nearbyint follows the current rounding mode, which by default sends halves to the even
// neighbour.
int roundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

Grade gradeFor(int correct, int taskTotal) {
    Grade g;
    // An empty selection has no tasks to be right about: grade 1, empty bar.
    if (taskTotal <= 0) return g;
    // Example: 7 right of 12 gives 7.0 and grade 7; 13 of 24 gives 6.5, which rounds to 6; 0 right
    // rounds to 0 and is raised to 1.
    g.raw = correct * 12.0 / taskTotal;
    g.grade = roundHalfEven(g.raw);
    if (g.grade == 0) g.grade = 1;
    return g;
}

namespace {
QString upperCp1251(const QString& text) {
    QByteArray bytes = Cp1251::encode(text);
    for (char& b : bytes) b = static_cast<char>(Cp1251::toUpper(static_cast<unsigned char>(b)));
    return Cp1251::decode(bytes);
}
}  // namespace

Verdict judgeAnswer(const QString& typed, const QString& expected, TaskKind kind) {
    const bool caseBlind = kind == TaskKind::AskPronunciation;
    const bool equal = caseBlind ? upperCp1251(typed) == upperCp1251(expected) : typed == expected;
    return equal ? Verdict::Right : Verdict::Wrong;
}

QString markOf(Verdict verdict) {
    return verdict == Verdict::Right ? QStringLiteral("+") : QStringLiteral("-");
}
