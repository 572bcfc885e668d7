// Which folder's huelink.ini is read, over a scratch tree: the executable's
// folder, a user's and a system's folder.
#include "app/settings_place.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct SettingsPlaceTest : ::testing::Test {
    fs::path root;
    std::string program, user, system;

    void SetUp() override {
        root = makeScratchDir("huelink-place-");
        ASSERT_FALSE(root.empty());
        for (const char* name : {"bin", "user", "system"})
            fs::create_directory(root / name);
        program = utf8(root / "bin");
        user = utf8(root / "user");
        system = utf8(root / "system");
    }
    void TearDown() override { fs::remove_all(root); }

    static std::string utf8(const fs::path& path) {
        std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }
    void settingsFile(const char* folder) { std::ofstream(root / folder / "huelink.ini") << "COM1:9600\n"; }
    SettingsPlace place() { return findSettingsPlace(program, {user, system}); }
};

void expectPlace(const SettingsPlace& place, const std::string& folder, bool hasFile) {
    EXPECT_EQ(place.folder, folder);
    EXPECT_EQ(place.hasFile, hasFile);
}

TEST_F(SettingsPlaceTest, TheFileBesideTheProgramWinsOverEveryOther) {
    settingsFile("bin");
    settingsFile("user");
    settingsFile("system");
    expectPlace(place(), program, true);
}

TEST_F(SettingsPlaceTest, WithoutOneBesideTheProgramTheFirstFurtherFolderThatHasOne) {
    settingsFile("system");
    expectPlace(place(), system, true);
    settingsFile("user");
    expectPlace(place(), user, true);
}

TEST_F(SettingsPlaceTest, WithoutAnyTheProgramsFolderWithoutAFile) {
    expectPlace(place(), program, false);
    // A missing further folder is passed over like an empty one.
    expectPlace(findSettingsPlace(program, {utf8(root / "missing"), system}), program, false);
}

// Whether the entry is a file worth reading is the reader's business: any
// entry of the name decides which folder counts.
TEST_F(SettingsPlaceTest, AnyEntryNamedHuelinkIniCounts) {
    fs::create_directory(root / "bin" / "huelink.ini");
    settingsFile("user");
    expectPlace(place(), program, true);
}

TEST_F(SettingsPlaceTest, AnUnknownProgramFolderReadsNothingAnywhere) {
    settingsFile("user");
    expectPlace(findSettingsPlace("", {user, system}), "", false);
}

TEST_F(SettingsPlaceTest, FolderNamesBeyondAsciiAreFound) {
    fs::path folder = root / fs::path(u8"K\u00fcche \u00e9t\u00e9");
    fs::create_directory(folder);
    std::ofstream(folder / "huelink.ini") << "COM1:9600\n";
    expectPlace(findSettingsPlace(program, {utf8(folder)}), utf8(folder), true);
    expectPlace(findSettingsPlace(utf8(folder), {}), utf8(folder), true);
}

TEST(SettingsPath, IsHuelinkIniInTheFolder) {
#ifdef _WIN32
    EXPECT_EQ(settingsPath("C:\\Tools"), "C:\\Tools\\huelink.ini");
    EXPECT_EQ(settingsPath("C:\\"), "C:\\huelink.ini");  // a root already ends in a separator
#else
    EXPECT_EQ(settingsPath("/opt/huelink"), "/opt/huelink/huelink.ini");
    EXPECT_EQ(settingsPath("/"), "/huelink.ini");
#endif
}

}  // namespace
