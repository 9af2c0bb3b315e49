// cover [COLOUR]: lays a window of one colour (0xRRGGBB, magenta by default) over the whole screen,
// above every other window and out of the window manager's hands, prints "covered" once the server
// has mapped and exposed it, and keeps it there until the process ends (SIGTERM).
// cover --compositing: succeeds when a compositing manager holds the screen (_NET_WM_CM_S<n>).
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "cover: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    if (argc > 1 && std::strcmp(argv[1], "--compositing") == 0) {
        const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
        return XGetSelectionOwner(d, XInternAtom(d, name.c_str(), False)) != None ? 0 : 1;
    }
    const unsigned long colour = argc > 1 ? std::strtoul(argv[1], nullptr, 16) : 0xff00ffUL;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = colour;
    a.event_mask = ExposureMask | StructureNotifyMask;
    const Window w = XCreateWindow(d, RootWindow(d, screen), 0, 0, unsigned(DisplayWidth(d, screen)),
                                   unsigned(DisplayHeight(d, screen)), 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
    XMapRaised(d, w);
    for (bool mapped = false, exposed = false; !(mapped && exposed);) {
        XEvent e;
        XNextEvent(d, &e);
        mapped |= e.type == MapNotify;
        exposed |= e.type == Expose;
    }
    XSync(d, False);
    std::printf("covered\n");
    std::fflush(stdout);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
    }
}
