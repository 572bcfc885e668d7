#include "link/port_spec.h"

#include <limits>

namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool startsWithWord(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (upper(text[i]) != word[i]) return false;
    return true;
}

bool equalsWord(std::string_view text, std::string_view word) {
    return text.size() == word.size() && startsWithWord(text, word);
}

// The leading decimal digits of `text` as a number; false when they would
// not fit 32 bits. `used` tells how many characters they took (maybe 0).
bool leadingNumber(std::string_view text, std::uint32_t& value, std::size_t& used) {
    std::uint64_t n = 0;
    used = 0;
    while (used < text.size() && isDigit(text[used])) {
        n = n * 10 + static_cast<unsigned>(text[used] - '0');
        if (n > std::numeric_limits<std::uint32_t>::max()) return false;
        ++used;
    }
    value = static_cast<std::uint32_t>(n);
    return true;
}

// A decimal number that fills all of `text`, at least one digit.
bool wholeNumber(std::string_view text, std::uint32_t& value) {
    std::size_t used = 0;
    return leadingNumber(text, value, used) && used > 0 && used == text.size();
}

// The port number the prefix selects (0 still standing for "first port"),
// and where the parameters begin, just after the first colon.
struct Prefix {
    std::uint32_t portNumber = 0;
    std::size_t parametersAt = 0;
};

std::optional<Prefix> interpretPrefix(std::string_view text) {
    if (startsWithWord(text, "SER:")) return Prefix{1, 4};
    // Any other device word (LPT1, AUX, a mistyped COM) names no serial
    // port: sending to port 1 instead would give the colours to a device the
    // user did not name.
    if (!startsWithWord(text, "COM")) return std::nullopt;
    Prefix prefix;
    std::size_t used = 0;
    if (!leadingNumber(text.substr(3), prefix.portNumber, used)) return std::nullopt;
    std::size_t colon = 3 + used;
    if (colon >= text.size() || text[colon] != ':') return std::nullopt;
    prefix.parametersAt = colon + 1;
    return prefix;
}

// One field of the parameters without its leading and trailing blanks.
std::string_view trimBlanks(std::string_view field) {
    while (!field.empty() && isBlank(field.front()))
        field.remove_prefix(1);
    while (!field.empty() && isBlank(field.back()))
        field.remove_suffix(1);
    return field;
}

// CD, CS, DS or OP with an optional number right after, or BIN.
bool applyKeyword(std::string_view field, PortSettings& settings) {
    if (equalsWord(field, "BIN")) {
        settings.binary = true;
        return true;
    }
    std::uint32_t* time = nullptr;
    if (startsWithWord(field, "CD"))
        time = &settings.carrierTime;
    else if (startsWithWord(field, "CS"))
        time = &settings.ctsTime;
    else if (startsWithWord(field, "DS"))
        time = &settings.dsrTime;
    else if (startsWithWord(field, "OP"))
        time = &settings.openTime;
    if (time == nullptr) return false;
    std::string_view number = field.substr(2);
    if (number.empty()) {
        *time = 0;
        return true;
    }
    return wholeNumber(number, *time);
}

// Field `index` (from 0) of the parameters, not empty.
bool applyField(std::size_t index, std::string_view field, PortSettings& settings) {
    switch (index) {
        case 0: return wholeNumber(field, settings.speed);
        case 1: return equalsWord(field, "N");
        case 2: return field == "8";
        case 3: return field == "1";
        default: return applyKeyword(field, settings);
    }
}

}  // namespace

std::string withPortSpecSuffix(const std::string& settingsLine) { return settingsLine + std::string(portSpecSuffix); }

std::optional<PortSettings> interpretPortSpec(std::string_view portSpec) {
    std::optional<Prefix> prefix = interpretPrefix(portSpec);
    if (!prefix) return std::nullopt;
    PortSettings settings;
    settings.portNumber = prefix->portNumber == 0 ? 1 : prefix->portNumber;

    std::string_view rest = portSpec.substr(prefix->parametersAt);
    for (std::size_t index = 0;; ++index) {
        std::size_t comma = rest.find(',');
        std::string_view field = trimBlanks(rest.substr(0, comma));
        if (!field.empty() && !applyField(index, field, settings)) return std::nullopt;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return settings;
}
