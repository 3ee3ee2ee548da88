/* Starts a program under /usr/bin/time and reports how long it takes until its
 * first top-level window is mapped, then ends it: "<milliseconds> <peak KiB>".
 * Waiting for MapNotify on the root window costs no polling delay. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Monotonic clock in milliseconds, so the start-to-map interval is not moved by wall-clock
   changes. */
static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

/* Returns the first pid in the parent's /proc children list, or 0 when the file cannot be opened
   or holds no number; here the parent is /usr/bin/time, so this is the measured program. */
static pid_t only_child(pid_t parent) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task/%d/children", parent, parent);
    FILE* f = fopen(path, "r");
    if (!f) return 0;
    int child = 0;
    if (fscanf(f, "%d", &child) != 1) child = 0;
    fclose(f);
    return child;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s <memory-file> <program> [args...]\n", argv[0]);
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "no X display\n");
        return 1;
    }
    /* The root is watched before the fork, and XSync applies that, so the child's first map cannot
       slip past unseen. */
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);

    const double start = now_ms();
    pid_t timer = fork();
    if (timer == 0) {
        /* argc + 4 slots: five fixed arguments, argc - 2 program arguments and a zeroed
           terminator; with argc 3, indices 0 to 5 are filled and 6 stays NULL. */
        char** args = calloc((size_t)argc + 4, sizeof(char*));
        args[0] = "/usr/bin/time";
        args[1] = "-f";
        args[2] = "%M";
        args[3] = "-o";
        args[4] = argv[1];
        for (int i = 2; i < argc; ++i) args[i + 3] = argv[i];
        execv(args[0], args);
        _exit(127);
    }

    double mapped = -1;
    const double deadline = start + 30000;
    while (mapped < 0 && now_ms() < deadline) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            /* Override-redirect windows, which bypass the window manager, do not count as the
               program's window. */
            if (ev.type == MapNotify && !ev.xmap.override_redirect) {
                mapped = now_ms();
                break;
            }
        }
        if (mapped < 0) {
            int status;
            if (waitpid(timer, &status, WNOHANG) == timer) break; /* ended without a window */
            usleep(200);
        }
    }

    /* Only the program gets SIGTERM, so time still writes its peak to the memory file before it is
       reaped. */
    pid_t program = only_child(timer);
    if (program > 0) kill(program, SIGTERM);
    int status;
    waitpid(timer, &status, 0);
    XCloseDisplay(dpy);
    if (mapped < 0) {
        fprintf(stderr, "no window was mapped\n");
        return 1;
    }

    long peak = -1;
    FILE* mem = fopen(argv[1], "r");
    if (mem) {
        char line[256];
        while (fgets(line, sizeof line, mem)) {
            char* end;
            long v = strtol(line, &end, 10);
            /* Keeps the last line that is a bare number; peak stays -1 when none is found. */
            if (end != line && (*end == '\n' || *end == '\0')) peak = v;
        }
        fclose(mem);
    }
    printf("%.1f %ld\n", mapped - start, peak);
    return 0;
}
