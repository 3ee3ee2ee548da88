#pragma once

#include <QString>

// Where the end of a test writes its final record: the results file in the
// program, a list in tests. Kept apart from the window, which only hears
// about a failure.
class FinalRecordSink {
public:
    virtual ~FinalRecordSink() = default;
    // "" when written, else a description of the failure.
    virtual QString writeFinalRecord(int taskTotal, int correct, int grade) = 0;
};
