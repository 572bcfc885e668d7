#include "display/placement.h"

#include <algorithm>

namespace {

bool holds(PixelRect r, ScreenPoint p) { return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1; }

long long size(PixelRect r) { return (long long)(r.x1 - r.x0) * (r.y1 - r.y0); }

}  // namespace

std::optional<PixelRect> windowMonitor(const std::vector<Monitor>& monitors, std::optional<ScreenPoint> pointer) {
    const Monitor* underPointer = nullptr;
    const Monitor* primary = nullptr;
    const Monitor* first = nullptr;
    for (const Monitor& m : monitors) {
        if (m.area.empty()) continue;
        if (pointer && holds(m.area, *pointer) && (underPointer == nullptr || size(m.area) < size(underPointer->area)))
            underPointer = &m;
        if (m.primary && primary == nullptr) primary = &m;
        if (first == nullptr) first = &m;
    }
    if (underPointer != nullptr) return underPointer->area;
    if (primary != nullptr) return primary->area;
    if (first != nullptr) return first->area;
    return std::nullopt;
}

PixelRect overlap(PixelRect a, PixelRect b) {
    PixelRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    return r.empty() ? PixelRect{} : r;
}

ScreenPoint centredIn(PixelRect area, int width, int height) {
    // Halving the spare room rounds towards the area's top-left corner.
    auto start = [](int from, int to, int size) { return size >= to - from ? from : from + (to - from - size) / 2; };
    return {start(area.x0, area.x1, width), start(area.y0, area.y1, height)};
}
