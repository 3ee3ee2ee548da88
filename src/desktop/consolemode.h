#pragma once

// Standard output carries the bytes a command line tool writes, unchanged:
// on Windows the C runtime would otherwise turn every LF into CR LF, and the
// tools' output must be the same on every system.
void useBinaryStandardOutput();
