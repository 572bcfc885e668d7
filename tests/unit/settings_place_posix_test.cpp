// The configuration folders on Linux, from an environment made up here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/settings_place.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using std::nullopt;

struct FolderCase {
    const char* name;
    UserEnvironment environment;
    std::vector<std::string> folders;
};

TEST(SettingsFolders, TheUsersConfigurationFolderThenTheSystems) {
    const FolderCase cases[] = {
        {"XDG_CONFIG_HOME set", {"/home/a/cfg", "/home/a", ""}, {"/home/a/cfg/huelink", "/etc/huelink"}},
        {"its trailing slash", {"/home/a/cfg/", "/home/a", ""}, {"/home/a/cfg/huelink", "/etc/huelink"}},
        {"XDG_CONFIG_HOME unset", {nullopt, "/home/a", ""}, {"/home/a/.config/huelink", "/etc/huelink"}},
        {"XDG_CONFIG_HOME empty", {"", "/home/a", ""}, {"/home/a/.config/huelink", "/etc/huelink"}},
        {"XDG_CONFIG_HOME relative", {"cfg", "/home/a", ""}, {"/home/a/.config/huelink", "/etc/huelink"}},
        {"HOME the root", {nullopt, "/", ""}, {"/.config/huelink", "/etc/huelink"}},
        {"HOME unset", {nullopt, nullopt, "/home/acct"}, {"/home/acct/.config/huelink", "/etc/huelink"}},
        {"HOME empty", {nullopt, "", "/home/acct"}, {"/home/acct/.config/huelink", "/etc/huelink"}},
        {"HOME relative", {nullopt, "a", "/home/acct"}, {"/home/acct/.config/huelink", "/etc/huelink"}},
        {"no home at all", {nullopt, nullopt, ""}, {"/etc/huelink"}},
        {"account home relative", {nullopt, nullopt, "acct"}, {"/etc/huelink"}},
        {"XDG_CONFIG_HOME needs no home", {"/cfg", nullopt, ""}, {"/cfg/huelink", "/etc/huelink"}},
    };
    for (const FolderCase& c : cases)
        EXPECT_EQ(furtherSettingsFolders(c.environment), c.folders) << c.name;
}

// The whole look-up as the program makes it: the user's folder found from
// the environment, over a scratch tree.
TEST(SettingsFolders, AUsersSettingsFileIsFoundThroughTheEnvironment) {
    fs::path root = makeScratchDir("huelink-xdg-");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root / "bin");
    fs::create_directories(root / "home" / ".config" / "huelink");
    std::ofstream(root / "home" / ".config" / "huelink" / "huelink.ini") << "COM3:9600\n";
    UserEnvironment environment{nullopt, (root / "home").string(), ""};
    SettingsPlace place = findSettingsPlace((root / "bin").string(), furtherSettingsFolders(environment));
    fs::remove_all(root);
    EXPECT_EQ(place.folder, (root / "home" / ".config" / "huelink").string());
    EXPECT_TRUE(place.hasFile);
}

}  // namespace
