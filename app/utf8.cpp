#include "app/utf8.h"

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// The well-formed multi-byte sequences, by their lead byte: how long they
// are and the range their second byte must fall in; every later byte is
// 80…BF. The second byte's range is what rules out overlong forms (after E0
// and F0), surrogates (after ED) and code points above U+10FFFF (after F4).
struct SequenceForm {
    unsigned char leadLow, leadHigh;
    std::size_t length;
    unsigned char secondLow, secondHigh;
};

constexpr SequenceForm sequenceForms[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

bool inRange(char c, unsigned char low, unsigned char high) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte >= low && byte <= high;
}

bool fitsForm(std::string_view s, const SequenceForm& form) {
    if (s.size() < form.length || !inRange(s[1], form.secondLow, form.secondHigh)) return false;
    for (std::size_t i = 2; i < form.length; ++i)
        if (!inRange(s[i], 0x80, 0xBF)) return false;
    return true;
}

// The length of the well-formed sequence at the start of non-empty `s`; 0
// when there is none.
std::size_t sequenceLength(std::string_view s) {
    if (inRange(s[0], 0x00, 0x7F)) return 1;
    for (const SequenceForm& form : sequenceForms)
        if (inRange(s[0], form.leadLow, form.leadHigh)) return fitsForm(s, form) ? form.length : 0;
    return 0;
}

}  // namespace

std::string withInvalidUtf8Replaced(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t length = sequenceLength(bytes);
        if (length == 0) {
            text += replacementCharacter;
            length = 1;
        } else {
            text += bytes.substr(0, length);
        }
        bytes.remove_prefix(length);
    }
    return text;
}
