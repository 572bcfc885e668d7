#include "app/program.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/paths.h"
#include "app/settings_place.h"
#include "display/surface.h"
#include "field/field_drawing.h"
#include "field/icon.h"
#include "field/pick.h"
#include "link/port_spec.h"
#include "link/report.h"
#include "link/serial.h"
#include "link/settings.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "platform/timings.h"
#include "platform/wake_up.h"

namespace {

DisplaySurface surface;
SerialLink serialLink;
std::int32_t previousButtons = 0;

// Every key entry ends the program at the next key check, so each one (the
// close button's and an ending signal's close entry too) raises the link's
// wake-up: a write that waits on a board taking nothing gives way at once
// instead of holding the end up for as long as its bound. The signals are
// watched from the very start; one that comes before the window exists
// still ends the program through the key check once it runs.
void watchForTheEnd() {
    serialLink.wakeUp = makeWakeUp();
    setKeyQueuedCallback(surface, [] { raiseWakeUp(serialLink.wakeUp); });
    startSignalWatch([] { queueCloseEntry(surface); });
}

// The window's icon, drawn from the field as the desktop's icon files are,
// so there is no file to find: one size, which the window manager scales to
// the task bar's and the window list's.
constexpr int windowIconSize = 64;

// Without a window no key could ever end the program, so it says why and
// stops instead of running unseen.
void openWindowOrExit(const std::string& title) {
    std::string why;
    if (openDisplay(surface, title, drawIcon(windowIconSize), why) == 0) return;
    std::fprintf(stderr, "huelink: cannot open a window: %s\n", why.c_str());
    stopSignalWatch();
    std::exit(1);
}

// The settings file is read, and the comN links are looked for, in the
// folder that settingsPlace picks; without one, the settings line is empty
// and the report follows. The window's four lines stay as they are; standard
// error says what they cannot: which settings file was read, and why the
// port did not open. An ending request while the open still waits ends the
// program at once, with no report.
void openLinkOrReport(const SettingsPlace& place) {
    std::string settingsLine = place.hasFile ? readSettingsLine(settingsPath(place.folder)) : std::string();
    std::string portSpec = withPortSpecSuffix(settingsLine);
    std::string why;
    if (openLink(portSpec, place.folder, serialLink, &why) == 0) return;
    if (wakeUpRaised(serialLink.wakeUp)) endProgram(0);
    std::fprintf(stderr, "huelink: %s\nhuelink: %s\n", settingsSource(place).c_str(), why.c_str());
    reportLinkFailure(surface, portSpec);
    endProgram(0);
}

}  // namespace

void startUp(const std::string& startedAs) {
    fillClosedStandardStreams();
    watchForTheEnd();
    std::string path = executablePath();
    openWindowOrExit(windowTitle(path, startedAs));
    openLinkOrReport(settingsPlace(path));
    drawColourField(surface);
}

void runPass() {
    // A message the port left unfinished goes out as soon as the board reads again.
    sendKeptBytes(serialLink);
    if (auto text = pickStep(surface, previousButtons)) sendColourMessage(serialLink, *text);
    if (!takeKey(surface).empty()) {
        closeLink(serialLink);
        endProgram(0);
    }
    pause(surface, int(timings::passPause.count()));
}

void endProgram(int code) {
    closeDisplay(surface);
    closeLink(serialLink);
    // Only now: a signal during the close path above just queues its entry.
    stopSignalWatch();
    std::exit(code);
}
