// The port description (PortSpec): the settings line with a fixed suffix, and what it
// yields. Platform-free; the system's serial code only consumes PortSettings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Appended to the settings line as it is: no parity, 8 data bits, 1 stop bit,
// no carrier-detect wait, no CTS or DSR handshake, no open time-out, binary.
constexpr std::string_view portSpecSuffix = ",N,8,1,CD,CS,DS,OP,BIN";

// The port description: `settingsLine` with portSpecSuffix appended.
std::string withPortSpecSuffix(const std::string& settingsLine);

struct PortSettings {
    std::uint32_t portNumber = 1;  // 1 = the first serial port; never 0
    std::uint32_t speed = 300;     // bits per second
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 1;
    // Milliseconds; 0 = no wait, no handshake.
    std::uint32_t ctsTime = 0, dsrTime = 0, carrierTime = 0, openTime = 0;
    bool binary = false;
};

// Letters compare without regard to case. The text is rejected (nullopt)
// when it does not begin with "SER:" or "COM<digits>:" (no digits, like 0,
// meaning port 1), when a port number or a time does not fit 32 bits, when the speed
// is not a plain decimal number that fits 32 bits, or when any field does not
// fit its position: after the first colon, fields split at commas are the
// speed, then N, 8 and 1, then the keywords CD, CS, DS and OP (each with an
// optional number) and BIN. Leading and trailing blanks and tabs of a field
// do not count; an empty field leaves its value as it was. On rejection,
// `why` (when given) gets one line for the user naming the part that does
// not fit.
std::optional<PortSettings> interpretPortSpec(std::string_view portSpec, std::string* why = nullptr);
