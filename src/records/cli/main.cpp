#include <QCoreApplication>
#include <cstdio>

#include "consolemode.h"
#include "resultscli.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QByteArray out;
    QByteArray err;
    int code = ResultsCli::run(app.arguments().mid(1), out, err);
    QString reason;
    useBinaryStandardOutput();
    if (!ResultsCli::writeFully(stdout, out, &reason)) {
        err += (QStringLiteral("chemarin-results: не вдалося записати вивід: ") + reason +
                QLatin1Char('\n'))
                   .toUtf8();
        code = ResultsCli::kOutputFailed;
    }
    ResultsCli::writeFully(stderr, err, nullptr);
    return code;
}
