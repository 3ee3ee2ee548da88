#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "resultsjournal.h"
#include "settingsstore.h"

// Runs the class folder's writer (chemarin-journal) as a separate program:
// absolute path, no shell, input on its standard input, and a bounded wait.
class JournalWriter {
public:
    explicit JournalWriter(QString program, int timeoutMs = 30000);

    struct Outcome {
        bool ran = false;  // started and finished by itself
        int code = -1;
        QByteArray out;
        QString error;  // the writer's message, or why it could not be run
    };
    Outcome run(const QString& command, const QByteArray& input = {}) const;

    // Told when the writer says it is waiting (another one holds the lock).
    void setWaitNotice(std::function<void(const QString&)> notice) { m_notice = std::move(notice); }
    const QString& program() const { return m_program; }

private:
    QString m_program;
    int m_timeoutMs;
    std::function<void(const QString&)> m_notice;
};

// The results of a classroom installation: every record goes through the
// writer, which keeps the class folder closed to the pupils.
class ClassJournal final : public SignInRecords, public FinalRecords {
public:
    explicit ClassJournal(
        JournalWriter writer,
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); });

    RotationResult rotateIfDue(const std::function<void(const QString&)>& notify) override;
    RecordsResult appendHeader(const QString& schoolClass, const QString& surname,
                               const QString& firstName) override;
    RecordsResult appendFinal(int taskTotal, int correct, int grade) override;

    // The display text of the class's results file, for the administrator.
    ReadResult readResults(const QString& adminName) const;

    JournalWriter& writer() { return m_writer; }

private:
    RecordsResult append(const QString& plainRecord);

    JournalWriter m_writer;
    std::function<QDateTime()> m_clock;
};

// The class's element selection and administrator name, kept by the writer.
// The selection is read once and cached; changes go to the writer with the
// administrator name the teacher signed in with, so a pupil's changes stay in
// this run. The name itself never comes back from the writer, not even as a
// hash.
class ClassSettingsStore final : public SettingsStore, public AdminNameKeeper {
public:
    explicit ClassSettingsStore(JournalWriter writer);

    QString readSetting(const QString& section, const QString& key) const override;
    bool writeSetting(const QString& section, const QString& key, const QString& value) override;
    bool removeSetting(const QString& section, const QString& key) override;
    std::optional<SettingsRows> listSettings(const QString& section) const override;
    void beginBatch() override;
    bool endBatch() override;
    AdminNameKeeper* adminNameKeeper() const override {
        return const_cast<ClassSettingsStore*>(this);
    }

    State adminNameState() override;
    bool adminNameMatches(const QString& typed) override;
    bool setAdminName(const QString& name, QString* error) override;

    // The writer's message for the last change that failed.
    const QString& lastError() const { return m_lastError; }

private:
    const SettingsRows& rows() const;
    bool flush();

    JournalWriter m_writer;
    mutable std::optional<SettingsRows> m_rows;
    QString m_adminName;  // set once check-admin accepted it
    int m_batchDepth = 0;
    bool m_changedInBatch = false;
    QString m_lastError;
};
