#include "field/pick.h"

std::string colourText(ColourValue value) {
    return std::to_string((value >> 16) & 0xFF) + "," + std::to_string((value >> 8) & 0xFF) + "," +
           std::to_string(value & 0xFF);
}

std::optional<std::string> pickStep(DisplaySurface& s, std::int32_t& previousButtons) {
    MouseReading mouse = pollMouse(s);
    // Only the left button alone, and only on the pass after one that saw
    // every button up: a held button picks once.
    bool due = mouse.buttons == leftButton && previousButtons == 0;
    previousButtons = mouse.buttons;
    if (!due) return std::nullopt;

    std::string text = colourText(readPixel(s, mouse.x, mouse.y));
    setTextCursor(s, 1, 1);
    writeText(s, text, LineEnd::no);
    // Blanks up to 12 cells wipe whatever a longer earlier readout left.
    int blanks = readoutWidth - static_cast<int>(text.size());
    if (blanks > 0) writeText(s, std::string(blanks, ' '), LineEnd::no);
    return text;
}
