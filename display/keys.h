// Turning what a keyboard delivers into key-queue entries, shared by every
// window system: typed characters become one code page 437 byte, special
// keys become 255 followed by the PC keyboard's extended code. A character
// that code page 437 lacks, and a dead key, become "?": every key that types
// something must queue an entry, or it could not end the program.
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

// What a key with no code of its own queues: a character code page 437
// lacks (Cyrillic, Hebrew, most Greek, the euro sign, …) and a dead key.
inline constexpr std::string_view unknownKeyEntry = "?";

// The one-byte entry for a typed character: its code page 437 byte, "?" when
// code page 437 has none, "" for NUL and for values that are no character
// (surrogates, beyond U+10FFFF).
std::string characterEntry(char32_t c);

// The entry for one UTF-16 unit of typed text, as Windows delivers it: a
// character of the BMP as characterEntry has it; a leading surrogate stands
// for a character beyond the BMP, none of which has a code, so it gives "?"
// and its trailing surrogate gives "".
std::string utf16UnitEntry(char16_t unit);

// Entries for every character of UTF-8 text, in order; malformed bytes are
// skipped.
void forEachTypedCharacter(std::string_view utf8, void (*queue)(void*, std::string_view), void* context);
