/*
 * An empty version of the call, which leaves standard output in whatever mode it already has.
 */
#include "consolemode.h"

void useBinaryStandardOutput() {}
