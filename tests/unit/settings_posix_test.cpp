// Settings files that are no regular files, as a user on Linux can make
// them: none may block the read, none may feed it without end.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "link/settings.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct SpecialSettingsFile : ::testing::Test {
    fs::path directory;
    int ptyMaster = -1;

    void SetUp() override {
        directory = makeScratchDir("huelink-special-");
        ASSERT_FALSE(directory.empty());
    }
    void TearDown() override {
        if (ptyMaster >= 0) close(ptyMaster);
        fs::remove_all(directory);
    }

    fs::path file() const { return directory / "huelink.ini"; }

    // The settings line, read on a thread of its own. A read still going
    // after the deadline fails the test; `unblock` then ends it, so that the
    // test goes on instead of hanging.
    std::string readWithin(const std::function<void()>& unblock) {
        auto line = std::make_shared<std::promise<std::string>>();
        std::future<std::string> read = line->get_future();
        std::thread([line, path = file().string()] { line->set_value(readSettingsLine(path)); }).detach();
        if (read.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "the read of " << file() << " blocked";
            unblock();
        }
        return read.get();
    }

    // A pseudo-terminal's slave side: a character device whose read waits
    // for the other side to write.
    std::string makePseudoTerminal() {
        ptyMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (ptyMaster < 0 || grantpt(ptyMaster) != 0 || unlockpt(ptyMaster) != 0) return {};
        return ptsname(ptyMaster);
    }
};

TEST_F(SpecialSettingsFile, NamedPipeWithoutWriterReadsAsEmpty) {
    ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
    // A writer that opens the pipe lets an open waiting for one go on, and
    // its close ends a read with end-of-file.
    EXPECT_EQ(readWithin([this] { close(open(file().c_str(), O_WRONLY | O_NONBLOCK)); }), "");
}

TEST_F(SpecialSettingsFile, NamedPipeWithWriterReadsAsEmpty) {
    ASSERT_EQ(mkfifo(file().c_str(), 0600), 0);
    int reader = open(file().c_str(), O_RDONLY | O_NONBLOCK);  // so that the writer can open
    int writer = open(file().c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "COM3:9600\n", 10), 10);
    // A writer that stays open, as a program feeding the pipe would.
    EXPECT_EQ(readWithin([writer] { close(writer); }), "");
    close(writer);
    close(reader);
}

TEST_F(SpecialSettingsFile, DevicesReadAsEmpty) {
    fs::create_symlink("/dev/zero", file());  // would read without end
    EXPECT_EQ(readWithin([] {}), "");
    fs::remove(file());

    std::string terminal = makePseudoTerminal();  // would block in the read
    ASSERT_FALSE(terminal.empty());
    ASSERT_EQ(write(ptyMaster, "COM3:9600\n", 10), 10);  // even with a line waiting
    fs::create_symlink(terminal, file());
    EXPECT_EQ(readWithin([this] {
                  close(ptyMaster);
                  ptyMaster = -1;
              }),
              "");
}

TEST_F(SpecialSettingsFile, LinkToARegularFileIsFollowed) {
    std::ofstream(directory / "real.ini", std::ios::binary) << "COM3:9600\n";
    fs::create_symlink("real.ini", file());
    EXPECT_EQ(readWithin([] {}), "COM3:9600");
}

TEST_F(SpecialSettingsFile, LinksToNothingOrAFolderReadAsEmpty) {
    fs::create_symlink("nowhere.ini", file());
    EXPECT_EQ(readWithin([] {}), "");
    fs::remove(file());
    fs::create_directory_symlink("/", file());
    EXPECT_EQ(readWithin([] {}), "");
}

}  // namespace
