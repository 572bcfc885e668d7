#include "link/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "link/port_spec.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string mark = "\xEF\xBB\xBF";

// A fresh directory that stands for the one the executable lives in.
struct SettingsDirectory : ::testing::Test {
    fs::path directory;

    void SetUp() override {
        directory = makeScratchDir("huelink-settings-");
        ASSERT_FALSE(directory.empty());
    }
    void TearDown() override { fs::remove_all(directory); }

    fs::path file() const { return directory / "huelink.ini"; }
    void writeFile(const std::string& bytes) { std::ofstream(file(), std::ios::binary) << bytes; }
    std::string readLine() { return readSettingsLine(file().string()); }
};

struct LineCase {
    const char* name;
    std::string file;
    std::string line;
};

void expectLines(SettingsDirectory& d, const LineCase* begin, const LineCase* end) {
    for (const LineCase* c = begin; c != end; ++c) {
        d.writeFile(c->file);
        std::string got = d.readLine();
        EXPECT_EQ(got.size(), c->line.size()) << c->name;
        EXPECT_TRUE(got == c->line) << c->name;  // not printed: may be long
    }
}

TEST_F(SettingsDirectory, FirstLineAsTextModeReadsIt) {
    const LineCase cases[] = {
        {"ends with LF", "COM3:9600\nCOM4:300\n", "COM3:9600"},
        {"ends with CR LF", "COM3:9600\r\nCOM4:300\r\n", "COM3:9600"},
        {"last line without LF", "COM3:9600", "COM3:9600"},
        {"CR at the very end removed", "COM3:9600\r", "COM3:9600"},
        {"only one CR at the very end removed", "COM3:9600\r\r", "COM3:9600\r"},
        {"lone CR inside kept", "COM3:96\r00\nnext", "COM3:96\r00"},
        {"CR before a CR LF goes with the line end", "COM3:9600\r\r\n", "COM3:9600"},
        {"trailing blanks and tabs kept", "COM3: 9600\t \n", "COM3: 9600\t "},
        {"NUL bytes kept", "COM3:\0009600\n"s, "COM3:\0009600"s},
        {"empty first line", "\nCOM3:9600\n", ""},
        {"CR LF alone", "\r\nCOM3:9600\n", ""},
        {"empty file", "", ""},
    };
    expectLines(*this, std::begin(cases), std::end(cases));
}

// Notepad's "UTF-8 with BOM" and a line indented by hand still name the port.
TEST_F(SettingsDirectory, MarkAndLeadingBlanksAreDropped) {
    const LineCase cases[] = {
        {"byte-order mark", mark + "COM3:9600\n", "COM3:9600"},
        {"byte-order mark and CR LF", mark + "COM3:9600\r\nCOM4:300\r\n", "COM3:9600"},
        {"byte-order mark alone", mark, ""},
        {"byte-order mark and CR LF alone", mark + "\r\nCOM3:9600\n", ""},
        {"blanks and tabs", " \t \tCOM3: 9600\t \n", "COM3: 9600\t "},
        {"mark, then blanks", mark + "  COM3:9600\r\n", "COM3:9600"},
        {"blanks only", " \t \r\nCOM3:9600\n", ""},
        // Only a mark at the very start of the file is one.
        {"mark after blanks", "  " + mark + "COM3:9600\n", mark + "COM3:9600"},
        {"second mark", mark + mark + "COM3:9600\n", mark + "COM3:9600"},
        {"part of a mark",
         "\xEF\xBB"
         "COM3:9600\n",
         "\xEF\xBB"
         "COM3:9600"},
        {"mark on the second line", "\n" + mark + "COM3:9600\n", ""},
        // Other white space is no blank.
        {"vertical tab", "\vCOM3:9600\n", "\vCOM3:9600"},
        {"NUL", "\0COM3:9600\n"s, "\0COM3:9600"s},
    };
    expectLines(*this, std::begin(cases), std::end(cases));
}

// A line is read as far as the limit, and everything the rules say about
// its end holds right at the limit: the line is the one an unbounded read
// gives, cut to its first settingsLineLimit bytes.
TEST_F(SettingsDirectory, LongLineIsCutExactlyAtTheLimit) {
    const std::size_t n = settingsLineLimit;
    auto a = [](std::size_t count) { return std::string(count, 'a'); };
    const LineCase cases[] = {
        {"limit, LF", a(n) + "\nCOM4:300\n", a(n)},
        {"limit, CR LF", a(n) + "\r\nCOM4:300\n", a(n)},
        {"limit less one, CR LF", a(n - 1) + "\r\n", a(n - 1)},
        {"limit less one, CR CR LF", a(n - 1) + "\r\r\n", a(n - 1)},
        {"limit less two, CR CR LF", a(n - 2) + "\r\r\n", a(n - 2)},
        {"limit, CR CR LF", a(n) + "\r\r\n", a(n)},
        {"limit less one, lone CR, more", a(n - 1) + "\rbbbb\n", a(n - 1) + "\r"},
        {"limit less one, CR at the end of the file", a(n - 1) + "\r", a(n - 1)},
        {"limit, CR at the end of the file", a(n) + "\r", a(n)},
        {"limit and one, no LF", a(n + 1), a(n)},
        {"limit and more, then LF", a(n) + "bbbbbbbb\n", a(n)},
        {"mark not counted", mark + a(n) + "\r\n", a(n)},
        {"mark not counted, CR CR LF", mark + a(n - 1) + "\r\r\n", a(n - 1)},
        {"mark not counted, lone CR", mark + a(n - 1) + "\rb\n", a(n - 1) + "\r"},
        // The blanks are part of the line, so of the bytes read.
        {"blanks counted", "  " + a(n), a(n - 2)},
    };
    expectLines(*this, std::begin(cases), std::end(cases));
}

// Files as large as a user could make them by mistake are read only as far
// as the limit; what they cost is measured outside the tests.
TEST_F(SettingsDirectory, HugeFilesGiveTheirFirstBytesOnly) {
    const std::string start = "COM3:9600";
    writeFile(start);
    fs::resize_file(file(), std::uintmax_t{1} << 30);  // sparse: no disk used
    EXPECT_TRUE(readLine() == start + std::string(settingsLineLimit - start.size(), '\0'));

    {
        std::ofstream out(file(), std::ios::binary | std::ios::trunc);
        out << start;
        const std::string chunk(1 << 20, '9');
        for (int i = 0; i < 100; ++i)
            out << chunk;
        out << "\r\nCOM4:300\r\n";
    }
    EXPECT_TRUE(readLine() == start + std::string(settingsLineLimit - start.size(), '9'));
}

TEST_F(SettingsDirectory, MissingFileOrDirectoryGivesEmptyLine) {
    EXPECT_EQ(readLine(), "");
    fs::create_directory(file());
    std::ofstream(file() / "COM3.txt", std::ios::binary) << "COM3:9600\n";
    EXPECT_EQ(readLine(), "");
}

struct PortCase {
    const char* name;
    std::string file;
    std::optional<std::uint32_t> port;  // nullopt: the open is rejected
};

// From the file to the port the open would use, as the program goes.
TEST_F(SettingsDirectory, SettingsFileNamesTheUsersPortOrNone) {
    const PortCase cases[] = {
        {"COM3", "COM3:9600\r\n", 3},
        {"lower case", "com3:9600\n", 3},
        {"mixed case", "cOm12:9600\n", 12},
        {"COM without number", "COM:9600\n", 1},
        {"SER", "SER:9600\n", 1},
        {"lower-case SER", "ser:9600\n", 1},
        {"byte-order mark", mark + "COM3:9600\n", 3},
        {"byte-order mark and CR LF", mark + "COM3:9600\r\n", 3},
        {"blanks and tabs", " \t COM3:9600\n", 3},
        {"mark, blanks, SER", mark + "\t SER:9600\r\n", 1},
        {"LPT1", "LPT1:9600\n", std::nullopt},
        {"xyz", "xyz:9600\n", std::nullopt},
        {"a colon alone", ":9600\n", std::nullopt},
        {"mark after blanks", " " + mark + "COM3:9600\n", std::nullopt},
        {"blank inside the word", "CO M3:9600\n", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const PortCase& c : cases) {
        writeFile(c.file);
        std::optional<PortSettings> got = interpretPortSpec(withPortSpecSuffix(readLine()));
        ASSERT_EQ(got.has_value(), c.port.has_value()) << c.name;
        if (!got) continue;
        EXPECT_EQ(got->portNumber, *c.port) << c.name;
        EXPECT_EQ(got->speed, 9600u) << c.name;
    }
}

// The program's directory comes as UTF-8, whatever characters its name has.
TEST_F(SettingsDirectory, FolderNamesBeyondAsciiAreFound) {
    fs::path folder = directory / fs::path(u8"K\u00fcche \u00e9t\u00e9");
    fs::create_directory(folder);
    std::ofstream(folder / "huelink.ini", std::ios::binary) << "COM7:19200\n";
    std::u8string utf8 = (folder / "huelink.ini").u8string();
    EXPECT_EQ(readSettingsLine(std::string(utf8.begin(), utf8.end())), "COM7:19200");
}

}  // namespace
