// nummo-wmping: pings a program's window as a window manager does (_NET_WM_PING, every 20 ms by
// default) and reports how long its GUI thread left the pings unanswered. A toolkit answers a
// ping on its GUI thread, so an answer that comes late is a window that stopped answering.
//
//   nummo-wmping --pid PID [--interval MS] [--threshold MS] [--duration S]
//
// Waits (at most 60 s) for a mapped window of the process PID (_NET_WM_PID) that takes the ping,
// then pings it until the window goes, the duration has passed, or SIGINT/SIGTERM. Every stall
// longer than the threshold (500 ms by default) is printed when it ends:
//   stall 612 ms at +12.345 s (14:02:11.201)
// and at the end one line:
//   pings 1500 answered 1499 longest 612 ms stalls 1 (over 500 ms)
// The exit status is 0 when no stall passed the threshold, 1 when one did, 2 on an error.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

constexpr long kRing = 65536;

static volatile sig_atomic_t stopping = 0;
static int windowGone = 0;

static void onSignal(int sig)
{
    (void)sig;
    stopping = 1;
}

static int onXError(Display *display, XErrorEvent *error)
{
    (void)display;
    if (error->error_code == BadWindow)
        windowGone = 1;
    return 0;
}

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void wallClock(char *out, size_t size)
{
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    struct tm local;
    localtime_r(&t.tv_sec, &local);
    char hms[16];
    strftime(hms, sizeof hms, "%H:%M:%S", &local);
    snprintf(out, size, "%s.%03ld", hms, t.tv_nsec / 1000000);
}

static long windowPid(Display *display, Window window, Atom pidAtom)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data && count == 1 && format == 32)
        pid = (long)*(unsigned long *)data;
    if (data)
        XFree(data);
    return pid;
}

static int takesPing(Display *display, Window window, Atom pingAtom)
{
    Atom *protocols = nullptr;
    int count = 0, found = 0;
    if (XGetWMProtocols(display, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i)
            found |= protocols[i] == pingAtom;
        XFree(protocols);
    }
    return found;
}

// The largest mapped top-level window of pid that takes the ping; None when there is none.
static Window findWindow(Display *display, Window root, long pid, Atom pidAtom, Atom pingAtom)
{
    Window parent, *children = nullptr, best = None;
    unsigned int count = 0;
    long bestArea = -1;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return None;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable)
            continue;
        if (windowPid(display, children[i], pidAtom) != pid || !takesPing(display, children[i], pingAtom))
            continue;
        const long area = (long)a.width * a.height;
        if (area > bestArea) {
            bestArea = area;
            best = children[i];
        }
    }
    if (children)
        XFree(children);
    return best;
}

static void usage(void)
{
    fprintf(stderr, "usage: nummo-wmping --pid PID [--interval MS] [--threshold MS] [--duration S]\n");
}

int main(int argc, char **argv)
{
    long pid = -1;
    double interval = 0.020, threshold = 0.500, duration = 0;
    for (int i = 1; i < argc; ++i) {
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            usage();
            return 2;
        }
        if (!strcmp(argv[i], "--pid"))
            pid = atol(value);
        else if (!strcmp(argv[i], "--interval"))
            interval = atof(value) / 1000.0;
        else if (!strcmp(argv[i], "--threshold"))
            threshold = atof(value) / 1000.0;
        else if (!strcmp(argv[i], "--duration"))
            duration = atof(value);
        else {
            usage();
            return 2;
        }
        ++i;
    }
    if (pid <= 0 || interval <= 0) {
        usage();
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "nummo-wmping: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(onXError);
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    const Window root = DefaultRootWindow(display);
    const Atom protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom pingAtom = XInternAtom(display, "_NET_WM_PING", False);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);

    Window window = None;
    for (double until = now() + 60; window == None && !stopping; ) {
        window = findWindow(display, root, pid, pidAtom, pingAtom);
        if (window == None) {
            if (now() > until) {
                fprintf(stderr, "nummo-wmping: no window of process %ld takes the ping\n", pid);
                return 2;
            }
            struct timespec pause = {0, 100 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    // A toolkit answers on the root window, to whoever listens there (toolkits differ in the
    // event mask they send the answer with).
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    XSelectInput(display, window, StructureNotifyMask);
    XSync(display, False);

    static double sent[kRing];
    const double start = now();
    long nextSerial = 1, oldestUnanswered = 1, pings = 0, answered = 0, stalls = 0;
    double longest = 0, nextPing = start, lastStallEnd = 0;
    while (!stopping && !windowGone && (duration <= 0 || now() - start < duration)) {
        double t = now();
        if (t >= nextPing) {
            XEvent ping;
            memset(&ping, 0, sizeof ping);
            ping.xclient.type = ClientMessage;
            ping.xclient.window = window;
            ping.xclient.message_type = protocolsAtom;
            ping.xclient.format = 32;
            ping.xclient.data.l[0] = (long)pingAtom;
            ping.xclient.data.l[1] = nextSerial;
            ping.xclient.data.l[2] = (long)window;
            sent[nextSerial % kRing] = t;
            ++nextSerial;
            ++pings;
            XSendEvent(display, window, False, NoEventMask, &ping);
            XFlush(display);
            nextPing += interval;
            if (nextPing < t)
                nextPing = t + interval;
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                windowGone = 1;
            } else if (event.type == ClientMessage && event.xclient.message_type == protocolsAtom
                       && (Atom)event.xclient.data.l[0] == pingAtom && (Window)event.xclient.data.l[2] == window) {
                const long serial = event.xclient.data.l[1];
                if (serial < oldestUnanswered || serial >= nextSerial)
                    continue;
                const double at = now();
                // Answers come in order: every earlier ping is answered too.
                for (long s = oldestUnanswered; s <= serial; ++s) {
                    const double latency = at - sent[s % kRing];
                    ++answered;
                    if (latency > longest)
                        longest = latency;
                    if (latency > threshold && sent[s % kRing] > lastStallEnd) {
                        char wall[32];
                        wallClock(wall, sizeof wall);
                        printf("stall %.0f ms at +%.3f s (%s)\n", latency * 1000, sent[s % kRing] - start, wall);
                        fflush(stdout);
                        ++stalls;
                        lastStallEnd = at;
                    }
                }
                oldestUnanswered = serial + 1;
            }
        }
        const double wait = nextPing - now();
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        if (wait > 0)
            poll(&fd, 1, (int)(wait * 1000) + 1);
    }
    // Pings still waiting at the end count as far as they got.
    if (oldestUnanswered < nextSerial) {
        const double waited = now() - sent[oldestUnanswered % kRing];
        if (waited > longest)
            longest = waited;
        if (waited > threshold && !windowGone) {
            printf("stall %.0f ms at +%.3f s (unanswered at the end)\n", waited * 1000, sent[oldestUnanswered % kRing] - start);
            ++stalls;
        }
    }
    printf("pings %ld answered %ld longest %.0f ms stalls %ld (over %.0f ms)\n", pings, answered, longest * 1000, stalls,
           threshold * 1000);
    XCloseDisplay(display);
    return stalls > 0 ? 1 : 0;
}
