#include "driver/Driver.h"

#include <cstdio>
#include <string>

namespace gce2e {

bool UnixCommand(const std::string& command) {
    if (RunUnixShell(command, waitTimeout) < 0) {
        ADD_FAILURE() << command << " did not finish, or /bin/sh did not start";
        return false;
    }
    // Lets the desktop deliver the events before the next step looks at the result.
    Sleep(50);
    return true;
}

bool Xdotool(const std::string& arguments) {
    return UnixCommand("xdotool " + arguments);
}

POINT XRootOrigin() {
    return POINT{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN)};
}

bool XMoveTo(POINT at) {
    const POINT origin = XRootOrigin();
    if (!Xdotool("mousemove " + std::to_string(at.x - origin.x) + " " + std::to_string(at.y - origin.y)))
        return false;
    POINT now = {};
    if (WaitFor("the pointer to arrive", waitTimeout, [&] {
            GetCursorPos(&now);
            return now.x == at.x && now.y == at.y;
        }, 10))
        return true;
    ADD_FAILURE() << "the pointer is at " << now.x << "," << now.y << ", not at " << at.x << "," << at.y;
    return false;
}

bool XButton(int button, bool down) {
    return Xdotool(std::string(down ? "mousedown " : "mouseup ") + std::to_string(button));
}

bool XClickAt(POINT at, int button) {
    return XMoveTo(at) && Xdotool("click " + std::to_string(button));
}

}  // namespace gce2e
