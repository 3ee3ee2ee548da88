/*
 * Runs the results command on the process arguments, writing output in binary mode and collected
 * error text afterwards.
 */
#include <QCoreApplication>
#include <cstdio>

#include "consolemode.h"
#include "resultscli.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QByteArray err;
    useBinaryStandardOutput();
    ResultsCli::StreamOutput out(stdout);
    const int code = ResultsCli::run(app.arguments().mid(1), out, err);
    ResultsCli::writeFully(stderr, err, nullptr);
    return code;
}
