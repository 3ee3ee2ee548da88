#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "finalrecordsink.h"

// Keeps the final records instead of writing them; fails with `error` when set.
class FinalRecordList : public FinalRecordSink {
public:
    struct Record {
        int taskTotal;
        int correct;
        int grade;
        friend bool operator==(const Record&, const Record&) = default;
    };

    QString writeFinalRecord(int taskTotal, int correct, int grade) override {
        records.append({taskTotal, correct, grade});
        if (onWrite) onWrite();
        return error;
    }

    QList<Record> records;
    QString error;
    std::function<void()> onWrite;  // e.g. notes the moment in a log
};
