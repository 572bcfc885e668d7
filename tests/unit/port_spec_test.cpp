#include "link/port_spec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Opens {
    std::uint32_t port;
    std::uint32_t speed;
};

struct LineCase {
    std::string settingsLine;
    std::optional<Opens> opens;  // nullopt: the open is rejected
};

std::string describe(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else
            out += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
    }
    return '"' + out + '"';
}

// Every line goes through the same road as in the program: the settings line,
// the fixed suffix, the interpretation.
TEST(PortSpec, SettingsLineGivesPortAndSpeedOrRejection) {
    const LineCase cases[] = {
        // Port prefix.
        {"COM3:9600", Opens{3, 9600}},
        {"com3:9600", Opens{3, 9600}},
        {"cOm3:9600", Opens{3, 9600}},
        {"COM003:9600", Opens{3, 9600}},
        {"COM12:9600", Opens{12, 9600}},
        {"COM:9600", Opens{1, 9600}},
        {"COM0:9600", Opens{1, 9600}},
        {"COM4294967295:9600", Opens{4294967295u, 9600}},
        {"COM4294967296:9600", std::nullopt},
        {"COM99999999999999999999999:9600", std::nullopt},
        {"COM 3:9600", std::nullopt},
        {"COM\t3:9600", std::nullopt},
        {"COM3 :9600", std::nullopt},
        {"COMX:9600", std::nullopt},
        {"COMPORT3:9600", std::nullopt},
        {"SER:9600", Opens{1, 9600}},
        {"ser:115200", Opens{1, 115200}},
        {"SER:", Opens{1, 300}},
        {"com:9600", Opens{1, 9600}},
        // No other device word opens anything, least of all port 1. The
        // settings file reader drops a leading mark and blanks before this.
        {"LPT1:9600", std::nullopt},
        {"LPT2:4800", std::nullopt},
        {"xyz:9600", std::nullopt},
        {"AUX:9600", std::nullopt},
        {"SERIAL:9600", std::nullopt},
        {"SER3:9600", std::nullopt},
        {"CM3:9600", std::nullopt},
        {":9600", std::nullopt},
        {" COM3:9600", std::nullopt},
        {"\tCOM3:9600", std::nullopt},
        {"\xEF\xBB\xBF"
         "COM3:9600",
         std::nullopt},
        {"COM3", std::nullopt},
        {"COM39600", std::nullopt},
        {"", std::nullopt},  // missing or empty settings file
        // Speed field.
        {"COM3:", Opens{3, 300}},
        {"COM3: \t", Opens{3, 300}},
        {"COM3: \t9600", Opens{3, 9600}},
        {"COM3:9600 \t", Opens{3, 9600}},
        {"COM3:\t 9600\t ", Opens{3, 9600}},
        {"COM3:09600", Opens{3, 9600}},
        {"COM3:0", Opens{3, 0}},  // accepted here; the open refuses speed 0
        {"COM3:4294967295", Opens{3, 4294967295u}},
        {"COM3:4294967296", std::nullopt},
        {"COM3:18446744073709551616", std::nullopt},
        {"COM3:9600baud", std::nullopt},
        {"COM3:96 00", std::nullopt},
        {"COM3:+9600", std::nullopt},
        {"COM3:-9600", std::nullopt},
        {"COM3:0x2580", std::nullopt},
        {"COM3:9600.0", std::nullopt},
        {"COM3:9600\r", std::nullopt},  // a lone CR kept from the file is no blank
        {"COM3:9600:1", std::nullopt},
        // Any comma after the colon shifts the fixed fields.
        {"COM3:9600,", std::nullopt},
        {"COM3:,9600", std::nullopt},
        {"COM3:9600,N,8,1", std::nullopt},
        {"COM3:9600,n,8,1,CD,CS,DS,OP,BIN", std::nullopt},
        {"SER:9600,N", std::nullopt},
        {"COM3,9600:", std::nullopt},
    };
    for (const LineCase& c : cases) {
        std::optional<PortSettings> got = interpretPortSpec(withPortSpecSuffix(c.settingsLine));
        SCOPED_TRACE(describe(c.settingsLine));
        ASSERT_EQ(got.has_value(), c.opens.has_value());
        if (!got) continue;
        EXPECT_EQ(got->portNumber, c.opens->port);
        EXPECT_EQ(got->speed, c.opens->speed);
        EXPECT_EQ(got->dataBits, 8);
        EXPECT_EQ(got->parity, 'N');
        EXPECT_EQ(got->stopBits, 1);
        EXPECT_TRUE(got->binary);
        EXPECT_EQ(got->ctsTime + got->dsrTime + got->carrierTime + got->openTime, 0u);
    }
}

TEST(PortSpec, SuffixIsAppendedToTheLineUnchanged) {
    EXPECT_EQ(withPortSpecSuffix(" COM3:9600\t"), " COM3:9600\t,N,8,1,CD,CS,DS,OP,BIN");
    EXPECT_EQ(withPortSpecSuffix(""), ",N,8,1,CD,CS,DS,OP,BIN");
}

// The settings line cannot reach the keyword numbers (its commas shift the
// fields); a whole port description can.
TEST(PortSpec, KeywordsTakeAnOptionalNumber) {
    auto s = interpretPortSpec("COM1:9600,N,8,1,CD10,cs20,Ds30,oP40,bin");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->carrierTime, 10u);
    EXPECT_EQ(s->ctsTime, 20u);
    EXPECT_EQ(s->dsrTime, 30u);
    EXPECT_EQ(s->openTime, 40u);
    EXPECT_TRUE(s->binary);

    for (const char* rejected : {
             "COM1:9600,N,8,1,CD4294967296,CS,DS,OP,BIN",
             "COM1:9600,N,8,1,CDx,CS,DS,OP,BIN",
             "COM1:9600,N,8,1,CD 5,CS,DS,OP,BIN",
             "COM1:9600,N,8,1,XY,CS,DS,OP,BIN",
             "COM1:9600,N,8,1,CD,CS,DS,OP,BINARY",
             "COM1:9600,E,8,1,CD,CS,DS,OP,BIN",
             "COM1:9600,N,7,1,CD,CS,DS,OP,BIN",
             "COM1:9600,N,8,2,CD,CS,DS,OP,BIN",
         })
        EXPECT_FALSE(interpretPortSpec(rejected)) << rejected;
}

TEST(PortSpec, ShortTextNeedsTheSerPrefix) {
    EXPECT_FALSE(interpretPortSpec("A:1"));
    EXPECT_FALSE(interpretPortSpec("CO:"));
    EXPECT_FALSE(interpretPortSpec(""));
    auto ser = interpretPortSpec("SER:");
    ASSERT_TRUE(ser);
    EXPECT_EQ(ser->portNumber, 1u);
    EXPECT_EQ(ser->speed, 300u);
}

}  // namespace
