#include "link/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory that stands for the one the executable lives in.
struct SettingsDirectory : ::testing::Test {
    fs::path directory;

    void SetUp() override {
        directory = makeScratchDir("huelink-settings-");
        ASSERT_FALSE(directory.empty());
    }
    void TearDown() override { fs::remove_all(directory); }

    void writeFile(const std::string& bytes) { std::ofstream(directory / "huelink.ini", std::ios::binary) << bytes; }
    std::string readLine() { return readSettingsLine(directory.string()); }
};

struct LineCase {
    const char* name;
    std::string file;
    std::string line;
};

TEST_F(SettingsDirectory, FirstLineAsTextModeReadsIt) {
    using namespace std::string_literals;
    const LineCase cases[] = {
        {"ends with LF", "COM3:9600\nCOM4:300\n", "COM3:9600"},
        {"ends with CR LF", "COM3:9600\r\nCOM4:300\r\n", "COM3:9600"},
        {"last line without LF", "COM3:9600", "COM3:9600"},
        {"CR at the very end removed", "COM3:9600\r", "COM3:9600"},
        {"only one CR at the very end removed", "COM3:9600\r\r", "COM3:9600\r"},
        {"lone CR inside kept", "COM3:96\r00\nnext", "COM3:96\r00"},
        {"CR before a CR LF goes with the line end", "COM3:9600\r\r\n", "COM3:9600"},
        {"byte-order mark kept",
         "\xEF\xBB\xBF"
         "COM3:9600\r\n",
         "\xEF\xBB\xBF"
         "COM3:9600"},
        {"blanks and tabs kept", " \tCOM3: 9600\t \n", " \tCOM3: 9600\t "},
        {"NUL bytes kept",
         "COM3:\0"
         "9600\n"s,
         "COM3:\0"
         "9600"s},
        {"empty first line", "\nCOM3:9600\n", ""},
        {"CR LF alone", "\r\nCOM3:9600\n", ""},
        {"empty file", "", ""},
    };
    for (const LineCase& c : cases) {
        writeFile(c.file);
        EXPECT_EQ(readLine(), c.line) << c.name;
    }
}

TEST_F(SettingsDirectory, LineHasNoLengthLimit) {
    std::string longLine = "COM3:" + std::string(100000, '9');
    writeFile(longLine + "\r\nrest");
    EXPECT_EQ(readLine(), longLine);
}

TEST_F(SettingsDirectory, MissingOrUnreadableFileGivesEmptyLine) {
    EXPECT_EQ(readLine(), "");
    fs::create_directory(directory / "huelink.ini");  // opens, but reads fail
    EXPECT_EQ(readLine(), "");
}

// The program's directory comes as UTF-8, whatever characters its name has.
TEST_F(SettingsDirectory, FolderNamesBeyondAsciiAreFound) {
    fs::path folder = directory / fs::path(u8"K\u00fcche \u00e9t\u00e9");
    fs::create_directory(folder);
    std::ofstream(folder / "huelink.ini", std::ios::binary) << "COM7:19200\n";
    std::u8string utf8 = folder.u8string();
    EXPECT_EQ(readSettingsLine(std::string(utf8.begin(), utf8.end())), "COM7:19200");
}

TEST(SettingsPath, JoinsTheDirectoryWithTheFileName) {
#ifdef _WIN32
    EXPECT_EQ(settingsPath("C:\\Tools"), "C:\\Tools\\huelink.ini");
    EXPECT_EQ(settingsPath("C:\\"), "C:\\\\huelink.ini");
#else
    EXPECT_EQ(settingsPath("/opt/huelink"), "/opt/huelink/huelink.ini");
    EXPECT_EQ(settingsPath("/"), "//huelink.ini");  // a root keeps its separator
#endif
}

}  // namespace
