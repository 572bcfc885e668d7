// The serial link against a real pseudo-terminal: the slave is the port, and
// the master plays the board, reading the line settings and the bytes.
#include "link/serial_posix.h"
#include "link/port_numbers_posix.h"

#include <gtest/gtest.h>

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "link/port_spec.h"
#include "link/serial_testing.h"
#include "platform/wake_up.h"
#include "tests/support/fake_devices.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: the calls under test are bounded by a second or two per write.
constexpr auto returnDeadline = 30s;

bool waitFor(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + returnDeadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        poll(nullptr, 0, 10);
    }
    return true;
}

// Runs `call` on a thread of its own; false when it has not returned by the
// deadline. The thread is then left behind, so that a hang fails the test
// instead of blocking it.
bool returnsInTime(std::function<void()> call) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([call = std::move(call), done] {
        call();
        done->set_value();
    }).detach();
    return returned.wait_for(returnDeadline) == std::future_status::ready;
}

struct PseudoTerminal {
    int master = -1;
    std::string slavePath;

    PseudoTerminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slavePath = ptsname(master);
    }
    ~PseudoTerminal() { closeMaster(); }
    void closeMaster() {
        if (master >= 0) close(master);
        master = -1;
    }

    // The slave's settings, as the board's side sees them.
    termios2 settings() const {
        termios2 t{};
        EXPECT_EQ(ioctl(master, TCGETS2, &t), 0);
        return t;
    }
    void setSettings(const termios2& t) const { ASSERT_EQ(ioctl(master, TCSETS2, &t), 0); }

    // Reads until `count` bytes have come or the deadline passes.
    std::string read(std::size_t count) const {
        std::string got;
        auto deadline = std::chrono::steady_clock::now() + returnDeadline;
        while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[256];
            ssize_t n = ::read(master, buffer, std::min(sizeof buffer, count - got.size()));
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    // True once the master reads end of line (EIO): no slave is open any more.
    bool slaveClosed() const {
        auto deadline = std::chrono::steady_clock::now() + returnDeadline;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            ssize_t n = ::read(master, &c, 1);
            if (n < 0 && errno == EIO) return true;
        }
        return false;
    }
};

struct SerialLinkTest : ::testing::Test {
    PseudoTerminal pty;
    SerialLink link;

    void SetUp() override { ASSERT_FALSE(pty.slavePath.empty()); }
    void TearDown() override { closeLink(link); }

    void open(std::uint32_t speed = 9600) { ASSERT_EQ(openLinkDevice(pty.slavePath, speed, link), 0); }

    // Another program's hold on the port: flock on a descriptor of its own.
    int holdWithFlock() const {
        int fd = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    }
    // A board that takes nothing more: its buffers filled until they refuse
    // (the master never reads; the kernel frees some room shortly after the
    // first refusal, so fill until that stops too).
    void fillPortBuffers() const {
        int fd = link.device->fd;
        std::string chunk(4096, 'x');
        pollfd room{fd, POLLOUT, 0};
        do {
            while (write(fd, chunk.data(), chunk.size()) > 0) {}
            ASSERT_EQ(errno, EAGAIN);
        } while (poll(&room, 1, 500) > 0);
    }
    // A board that holds the line: output suspended, as by XOFF.
    void suspendOutput() const { ASSERT_EQ(ioctl(link.device->fd, TCXONC, TCOOFF), 0); }

    bool portIsFree() const {
        int fd = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return free;
    }
};

struct SpeedCase {
    std::uint32_t speed;
    tcflag_t code;  // what tcgetattr users (cfgetospeed) see
};

TEST_F(SerialLinkTest, OpensWithTheLineSettingsReadBackFromTheBoardSide) {
    const SpeedCase cases[] = {
        {9600, B9600},   {300, B300},      {115200, B115200}, {4000000, B4000000},
        {31250, BOTHER}, {250000, BOTHER}, {1, BOTHER},       {4294967295u, BOTHER},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.speed);
        // Start from what a freshly opened port may have: parity, 7 bits, two
        // stop bits, hardware and software flow control, cooked and echoing.
        termios2 before = pty.settings();
        before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
        before.c_cflag &= ~CLOCAL;
        before.c_iflag |= IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK;
        before.c_oflag |= OPOST | ONLCR;
        before.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
        pty.setSettings(before);

        open(c.speed);
        termios2 t = pty.settings();
        EXPECT_EQ(t.c_cflag & CBAUD, c.code);
        EXPECT_EQ((t.c_cflag & CIBAUD) >> IBSHIFT, 0u);  // input speed follows
        EXPECT_EQ(t.c_ospeed, c.speed);
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_TRUE(t.c_cflag & CLOCAL);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(link.speed, c.speed);
        closeLink(link);
    }
}

TEST_F(SerialLinkTest, LeavesEveryOtherSettingAsThePortHadIt) {
    termios2 before = pty.settings();
    before.c_cc[VMIN] = 3;
    before.c_cc[VTIME] = 7;
    before.c_cc[VSTART] = 0x01;
    before.c_cc[VSTOP] = 0x02;
    before.c_cflag |= HUPCL;
    before.c_iflag |= IGNPAR | IMAXBEL;
    before.c_oflag |= ONLCR | OCRNL;
    before.c_lflag |= TOSTOP;
    pty.setSettings(before);

    open();
    termios2 t = pty.settings();
    EXPECT_EQ(t.c_cc[VMIN], 3);
    EXPECT_EQ(t.c_cc[VTIME], 7);
    EXPECT_EQ(t.c_cc[VSTART], 0x01);
    EXPECT_EQ(t.c_cc[VSTOP], 0x02);
    EXPECT_TRUE(t.c_cflag & HUPCL);
    EXPECT_EQ(t.c_iflag & (IGNPAR | IMAXBEL), static_cast<tcflag_t>(IGNPAR | IMAXBEL));
    EXPECT_EQ(t.c_oflag & (ONLCR | OCRNL), static_cast<tcflag_t>(ONLCR | OCRNL));  // inert without OPOST
    EXPECT_TRUE(t.c_lflag & TOSTOP);
}

TEST_F(SerialLinkTest, EachMessageIsTheTextAndOneLineFeedAndNothingElse) {
    termios2 before = pty.settings();
    before.c_oflag |= OPOST | ONLCR;
    before.c_lflag |= ECHO | ICANON;
    pty.setSettings(before);
    open();
    // The board talks back; none of it may come out again between messages.
    ASSERT_EQ(write(pty.master, "hello\r\n", 7), 7);
    ASSERT_TRUE(waitFor([this] {
        int received = 0;
        return ioctl(link.device->fd, FIONREAD, &received) == 0 && received == 7;
    }));
    sendColourMessage(link, "63,64,253");
    sendColourMessage(link, "0,0,0");
    sendColourMessage(link, "255,255,255");
    // A stray byte anywhere (an echo, a CR) would shift what is read here.
    const std::string expected = "63,64,253\n0,0,0\n255,255,255\n";
    EXPECT_EQ(pty.read(expected.size()), expected);
}

TEST_F(SerialLinkTest, APortHeldByAnotherProgramDoesNotOpen) {
    int other = holdWithFlock();
    EXPECT_NE(openLinkDevice(pty.slavePath, 9600, link), 0);
    EXPECT_FALSE(link.isOpen());
    close(other);
    open();
    // And while the link holds it, nobody else gets it: not by flock…
    EXPECT_FALSE(portIsFree());
    SerialLink second;
    EXPECT_NE(openLinkDevice(pty.slavePath, 9600, second), 0);
    // …nor, for a user without privileges, by a plain open (TIOCEXCL).
    if (geteuid() != 0) {
        errno = 0;
        EXPECT_LT(::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK), 0);
        EXPECT_EQ(errno, EBUSY);
    }
}

// Root's open passes another program's exclusive mark (TIOCEXCL: screen, a
// monitor, a virtual board), which the kernel refuses every other user.
// Taking the port would send the colours into that program's device and
// clear its mark at the close; it counts as held instead.
TEST_F(SerialLinkTest, AsRootAPortAnotherProgramMarkedForItselfIsHeldAndKeepsItsMark) {
    if (geteuid() != 0) GTEST_SKIP() << "only root opens past another program's exclusive mark";
    int holder = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
    termios2 before = pty.settings();
    std::string why;
    EXPECT_NE(openLinkDevice(pty.slavePath, 9600, link, &why), 0);
    EXPECT_EQ(why, "cannot open " + pty.slavePath + ": held by another program");
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(pty.settings().c_cflag, before.c_cflag) << "the settings of a port not ours were changed";
    int exclusive = 0;
    ASSERT_EQ(ioctl(holder, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1) << "the holder's exclusive mark was cleared";
    close(holder);
}

// Each way the open fails holds nothing and says why, as the system told it.
TEST_F(SerialLinkTest, AFailedOpenHoldsNothingAndSaysWhy) {
    fs::path plainFile = fs::temp_directory_path() / ("huelink-not-a-tty-" + std::to_string(getpid()));
    std::ofstream(plainFile) << "x";
    int other = holdWithFlock();
    struct Case {
        std::string device;
        std::uint32_t speed;
        std::string why;
    };
    const Case cases[] = {
        {pty.slavePath, 0, "speed 0 is refused: to a serial port it means hang up"},
        {"/nonexistent/ttyUSB0", 9600, "cannot open /nonexistent/ttyUSB0: no such device"},
        {plainFile.string(), 9600, "cannot open " + plainFile.string() + ": not a serial port"},
        {pty.slavePath, 9600, "cannot open " + pty.slavePath + ": held by another program"},
        {"", 9600, "no such device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        std::string why;
        EXPECT_NE(openLinkDevice(c.device, c.speed, link, &why), 0);
        EXPECT_EQ(why, c.why);
        EXPECT_FALSE(link.isOpen());
    }
    close(other);
    fs::remove(plainFile);
    EXPECT_TRUE(portIsFree());
}

// The kernel keeps a device's exclusive mark for as long as anyone holds it
// open (a virtual board, a monitor: here the test's own descriptor), and
// then refuses every user but root. The close must clear it, or the next run
// could not open the port.
TEST_F(SerialLinkTest, AfterTheCloseAUserWhoIsNotRootOpensThePortAgain) {
    int board = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(board, 0);
    open();
    int exclusive = 0;
    ASSERT_EQ(ioctl(board, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1) << "held for exclusive use while open";
    closeLink(link);
    ASSERT_EQ(ioctl(board, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "the exclusive mark outlived the close";
    if (geteuid() == 0) {
        // As the kernel decides it for a user who is not root: a child that
        // drops to nobody opens the port.
        ASSERT_EQ(chmod(pty.slavePath.c_str(), 0666), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
            int fd = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            _exit(fd >= 0 ? 0 : errno);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the open as nobody failed: " << std::strerror(WEXITSTATUS(status));
    }
    close(board);
}

TEST_F(SerialLinkTest, ClosingReleasesThePort) {
    open();
    closeLink(link);
    EXPECT_FALSE(link.isOpen());
    EXPECT_TRUE(pty.slaveClosed());
    EXPECT_TRUE(portIsFree());
    closeLink(link);  // closing twice is harmless
}

TEST_F(SerialLinkTest, ABoardThatStopsReadingCostsABoundedWait) {
    open();
    fillPortBuffers();
    ASSERT_TRUE(returnsInTime([this] {
        sendColourMessage(link, "63,64,253");
        sendColourMessage(link, "1,2,3");
    }));
    ASSERT_TRUE(returnsInTime([this] { closeLink(link); }));
}

// At 10 bit/s the message's two writes may wait 27 s and 3 s for a board
// that takes nothing; the link's wake-up, raised from another thread (as a
// key raises it), cuts that wait short, and the close does not wait either.
// The times are measured and printed; only "far short of the bound" is
// asserted.
struct StalledWriteTest : SerialLinkTest, ::testing::WithParamInterface<void (SerialLinkTest::*)() const> {};

TEST_P(StalledWriteTest, GivesWayToTheWakeUp) {
    ASSERT_EQ(writeBound(9, 10) + writeBound(1, 10), 30s);
    link.wakeUp = makeWakeUp();
    open(10);
    (this->*GetParam())();
    if (HasFatalFailure()) return;
    auto started = std::chrono::steady_clock::now();
    std::thread key([this] {
        std::this_thread::sleep_for(300ms);
        raiseWakeUp(link.wakeUp);
    });
    bool returned = returnsInTime([this] { sendColourMessage(link, "63,64,253"); });
    auto sent = std::chrono::steady_clock::now();
    key.join();
    ASSERT_TRUE(returned);
    ASSERT_TRUE(returnsInTime([this] { closeLink(link); }));
    auto closed = std::chrono::steady_clock::now();
    auto ms = [](auto d) {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    std::printf("[ measured ] wake-up at 300 ms, message given up at %lld ms, port closed %lld ms later\n",
                ms(sent - started), ms(closed - sent));
    EXPECT_LT(sent - started, 3s) << "the write waited on although the wake-up was raised";
    EXPECT_LT(closed - sent, 3s);
    releaseWakeUp(link.wakeUp);
}

INSTANTIATE_TEST_SUITE_P(ABoardThatTakesNothing, StalledWriteTest,
                         ::testing::Values(&SerialLinkTest::suspendOutput, &SerialLinkTest::fillPortBuffers),
                         [](const auto& info) { return info.index == 0 ? "OutputSuspended" : "BuffersFull"; });

// Bytes the port can take still go out when the wake-up is raised: only the
// wait for room gives way.
TEST_F(SerialLinkTest, ARaisedWakeUpCutsOnlyTheWait) {
    link.wakeUp = makeWakeUp();
    open(10);
    raiseWakeUp(link.wakeUp);
    sendColourMessage(link, "63,64,253");
    EXPECT_EQ(pty.read(10), "63,64,253\n");
    closeLink(link);
    releaseWakeUp(link.wakeUp);
}

TEST_F(SerialLinkTest, AnUnpluggedBoardIsIgnored) {
    open();
    pty.closeMaster();
    ASSERT_TRUE(returnsInTime([this] {
        sendColourMessage(link, "63,64,253");
        sendColourMessage(link, "0,0,0");
        closeLink(link);
    }));
    EXPECT_FALSE(link.isOpen());
}

// openLink itself: the port description's number finds "comN" in the folder the
// caller names, a link to the pseudo-terminal.
TEST_F(SerialLinkTest, OpensPortNByTheComNLinkInTheGivenFolder) {
    fs::path folder = makeScratchDir("huelink-links-");
    ASSERT_FALSE(folder.empty());
    fs::create_symlink(pty.slavePath, folder / "com7");
    int status = openLink(withPortSpecSuffix("COM7:19200"), folder.string(), link);
    SerialLink rejected;
    int rejectedStatus = openLink(withPortSpecSuffix("COM7:19200,"), folder.string(), rejected);
    fs::remove_all(folder);
    EXPECT_NE(rejectedStatus, 0);
    EXPECT_FALSE(rejected.isOpen());
    ASSERT_EQ(status, 0);
    termios2 t = pty.settings();
    EXPECT_EQ(t.c_cflag & CBAUD, static_cast<tcflag_t>(B19200));
    sendColourMessage(link, "1,2,3");
    EXPECT_EQ(pty.read(6), "1,2,3\n");
}

// Which device is port n, over a made-up /dev and /sys/class/tty.
struct DeviceMapTest : FakeDeviceTest {
    void uart(const std::string& name, const char* type) {
        device(name);
        ttyAttribute(name, "type", type);
    }
    std::string port(std::uint32_t n) { return serialDevicePath(n, links(), roots); }
};

TEST_F(DeviceMapTest, PortsCountRealUartsThenUsbThenAcmInNumericOrder) {
    uart("ttyS0", "0");  // a slot without hardware
    uart("ttyS1", "4");
    uart("ttyS10", "4");
    uart("ttyS2", "4");
    device("ttyS3");  // no type to read: not counted
    device("ttyUSB10");
    device("ttyUSB2");
    device("ttyUSB0");
    device("ttyACM1");
    device("ttyACM0");
    for (const char* noise : {"ttyUSB", "ttyUSBx", "ttyUSB0.old", "tty1", "ttyAMA0", "console"})
        device(noise);

    const char* expected[] = {"ttyS1", "ttyS2", "ttyS10", "ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyACM1"};
    for (std::uint32_t n = 1; n <= 8; ++n)
        EXPECT_EQ(port(n), dev(expected[n - 1])) << "port " << n;
    EXPECT_EQ(port(9), "");
    EXPECT_EQ(port(4294967295u), "");
}

TEST_F(DeviceMapTest, TheSystemConsoleIsNoPort) {
    uart("ttyS0", "4");
    uart("ttyS1", "4");
    device("ttyUSB0");
    ttyAttribute("console", "active", "tty0 ttyS0");
    EXPECT_EQ(port(1), dev("ttyS1"));
    EXPECT_EQ(port(2), dev("ttyUSB0"));
    EXPECT_EQ(port(3), "");
    fs::create_symlink(dev("ttyS0"), fs::path(links()) / "com3");  // named on purpose: allowed
    EXPECT_EQ(port(3), (fs::path(links()) / "com3").string());
}

TEST_F(DeviceMapTest, AComNLinkBesideTheExecutableWinsEvenWhenItDangles) {
    device("ttyUSB0");
    device("ttyACM0");
    fs::create_symlink(dev("ttyACM0"), fs::path(links()) / "com1");
    fs::create_symlink(root / "dev" / "gone", fs::path(links()) / "com2");  // board unplugged
    fs::create_symlink(dev("ttyUSB0"), fs::path(links()) / "com03");        // not port 3's name
    EXPECT_EQ(port(1), (fs::path(links()) / "com1").string());
    EXPECT_EQ(port(2), (fs::path(links()) / "com2").string());
    EXPECT_EQ(port(3), "");
    EXPECT_EQ(serialDevicePath(1, "", roots), dev("ttyUSB0"));  // no directory known: counted
}

TEST_F(DeviceMapTest, NoDevicesNoPort) {
    EXPECT_EQ(port(1), "");
    roots.devices = (root / "missing").string();
    EXPECT_EQ(port(1), "");
}

}  // namespace
