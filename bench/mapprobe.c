/* When do a program's windows appear on the X display?
 *
 *   mapprobe launch HOLD_MS PROGRAM [ARGS...]
 *       Starts PROGRAM and prints "map_ms=T wm_map_ms=W rss_kb=R", times from just
 *       before the fork:
 *         T  the first MapNotify of any window of that process, wherever it is mapped
 *            (an override-redirect popup, or the client inside a window manager's
 *            frame before the frame itself is mapped, count too);
 *         W  the first window the window manager puts on the screen: the first
 *            MapNotify on the root of a window that is not override-redirect and is
 *            the process's own or a frame holding one of its windows;
 *         R  its VmRSS HOLD_MS after W.
 *       The process is then sent SIGTERM (SIGKILL if it lingers).
 *   mapprobe watch PID
 *       Prints "EPOCH_SECONDS WIDTH HEIGHT" for every window of process PID that is
 *       mapped, until killed.
 *
 * Windows are attributed to processes by the X-Resource extension, so programs that
 * set no _NET_WM_PID count too. Every window created on the root is watched from its
 * CreateNotify on, for its own MapNotify wherever it is mapped later (a client is mapped
 * inside its frame before the frame is) and for its children's (a frame's client). */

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

/* A window of process pid that was mapped. */
struct mapping {
    double at;     /* CLOCK_MONOTONIC */
    int on_screen; /* mapped on the root and not override-redirect: put there by the window manager */
    int width, height;
};

/* Waits for the next MapNotify of a window of pid, or of a frame holding one; returns 0
 * on timeout or when the process is gone. A client mapped inside a frame is reported
 * twice: when it is mapped in the frame, and (on screen) when the frame is mapped. */
static int next_map(Display *d, pid_t pid, double deadline, struct mapping *m)
{
    Window root = DefaultRootWindow(d);
    struct pollfd pfd = {ConnectionNumber(d), POLLIN, 0};
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == CreateNotify && e.xcreatewindow.parent == root) {
                /* Its own map wherever it happens, and its children's (a frame's client). */
                XSelectInput(d, e.xcreatewindow.window, StructureNotifyMask | SubstructureNotifyMask);
            } else if (e.type == MapNotify && owned_window(d, e.xmap.window, pid)) {
                XWindowAttributes a;
                m->at = now(CLOCK_MONOTONIC);
                m->on_screen = e.xmap.event == root && !e.xmap.override_redirect;
                m->width = m->height = 0;
                if (XGetWindowAttributes(d, e.xmap.window, &a)) {
                    m->width = a.width;
                    m->height = a.height;
                }
                return 1;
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
    double first = 0, on_screen = 0;
    struct mapping m;
    while (!on_screen && next_map(d, pid, start + 30, &m)) {
        if (!first)
            first = m.at;
        if (m.on_screen)
            on_screen = m.at;
    }
    int rc = 0;
    if (!on_screen) {
        fprintf(stderr, "mapprobe: %s put no window on the screen\n", argv[0]);
        rc = 1;
    } else {
        struct timespec hold = {hold_ms / 1000, (hold_ms % 1000) * 1000000L};
        nanosleep(&hold, NULL);
        printf("map_ms=%.1f wm_map_ms=%.1f rss_kb=%ld\n", (first - start) * 1000, (on_screen - start) * 1000,
               rss_kb(pid));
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

/* Windows put on the screen only: a client mapped inside its frame is reported once,
 * when the frame is. */
static int watch(pid_t pid)
{
    Display *d = open_display();
    setvbuf(stdout, NULL, _IOLBF, 0);
    struct mapping m;
    while (next_map(d, pid, now(CLOCK_MONOTONIC) + 1e9, &m))
        if (m.on_screen)
            printf("%.6f %d %d\n", now(CLOCK_REALTIME), m.width, m.height);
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
