#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "finalrecordsink.h"
#include "results.h"

// What the sign-in dialog needs of the results file: make room, then record
// who starts a test.
class SignInRecords {
public:
    virtual ~SignInRecords() = default;
    // Archives the file when it has grown past its limit; `notify` receives the
    // message to show the pupil before that happens.
    virtual RotationResult rotateIfDue(const std::function<void(const QString&)>& notify) = 0;
    virtual RecordsResult appendHeader(const QString& schoolClass, const QString& surname,
                                       const QString& firstName) = 0;
};

// What the end of a test needs of the results file.
class FinalRecords : public FinalRecordSink {
public:
    virtual RecordsResult appendFinal(int taskTotal, int correct, int grade) = 0;
    // The test engine's end of a test: "" or the failure's description.
    QString writeFinalRecord(int taskTotal, int correct, int grade) final {
        const RecordsResult result = appendFinal(taskTotal, correct, grade);
        return result.ok ? QString() : result.error;
    }
};

// The results file of the program folder: the only code that writes, rotates or
// reads it. The path is built here once; everyone else gets a narrow interface.
class ResultsJournal final : public SignInRecords, public FinalRecords {
public:
    explicit ResultsJournal(const QString& programFolder);
    // With a fixed key and clock, for tests.
    ResultsJournal(const QString& programFolder, int key, std::function<QDateTime()> clock);

    const QString& path() const { return m_path; }
    int key() const { return m_key; }
    // Told when another copy holds the results lock for long.
    void setWaitNotice(std::function<void(const QString&)> notice) {
        m_wait.notice = std::move(notice);
    }

    RotationResult rotateIfDue(const std::function<void(const QString&)>& notify) override;
    RecordsResult appendHeader(const QString& schoolClass, const QString& surname,
                               const QString& firstName) override;
    RecordsResult appendFinal(int taskTotal, int correct, int grade) override;

    // The display text of the file, as the results viewer shows it.
    ReadResult read() const;

private:
    QString m_path;
    int m_key;
    std::function<QDateTime()> m_clock;
    LockWait m_wait;
};
