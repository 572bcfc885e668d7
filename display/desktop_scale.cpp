#include "display/desktop_scale.h"

#include <cstdint>

#include "display/scale.h"

namespace {

// The X settings' byte orders (as X names them: LSBFirst, MSBFirst) and
// setting types.
constexpr unsigned char leastSignificantFirst = 0, mostSignificantFirst = 1;
constexpr unsigned char integerType = 0, stringType = 1, colourType = 2;

// Walks the property, reading words in its own byte order; any read past the
// end fails the walk, so a cut or lying length is never read beyond.
class Reader {
public:
    Reader(const unsigned char* bytes, std::size_t size, bool bigEndian)
        : bytes_(bytes), size_(size), big_(bigEndian) {}

    bool skip(std::size_t n) {
        if (n > size_ - at_) return false;
        at_ += n;
        return true;
    }
    bool card8(unsigned& value) {
        if (size_ - at_ < 1) return false;
        value = bytes_[at_++];
        return true;
    }
    bool card16(unsigned& value) {
        if (size_ - at_ < 2) return false;
        unsigned a = bytes_[at_], b = bytes_[at_ + 1];
        value = big_ ? (a << 8 | b) : (b << 8 | a);
        at_ += 2;
        return true;
    }
    bool card32(std::uint32_t& value) {
        if (size_ - at_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint32_t byte = bytes_[at_ + (big_ ? i : 3 - i)];
            value = value << 8 | byte;
        }
        at_ += 4;
        return true;
    }
    // `n` bytes, then the padding that rounds them up to whole 4-byte units.
    bool text(std::size_t n, std::string_view& value) {
        std::size_t padded = n + (4 - n % 4) % 4;
        if (n > size_ - at_ || padded > size_ - at_) return false;
        value = std::string_view(reinterpret_cast<const char*>(bytes_ + at_), n);
        at_ += padded;
        return true;
    }

private:
    const unsigned char* bytes_;
    std::size_t size_, at_ = 0;
    bool big_;
};

}  // namespace

XSettingsScale readXSettings(const unsigned char* bytes, std::size_t size) {
    XSettingsScale found;
    if (size < 1 || (bytes[0] != leastSignificantFirst && bytes[0] != mostSignificantFirst)) return found;
    Reader in(bytes, size, bytes[0] == mostSignificantFirst);
    std::uint32_t serial = 0, count = 0;
    if (!in.skip(4) || !in.card32(serial) || !in.card32(count)) return found;
    // `count` comes from outside: the walk ends at the property's end anyway.
    for (std::uint32_t i = 0; i < count; ++i) {
        unsigned type = 0, nameLength = 0;
        std::string_view name;
        std::uint32_t lastChange = 0, value = 0;
        if (!in.card8(type) || !in.skip(1) || !in.card16(nameLength) || !in.text(nameLength, name) ||
            !in.card32(lastChange))
            return found;
        if (type == integerType) {
            if (!in.card32(value)) return found;
            auto number = static_cast<std::int32_t>(value);
            if (name == "Gdk/WindowScalingFactor") found.windowScalingFactor = number;
            if (name == "Xft/DPI") found.dpi1024 = number;
        } else if (type == stringType) {
            std::string_view ignored;
            if (!in.card32(value) || !in.text(value, ignored)) return found;
        } else if (type == colourType) {
            if (!in.skip(8)) return found;  // red, green, blue, alpha: 16 bits each
        } else {
            return found;  // a body of unknown length: nothing after it can be read
        }
    }
    return found;
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (blank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A positive decimal number in 1024ths, rounded down; none for anything
// else, and for a DPI beyond any screen's (which would overflow).
std::optional<int> dpiIn1024ths(std::string_view text) {
    constexpr std::int64_t largest = 100000;  // DPI
    std::int64_t whole = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        if (whole > largest) return std::nullopt;
    }
    std::size_t wholeDigits = i;
    std::int64_t fraction = 0, unit = 1;  // fraction / unit, to the first nine digits
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (unit < 1000000000) {
                fraction = fraction * 10 + (text[i] - '0');
                unit *= 10;
            }
        }
        if (wholeDigits == 0 && unit == 1) return std::nullopt;  // "." alone
    } else if (wholeDigits == 0) {
        return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    std::int64_t value = whole * 1024 + fraction * 1024 / unit;
    if (value <= 0) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

std::optional<int> resourceDpi1024(std::string_view resources) {
    std::optional<int> found;
    while (!resources.empty()) {
        std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != "Xft.dpi") continue;
        // A later line replaces an earlier one, usable or not.
        found = dpiIn1024ths(trimmed(line.substr(colon + 1)));
    }
    return found;
}

std::optional<int> statedScale(const char* text) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    int value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        value = value * 10 + (*c - '0');
        if (value > maxScale) return std::nullopt;  // also keeps a long row of digits from overflowing
    }
    if (value < 1) return std::nullopt;
    return value;
}

int desktopScale(const DesktopStatements& said) {
    if (said.gdkScale) return *said.gdkScale;
    // A factor of 0 or less states nothing; one beyond the largest shown is
    // held to it.
    if (said.windowScalingFactor && *said.windowScalingFactor >= 1)
        return *said.windowScalingFactor > maxScale ? maxScale : *said.windowScalingFactor;
    // scaleForDpi takes whole DPI: rounding the 1024ths down first gives the
    // same k, as every step of its rule falls on a whole DPI.
    for (const std::optional<int>& dpi : {said.resourceDpi1024, said.settingsDpi1024})
        if (dpi && *dpi > 0) return scaleForDpi(*dpi / 1024);
    return 1;
}
