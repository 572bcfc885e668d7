#include "app/paths.h"

#include <gtest/gtest.h>

#include "platform/path.h"
#include "platform/platform.h"

namespace {

TEST(Paths, TitleIsTheFileNameWithoutExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/local/bin/huelink", "huelink"},
        {"/opt/tools/huelink.bin", "huelink"},
        {"/home/a.b/huelink", "huelink"},      // a dot in a directory is not an extension
        {"/x/archive.tar.gz", "archive.tar"},  // cut at the last dot only
        {"huelink", "huelink"},
    };
    for (auto [path, title] : cases)
        EXPECT_EQ(programTitle(path), title) << path;
}

TEST(Paths, WindowTitleFallsBackOnTheStartedNameAndIsUtf8) {
    struct TitleCase {
        const char* executablePath;
        const char* startedAs;
        const char* title;
    };
    const TitleCase cases[] = {
        {"/opt/huelink/huelink", "./other", "huelink"},  // the path wins when known
        {"", "./huelink", "huelink"},                    // a path too long to be reported
        {"", "../bin/colour.picker", "colour"},
        {"", "huelink", "huelink"},
        {"", "", ""},  // started without even a name
        {"/x/hue\xFFlink.bin", "", "hue\xEF\xBF\xBDlink"},
        {"",
         "/x/K\xFC"
         "che",
         "K\xEF\xBF\xBD"
         "che"},
    };
    for (const TitleCase& c : cases)
        EXPECT_EQ(windowTitle(c.executablePath, c.startedAs), c.title) << c.executablePath << " / " << c.startedAs;
}

TEST(Paths, FolderDropsTheSeparatorExceptAtTheRoot) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/local/bin/huelink", "/usr/local/bin"},
        {"/huelink", "/"},
        {"huelink", ""},
    };
    for (auto [path, dir] : cases)
        EXPECT_EQ(folderOf(path), dir) << path;
}

TEST(Paths, JoiningPutsOneSeparatorBetweenFolderAndName) {
    const std::string sep(1, directorySeparator());
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/huelink", "/opt/huelink" + sep + "huelink.ini"},
        {"/", "/huelink.ini"},  // a root already ends in one
        {"/opt/huelink/", "/opt/huelink/huelink.ini"},
        {"", "huelink.ini"},  // no folder: the name alone
    };
    for (const auto& [folder, joined] : cases)
        EXPECT_EQ(joinPath(folder, "huelink.ini"), joined) << folder;
}

TEST(Paths, ExecutablePathNamesThisTestProgram) {
    std::string path = executablePath();
    EXPECT_NE(path.find("huelink_unit_tests"), std::string::npos) << path;
}

}  // namespace
