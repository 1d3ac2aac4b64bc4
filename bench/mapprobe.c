/* When do a program's windows appear on the X display?
 *
 *   mapprobe launch HOLD_MS PROGRAM [ARGS...]
 *       Starts PROGRAM and prints "map_ms=T rss_kb=R": T is the time from just before
 *       the fork to the first MapNotify of a window of that process, R its VmRSS
 *       HOLD_MS after that. The process is then sent SIGTERM (SIGKILL if it lingers).
 *   mapprobe watch PID
 *       Prints "EPOCH_SECONDS WIDTH HEIGHT" for every window of process PID that is
 *       mapped, until killed.
 *
 * Windows are attributed to processes by the X-Resource extension, so programs that
 * set no _NET_WM_PID count too. Under a reparenting window manager the client is mapped
 * inside a frame: frames are watched from their CreateNotify on. */

#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int ignore_errors(Display *d, XErrorEvent *e)
{
    (void)d;
    (void)e;
    return 0; /* windows may vanish between the event and our questions */
}

static double now(clockid_t clock)
{
    struct timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static pid_t window_pid(Display *d, Window w)
{
    XResClientIdSpec clientQuery = {w, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue *ids = NULL;
    pid_t pid = -1;
    if (XResQueryClientIds(d, 1, &clientQuery, &count, &ids) == Success) {
        for (long i = 0; i < count; i++)
            if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID)
                pid = XResGetClientPid(&ids[i]);
        XResClientIdsDestroy(count, ids);
    }
    return pid;
}

/* The mapped window itself, or a child of it (a frame), that belongs to pid. */
static Window owned_window(Display *d, Window w, pid_t pid)
{
    if (window_pid(d, w) == pid)
        return w;
    Window root, parent, *children = NULL, found = 0;
    unsigned int n = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; i++)
            if (window_pid(d, children[i]) == pid)
                found = children[i];
        XFree(children);
    }
    return found;
}

static Display *open_display(void)
{
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "mapprobe: cannot open the display\n");
        exit(2);
    }
    int ev, err;
    if (!XResQueryExtension(d, &ev, &err)) {
        fprintf(stderr, "mapprobe: the X server lacks X-Resource\n");
        exit(2);
    }
    XSetErrorHandler(ignore_errors);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    return d;
}

/* Waits for the next MapNotify of a window of pid; returns it (0 on timeout or when
 * the process is gone). */
static Window next_map(Display *d, pid_t pid, double deadline, int *width, int *height)
{
    Window root = DefaultRootWindow(d);
    struct pollfd pfd = {ConnectionNumber(d), POLLIN, 0};
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == CreateNotify && e.xcreatewindow.parent == root) {
                XSelectInput(d, e.xcreatewindow.window, SubstructureNotifyMask);
            } else if (e.type == MapNotify) {
                Window w = owned_window(d, e.xmap.window, pid);
                if (w) {
                    XWindowAttributes a;
                    *width = *height = 0;
                    if (XGetWindowAttributes(d, e.xmap.window, &a)) {
                        *width = a.width;
                        *height = a.height;
                    }
                    return w;
                }
            }
        }
        if (kill(pid, 0) != 0)
            return 0;
        double left = deadline - now(CLOCK_MONOTONIC);
        if (left <= 0)
            return 0;
        poll(&pfd, 1, left > 0.2 ? 200 : (int)(left * 1000) + 1);
    }
}

static long rss_kb(pid_t pid)
{
    char path[64], line[256];
    long kb = -1;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmRSS: %ld", &kb) == 1)
            break;
    fclose(f);
    return kb;
}

static int launch(int hold_ms, char **argv)
{
    Display *d = open_display();
    double start = now(CLOCK_MONOTONIC);
    pid_t pid = fork();
    if (pid < 0)
        return 2;
    if (pid == 0) {
        close(ConnectionNumber(d));
        execvp(argv[0], argv);
        _exit(127);
    }
    int w = 0, h = 0;
    Window win = next_map(d, pid, start + 30, &w, &h);
    double mapped = now(CLOCK_MONOTONIC);
    int rc = 0;
    if (!win) {
        fprintf(stderr, "mapprobe: %s mapped no window\n", argv[0]);
        rc = 1;
    } else {
        struct timespec hold = {hold_ms / 1000, (hold_ms % 1000) * 1000000L};
        nanosleep(&hold, NULL);
        printf("map_ms=%.1f rss_kb=%ld\n", (mapped - start) * 1000, rss_kb(pid));
        fflush(stdout);
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 50 && waitpid(pid, NULL, WNOHANG) == 0; i++)
        usleep(20000);
    if (waitpid(pid, NULL, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, NULL, 0);
    }
    XCloseDisplay(d);
    return rc;
}

static int watch(pid_t pid)
{
    Display *d = open_display();
    setvbuf(stdout, NULL, _IOLBF, 0);
    for (;;) {
        int w = 0, h = 0;
        if (!next_map(d, pid, now(CLOCK_MONOTONIC) + 1e9, &w, &h))
            break; /* the process is gone */
        printf("%.6f %d %d\n", now(CLOCK_REALTIME), w, h);
    }
    XCloseDisplay(d);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc >= 4 && strcmp(argv[1], "launch") == 0)
        return launch(atoi(argv[2]), argv + 3);
    if (argc == 3 && strcmp(argv[1], "watch") == 0)
        return watch((pid_t)atoi(argv[2]));
    fprintf(stderr, "usage: mapprobe launch HOLD_MS PROGRAM [ARGS...] | mapprobe watch PID\n");
    return 2;
}
