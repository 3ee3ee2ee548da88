/*
 * Binds one results file path, a scramble key and a clock, then hands every append, rotation and
 * read to the free functions of results.h with those values and the stored lock wait settings. The
 * one-argument constructor uses the running user's key and the system clock. Each record is
 * stamped by reading the clock at the moment it is appended.
 */
#include "resultsjournal.h"

#include <QDir>
#include <csignal>

ResultsJournal::ResultsJournal(const QString& programFolder)
    : ResultsJournal(programFolder, currentLineKey(), [] { return QDateTime::currentDateTime(); }) {
}

ResultsJournal::ResultsJournal(const QString& programFolder, int key,
                               std::function<QDateTime()> clock)
    : m_path(QDir(programFolder).filePath(QString::fromLatin1(kResultsFileName))),
      m_key(key),
      m_clock(std::move(clock)) {
#ifdef SIGXFSZ
    // Past a file-size limit a write must fail and be reported, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

RotationResult ResultsJournal::rotateIfDue(const std::function<void(const QString&)>& notify) {
    // Only the wait settings are copied in, so sizeLimit stays kResultsSizeLimit and
    // truncateInPlace stays false.
    RecordsOptions options;
    options.wait = m_wait;
    return rotateResultsFile(m_path, m_key, notify, m_clock, options);
}

RecordsResult ResultsJournal::appendHeader(const QString& schoolClass, const QString& surname,
                                           const QString& firstName) {
    return appendRecord(m_path, buildHeaderRecord(schoolClass, surname, firstName, m_clock()),
                        m_key, m_wait);
}

RecordsResult ResultsJournal::appendFinal(int taskTotal, int correct, int grade) {
    return appendRecord(m_path, buildFinalRecord(taskTotal, correct, grade, m_clock()), m_key,
                        m_wait);
}

ReadResult ResultsJournal::read() const { return readResultsText(m_path, m_key); }
