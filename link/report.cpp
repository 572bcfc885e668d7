#include "link/report.h"

#include <string>

#include "platform/timings.h"

namespace {

// The start of the port description up to and including its first colon; nothing
// when it holds none (a missing settings file, for one).
std::string_view portPrefix(std::string_view portSpec) {
    std::size_t colon = portSpec.find(':');
    return colon == std::string_view::npos ? std::string_view{} : portSpec.substr(0, colon + 1);
}

}  // namespace

void reportLinkFailure(DisplaySurface& s, std::string_view portSpec) {
    writeText(s, std::string(" Error opening ") + std::string(portPrefix(portSpec)), LineEnd::yes);
    writeText(s, " Check huelink.ini", LineEnd::yes);
    writeText(s, " for COM port number and speed", LineEnd::yes);
    writeText(s, " Check Arduino connection", LineEnd::yes);
    pause(s, int(timings::reportPause.count()));
}
