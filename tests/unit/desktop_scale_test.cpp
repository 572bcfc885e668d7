// The scale an X11 desktop asks for: the X settings' bytes in either byte
// order, the X resources' Xft.dpi, and the order in which the sources count.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/desktop_scale.h"
#include "display/scale.h"

namespace {

// An _XSETTINGS_SETTINGS property as a settings manager writes it.
class Settings {
public:
    explicit Settings(bool bigEndian) : big_(bigEndian) {
        // The byte order, then three unused bytes.
        bytes.assign({static_cast<unsigned char>(bigEndian ? 1 : 0), 0, 0, 0});
        word(7);  // serial
        countAt_ = bytes.size();
        word(0);  // the number of settings, counted as they are added
    }
    Settings& integer(const std::string& name, std::int32_t value) {
        header(0, name);
        word(static_cast<std::uint32_t>(value));
        return counted();
    }
    Settings& string(const std::string& name, const std::string& value) {
        header(1, name);
        word(static_cast<std::uint32_t>(value.size()));
        padded(value);
        return counted();
    }
    Settings& colour(const std::string& name) {
        header(2, name);
        for (int channel = 0; channel < 4; ++channel)
            half(0xffff);
        return counted();
    }
    XSettingsScale read() const { return readXSettings(bytes.data(), bytes.size()); }

    std::vector<unsigned char> bytes;

private:
    void half(unsigned v) {
        unsigned char hi = v >> 8 & 0xff, lo = v & 0xff;
        bytes.insert(bytes.end(), big_ ? std::initializer_list<unsigned char>{hi, lo}
                                       : std::initializer_list<unsigned char>{lo, hi});
    }
    void word(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(v >> (big_ ? 24 - 8 * i : 8 * i)));
    }
    void padded(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void header(unsigned char type, const std::string& name) {
        bytes.insert(bytes.end(), {type, 0});
        half(static_cast<unsigned>(name.size()));
        padded(name);
        word(3);  // last-change serial
    }
    Settings& counted() {
        ++count_;
        Settings copy(big_);  // the count in this property's byte order
        copy.bytes.clear();
        copy.word(count_);
        std::copy(copy.bytes.begin(), copy.bytes.end(), bytes.begin() + countAt_);
        return *this;
    }

    bool big_;
    std::size_t countAt_ = 0;
    std::uint32_t count_ = 0;
};

// GNOME at 200 %: the two settings among others of every type, names of
// every padding (4n, 4n+1, 4n+2, 4n+3 bytes).
Settings gnomeAt200(bool big) {
    Settings s(big);
    s.string("Net/ThemeName", "Adwaita")
        .integer("Xft/Antialias", 1)
        .colour("Gtk/Color")
        .integer("Gdk/WindowScalingFactor", 2)
        .string("Gtk/FontName", "Cantarell 11")
        .integer("Xft/DPI", 196608)
        .integer("Gdk/UnscaledDPI", 98304);
    return s;
}

TEST(XSettings, BothByteOrdersReadAmongSettingsOfEveryType) {
    for (bool big : {false, true}) {
        XSettingsScale read = gnomeAt200(big).read();
        EXPECT_EQ(read.windowScalingFactor, 2) << (big ? "MSB first" : "LSB first");
        EXPECT_EQ(read.dpi1024, 196608) << (big ? "MSB first" : "LSB first");
    }
}

TEST(XSettings, NegativeValuesAndOtherNamesAreReadAsTheyAre) {
    // GNOME writes Xft/DPI -1 for "the default"; the order below passes it by.
    Settings s(false);
    s.integer("Xft/DPI", -1).integer("Gdk/WindowScalingFactorX", 3).integer("gdk/windowscalingfactor", 3);
    XSettingsScale read = s.read();
    EXPECT_EQ(read.dpi1024, -1);
    EXPECT_FALSE(read.windowScalingFactor);
}

TEST(XSettings, ACutPropertyGivesOnlyWhatItHoldsWhole) {
    // Cut at every length: nothing is read past the end (the sanitizer
    // builds would say), and a setting counts exactly when its whole body is
    // there.
    for (bool big : {false, true}) {
        const std::vector<unsigned char> whole = gnomeAt200(big).bytes;
        Settings upToFactor(big), upToDpi(big);
        upToFactor.string("Net/ThemeName", "Adwaita")
            .integer("Xft/Antialias", 1)
            .colour("Gtk/Color")
            .integer("Gdk/WindowScalingFactor", 2);
        upToDpi = upToFactor;
        upToDpi.string("Gtk/FontName", "Cantarell 11").integer("Xft/DPI", 196608);
        for (std::size_t size = 0; size < whole.size(); ++size) {
            std::vector<unsigned char> cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
            XSettingsScale read = readXSettings(cut.data(), cut.size());
            EXPECT_EQ(read.windowScalingFactor.has_value(), size >= upToFactor.bytes.size()) << size;
            EXPECT_EQ(read.dpi1024.has_value(), size >= upToDpi.bytes.size()) << size;
        }
    }
}

TEST(XSettings, AFaultEndsTheReadingWithWhatCameBefore) {
    struct Case {
        const char* what;
        std::size_t at;       // byte to change, counted from the end of the first setting
        unsigned char value;  // new value
        bool scaleRead;       // whether Gdk/WindowScalingFactor (the second setting) is still read
    };
    Settings first(false);
    first.integer("Xft/DPI", 196608);
    const std::size_t second = first.bytes.size();
    for (const Case& c : {Case{"unknown type", 0, 3, false}, Case{"name longer than the property", 3, 0x7f, false},
                          Case{"its own type changed to a colour", 0, 2, false}}) {
        Settings s(false);
        s.integer("Xft/DPI", 196608).integer("Gdk/WindowScalingFactor", 2);
        s.bytes[second + c.at] = c.value;
        XSettingsScale read = s.read();
        EXPECT_EQ(read.dpi1024, 196608) << c.what;
        EXPECT_EQ(read.windowScalingFactor.has_value(), c.scaleRead) << c.what;
    }
    // A byte order that is neither, a count beyond the settings there, and a
    // string whose length runs past the end.
    Settings s = gnomeAt200(false);
    s.bytes[0] = 'l';
    EXPECT_FALSE(s.read().windowScalingFactor);
    Settings more = gnomeAt200(true);
    more.bytes[8] = 0xff;  // the count's high byte: 4 billion settings said
    EXPECT_EQ(more.read().windowScalingFactor, 2);
    Settings longString(false);
    longString.string("Net/ThemeName", "Adwaita").integer("Gdk/WindowScalingFactor", 2);
    longString.bytes[12 + 4 + 16 + 4 + 3] = 0x80;  // value-len's high byte
    EXPECT_FALSE(longString.read().windowScalingFactor);
    EXPECT_FALSE(readXSettings(nullptr, 0).windowScalingFactor);
}

TEST(ResourceDpi, TheXftDpiLineInWholeAndFractionalDpi) {
    struct Case {
        const char* resources;
        std::optional<int> dpi1024;
    };
    const std::optional<int> none;
    for (const Case& c : {
             Case{"Xft.dpi:\t192\n", 192 * 1024},
             Case{"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144 * 1024},
             Case{"Xft.dpi: 144.5", 144 * 1024 + 512},   // no line feed at the end
             Case{"  Xft.dpi  :  96  \r\n", 96 * 1024},  // blanks and a CR
             Case{"Xft.dpi:120.\n", 120 * 1024},
             Case{"Xft.dpi:.5\n", 512},
             Case{"Xft.dpi:\t96\nXft.dpi:\t192\n", 192 * 1024},  // the last counts
             Case{"Xft.dpi:\t192\nXft.dpi:\tlarge\n", none},     // even when it is no number
             Case{"", none},
             Case{"Xft.dpix:\t192\n", none},
             Case{"xft.dpi:\t192\n", none},  // resource names are case-sensitive
             Case{"Xft.dpi\t192\n", none},
             Case{"Xft.dpi:\n", none},
             Case{"Xft.dpi:\t0\n", none},
             Case{"Xft.dpi:\t-192\n", none},
             Case{"Xft.dpi:\t+192\n", none},
             Case{"Xft.dpi:\t1e3\n", none},
             Case{"Xft.dpi:\t192 dpi\n", none},
             Case{"Xft.dpi:\t.\n", none},
             Case{"Xft.dpi:\t99999999999999999999999\n", none},
             Case{"Xft.dpi:\t192.999999999999999999\n", 192 * 1024 + 1023},
         }) {
        EXPECT_EQ(resourceDpi1024(c.resources), c.dpi1024) << c.resources;
    }
}

TEST(StatedScale, OnlyAPlainWholeNumberFromOneToTheLargestStatesAScale) {
    const std::optional<int> none;
    EXPECT_EQ(statedScale("1"), 1);
    EXPECT_EQ(statedScale("02"), 2);
    EXPECT_EQ(statedScale("8"), maxScale);
    for (const char* text : {(const char*)nullptr, "", "0", "9", "-2", "+2", " 2", "1.5", "2x", "99999999999"})
        EXPECT_EQ(statedScale(text), none) << (text ? text : "(unset)");
}

TEST(DesktopScale, TheFirstSourceThatStatesAScaleWins) {
    struct Case {
        const char* what;
        DesktopStatements said;
        int scale;
    };
    const std::optional<int> none;
    for (const Case& c : {
             Case{"nothing said", {}, 1},
             Case{"GNOME at 200 %", {none, 2, 192 * 1024, 192 * 1024}, 2},
             Case{"GDK_SCALE=1 over GNOME at 200 %", {1, 2, 192 * 1024, 192 * 1024}, 1},
             Case{"GDK_SCALE=3 over Xft.dpi 96", {3, none, 96 * 1024, none}, 3},
             Case{"the factor over Xft.dpi", {none, 1, 192 * 1024, none}, 1},
             Case{"Xft.dpi alone", {none, none, 192 * 1024, none}, 2},
             Case{"Xft.dpi 143.9", {none, none, 143 * 1024 + 921, none}, 1},
             Case{"Xft.dpi 144", {none, none, 144 * 1024, none}, 2},
             Case{"Xft.dpi over the settings' DPI", {none, none, 96 * 1024, 288 * 1024}, 1},
             Case{"the settings' DPI alone", {none, none, none, 288 * 1024}, 3},
             Case{"GNOME's default DPI (-1)", {none, none, none, -1}, 1},
             Case{"a factor of 0 states nothing", {none, 0, 192 * 1024, none}, 2},
             Case{"a factor beyond the largest", {none, 40, none, none}, maxScale},
             Case{"a DPI beyond the largest", {none, none, 5000 * 1024, none}, maxScale},
         }) {
        EXPECT_EQ(desktopScale(c.said), c.scale) << c.what;
    }
}

}  // namespace
