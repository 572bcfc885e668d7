// Turning what a keyboard delivers into key-queue entries, shared by every
// window system: typed characters become one code page 437 byte, special
// keys become 255 followed by the PC keyboard's extended code.
#pragma once

#include <string>
#include <string_view>

enum class SpecialKey {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    home,
    up,
    pageUp,
    left,
    right,
    end,
    down,
    pageDown,
    insert,
    del,
    keypadCentre,  // keypad 5 with Num Lock off: no code, queues nothing
};

// The two-byte entry for a special key with the given modifiers, or "" when
// the combination has no code (F10 in every form, Alt combinations, …).
std::string specialKeyEntry(SpecialKey key, bool shift, bool ctrl, bool alt);

// The one-byte entry for a typed character, or "" when code page 437 has no
// code for it.
std::string characterEntry(char32_t c);

// Entries for every character of UTF-8 text, in order; characters without a
// code are skipped, malformed bytes too.
void forEachTypedCharacter(std::string_view utf8, void (*queue)(void*, std::string_view), void* context);
