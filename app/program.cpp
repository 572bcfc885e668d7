#include "app/program.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/paths.h"
#include "app/settings_place.h"
#include "display/surface.h"
#include "display/window.h"
#include "field/colour_field.h"
#include "field/pick.h"
#include "link/port_spec.h"
#include "link/report.h"
#include "link/serial.h"
#include "link/settings.h"
#include "platform/platform.h"

namespace {

DisplaySurface surface;
SerialLink serialLink;
std::int32_t previousButtons = 0;

// Without a window no key could ever end the program, so it says why and
// stops instead of running unseen.
void openWindowOrExit(const std::string& title) {
    std::string why;
    if (openDisplay(surface, title, why) == 0) return;
    std::fprintf(stderr, "huelink: cannot open a window: %s\n", why.c_str());
    std::exit(1);
}

// The settings file is read, and the comN links are looked for, in the
// folder that settingsPlace picks; without one, the settings line is empty
// and the report follows.
void openLinkOrReport(const SettingsPlace& place) {
    std::string settingsLine = place.hasFile ? readSettingsLine(place.folder) : std::string();
    std::string portSpec = composePortSpec(settingsLine);
    if (openLink(portSpec, place.folder, serialLink) == 0) return;
    reportLinkFailure(surface, portSpec);
    endProgram(0);
}

}  // namespace

void startUp(const std::string& startedAs) {
    std::string path = executablePath();
    openWindowOrExit(windowTitle(path, startedAs));
    openLinkOrReport(settingsPlace(path));
    drawColourField(surface);
}

void runPass() {
    if (auto text = pickStep(surface, previousButtons)) sendColourMessage(serialLink, *text);
    if (!takeKey(surface).empty()) {
        closeLink(serialLink);
        endProgram(0);
    }
    pause(surface, 100);
}

void endProgram(int code) {
    closeDisplay(surface);
    closeLink(serialLink);
    std::exit(code);
}
