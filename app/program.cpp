#include "app/program.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/paths.h"
#include "app/port_listing.h"
#include "app/port_outlook_system.h"
#include "app/settings_place.h"
#include "display/surface.h"
#include "field/field_drawing.h"
#include "field/icon.h"
#include "field/pick.h"
#include "link/port_spec.h"
#include "link/report.h"
#include "link/serial.h"
#include "link/settings.h"
#include "platform/abrupt_end.h"
#include "platform/give_way.h"
#include "platform/platform.h"
#include "platform/signals.h"
#include "platform/timings.h"
#include "platform/utf8.h"
#include "platform/wake_up.h"

namespace {

DisplaySurface surface;
SerialLink serialLink;
std::int32_t previousButtons = 0;

// One line of the program's own on standard error. What it quotes from
// outside (paths, device names, the system's words) may hold control
// characters: they are shown as "?", so that none commands the terminal or
// starts a line that looks like one of ours.
void say(const std::string& line) { std::fprintf(stderr, "huelink: %s\n", printable(line).c_str()); }

// Every key entry ends the program at the next key check, so each one (the
// close button's and an ending signal's close entry too) raises the link's
// wake-up: a write that waits on a board taking nothing gives way at once
// instead of holding the end up for as long as its bound. The signals are
// watched from the very start; one that comes before the window exists
// still ends the program through the key check once it runs. An end that
// runs no close of ours (the display gone from under the program, on the
// display thread) still clears the port's exclusive mark, or the mark would
// outlive the program.
void watchForTheEnd() {
    serialLink.wakeUp = makeWakeUp();
    setKeyQueuedCallback(surface, [] { raiseWakeUp(serialLink.wakeUp); });
    startSignalWatch([] { queueCloseEntry(surface); });
    onAbruptEnd(releasePortsInHaste);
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
    say("cannot open a window: " + why);
    stopSignalWatch();
    std::exit(1);
}

// A built-in serial port opens without complaint, and the board then never
// hears a colour: when the settings name one by the count while a USB board
// is plugged in, standard error says which number the board is. The ports
// are listed with the settings folder's comN links, so on a helper that
// gives way to an ending, as the settings were read; given up, nothing is
// said.
void sayWhereTheBoardIs(const SettingsPlace& place, const std::string& portSpec) {
    std::optional<PortSettings> settings = interpretPortSpec(portSpec);
    if (!settings) return;
    std::optional<std::string> hint = runGivingWay<std::string>(
        [folder = place.folder, port = settings->portNumber] { return builtInPortHint(portsAtStart(folder), port); },
        serialLink.wakeUp);
    if (hint && !hint->empty()) say(*hint);
}

// The settings as start-up reads them: the folder, and its file's first line.
struct StartSettings {
    SettingsPlace place;
    std::string line;
};

// Finding and reading huelink.ini may block for good (a network share whose
// server is away, a FUSE file system that stopped answering), so it runs as
// the port's open does, giving way to an ending; nullopt once it was given
// up. The settings file is read, and the comN links are looked for, in the
// folder that settingsPlace picks; without one, the settings line is empty
// and the report follows.
std::optional<StartSettings> readStartSettings(const std::string& executable) {
    return runGivingWay<StartSettings>(
        [executable] {
            SettingsPlace place = settingsPlace(executable);
            std::string line = place.hasFile ? readSettingsLine(settingsPath(place.folder)) : std::string();
            return StartSettings{std::move(place), std::move(line)};
        },
        serialLink.wakeUp);
}

// The window's four lines stay as they are; standard error says what they
// cannot: which settings file was read (looking at it again, so giving way
// too), and why the port did not open. An ending request while the settings
// or the open still wait ends the program at once, with no report.
void openLinkOrReport(const std::string& executable) {
    std::optional<StartSettings> settings = readStartSettings(executable);
    if (!settings) endProgram(0);
    std::string portSpec = withPortSpecSuffix(settings->line);
    std::string why;
    if (openLink(portSpec, settings->place.folder, serialLink, &why) == 0) {
        sayWhereTheBoardIs(settings->place, portSpec);
        return;
    }
    if (wakeUpRaised(serialLink.wakeUp)) endProgram(0);
    std::optional<std::string> source =
        runGivingWay<std::string>([place = settings->place] { return settingsSource(place); }, serialLink.wakeUp);
    if (!source) endProgram(0);
    say(*source);
    say(why);
    sayWhereTheBoardIs(settings->place, portSpec);
    reportLinkFailure(surface, portSpec);
    endProgram(0);
}

// What the link has to tell (its device went away, it is back), in one
// line on standard error; a board unplugged and plugged in again is thus
// seen from a terminal, while the window goes on as before.
void sayLinkNews() {
    std::string news = takeLinkNews(serialLink);
    if (!news.empty()) say(news);
}

}  // namespace

void startUp(const std::string& startedAs) {
    fillClosedStandardStreams();
    watchForTheEnd();
    std::string path = executablePath();
    openWindowOrExit(windowTitle(path, startedAs));
    openLinkOrReport(path);
    drawColourField(surface);
}

void runPass() {
    // A device that has gone is let go of, and tried again until it is back.
    tendLink(serialLink, std::chrono::steady_clock::now());
    // A message the port left unfinished goes out as soon as the board reads again.
    sendKeptBytes(serialLink);
    if (auto text = pickStep(surface, previousButtons)) sendColourMessage(serialLink, *text);
    sayLinkNews();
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
