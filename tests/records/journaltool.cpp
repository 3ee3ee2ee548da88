// A copy of the program's record keeping, run as a process of its own by the
// tests that need several processes or several accounts on one folder.
//
//   journaltool stress FOLDER KEY WRITER COUNT SIZELIMIT
//       COUNT sign-ins of writer WRITER: rotate past SIZELIMIT, header, final.
//   journaltool signin FOLDER
//       one pupil sign-in as the account running it (rotation, then header);
//       the rotation's message, if any, goes to standard output.
//   journaltool final FOLDER
//       one final record as the account running it.
//   journaltool cat FILE
//       reads FILE and prints its size.
// Exit codes: 0 done, 1 a record operation reported a failure, 2 wrong usage.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cstdio>

#include "results.h"
#include "resultsjournal.h"

namespace {

int fail(const QString& error) {
    std::fprintf(stderr, "%s\n", error.toUtf8().constData());
    return 1;
}

int stress(const QString& folder, int key, int writer, int count, qint64 sizeLimit) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(kResultsFileName));
    for (int i = 0; i < count; ++i) {
        // The message box: other copies go on meanwhile.
        const RotationResult rotation = rotateResultsFile(
            path, key, [](const QString&) { QThread::usleep(2000); },
            [] { return QDateTime::currentDateTime(); }, sizeLimit);
        if (!rotation.error.isEmpty()) return fail(rotation.error);
        const QString record =
            buildHeaderRecord(QStringLiteral("W%1").arg(writer), QStringLiteral("S%1").arg(i),
                              QStringLiteral("Тест"));
        RecordsResult r = appendRecord(path, record, key);
        if (!r.ok) return fail(r.error);
        r = appendRecord(path, buildFinalRecord(writer, i, 12), key);
        if (!r.ok) return fail(r.error);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.size() == 6 && a[0] == QLatin1String("stress"))
        return stress(a[1], a[2].toInt(), a[3].toInt(), a[4].toInt(), a[5].toLongLong());
    if (a.size() == 2 && a[0] == QLatin1String("signin")) {
        ResultsJournal journal(a[1]);
        const RotationResult rotation = journal.rotateIfDue(
            [](const QString& message) { std::printf("%s\n", message.toUtf8().constData()); });
        if (!rotation.error.isEmpty()) return fail(rotation.error);
        const RecordsResult r =
            journal.appendHeader(QStringLiteral("7-А"), QStringLiteral("Учень"), a[1]);
        return r.ok ? 0 : fail(r.error);
    }
    if (a.size() == 2 && a[0] == QLatin1String("final")) {
        ResultsJournal journal(a[1]);
        const RecordsResult r = journal.appendFinal(10, 9, 11);
        return r.ok ? 0 : fail(r.error);
    }
    if (a.size() == 2 && a[0] == QLatin1String("cat")) {
        QFile file(a[1]);
        if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
        std::printf("%lld\n", static_cast<long long>(file.readAll().size()));
        return 0;
    }
    std::fprintf(stderr, "usage: see the head of journaltool.cpp\n");
    return 2;
}
