#include <QCoreApplication>
#include <cstdio>

#include "resultscli.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QByteArray out;
    QByteArray err;
    const int code = ResultsCli::run(app.arguments().mid(1), out, err);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fwrite(err.constData(), 1, size_t(err.size()), stderr);
    std::fflush(stdout);
    return code;
}
