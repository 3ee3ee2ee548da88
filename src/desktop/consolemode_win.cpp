/*
 * Puts standard output in binary mode, flushing any pending text first so that it is written
 * before the switch.
 */
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "consolemode.h"

void useBinaryStandardOutput() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}
