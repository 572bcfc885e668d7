// When the window counts as active, for window systems that report
// activation in several messages that may disagree (Win32): the state is
// worked out from the facts each time one of them arrives, never taken from
// the message alone.
#pragma once

#include <optional>

// Active means in front and not minimised. Windows may activate a window
// while it is still minimised and send no further activation message once it
// is restored: only asking again, when the restore arrives, sees it active.
constexpr bool countsAsActive(bool foreground, bool minimised) { return foreground && !minimised; }

// The activation to report now, or nothing when the facts say what was last
// reported: every report clears the buttons, so a message that changes
// nothing must not report.
constexpr std::optional<bool> activationToReport(bool reported, bool foreground, bool minimised) {
    const bool active = countsAsActive(foreground, minimised);
    if (active == reported) return std::nullopt;
    return active;
}
