// Locks the Ukrainian group of an X display's keyboard as a task does, then
// leaves the way the first argument says, for the test of the exit paths.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "keyboardlayouts.h"
#include "x11keyboard.h"

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    const char* display = argv[1];
    const char* how = argv[2];
    auto layouts = X11LayoutSwitch::connect(display);
    if (!layouts) return 2;
    if (!layouts->activate(layoutIdentifier(KeyboardLayout::Ukrainian))) return 3;
    std::puts("locked");
    std::fflush(stdout);
    if (std::strcmp(how, "return") == 0) return 0;
    if (std::strcmp(how, "exit") == 0) std::exit(0);
    if (std::strcmp(how, "terminate") == 0) std::terminate();
    if (std::strcmp(how, "segv") == 0) raise(SIGSEGV);
    for (;;) pause();  // "wait": for the test's signal
}
