// A made-up /dev and /sys/class/tty in a scratch folder, for the tests of
// which device is port n and of the port list: devices are plain files, the
// tty class a folder of attribute files as the kernel lays them out, and a
// folder of its own for comN links.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "link/port_numbers_posix.h"
#include "tests/support/scratch_dir.h"

struct FakeDeviceTest : ::testing::Test {
    std::filesystem::path root;
    DeviceRoots roots;

    void SetUp() override {
        root = makeScratchDir("huelink-devices-");
        ASSERT_FALSE(root.empty());
        roots = {(root / "dev").string(), (root / "sys" / "class" / "tty").string()};
        std::filesystem::create_directories(roots.devices);
        std::filesystem::create_directories(roots.ttyClass);
        std::filesystem::create_directories(links());
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // The path of /dev/`name`.
    std::string dev(const std::string& name) const { return (root / "dev" / name).string(); }
    // The folder the comN links go in.
    std::string links() const { return (root / "links").string(); }
    // A device node /dev/`name`, as an empty file.
    void device(const std::string& name) const { std::ofstream(dev(name)) << ""; }
    // The tty class attribute /sys/class/tty/`name`/`attribute`.
    void ttyAttribute(const std::string& name, const std::string& attribute, const std::string& text) const {
        std::filesystem::path folder = std::filesystem::path(roots.ttyClass) / name;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / attribute) << text << "\n";
    }
};
