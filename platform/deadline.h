// How long a system wait may last to reach a deadline, for the waits that
// take whole milliseconds (poll, WaitForMultipleObjects, the window
// system's waits).
#pragma once

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>

// Whole milliseconds from now to `deadline`, rounded up so that a wait never
// ends just before it; 0 once it has passed, and never more than `longest`
// (by default as far as an int reaches).
inline int millisecondsUntil(std::chrono::steady_clock::time_point deadline,
                             std::chrono::milliseconds longest = std::chrono::milliseconds(INT_MAX)) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, std::min<std::int64_t>(longest.count(), INT_MAX)));
}
