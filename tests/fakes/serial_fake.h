// A serial device of the tests' own, in place of the system's
// (link/serial_system.h): it records what each write is given and takes
// only as much as the test allows, holds output back, can make an open
// fail or block, and can go away (a write or the look at it finding it gone). A test program gets it with
// HUELINK_SERIAL_DEVICE "fake".
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "link/serial_system.h"

struct Write {
    std::string bytes;
    std::chrono::milliseconds bound;
    std::intptr_t giveWay;
};

// An open that does not come back until the test lets it.
struct BlockingOpen {
    std::mutex lock;
    std::condition_variable changed;
    bool blocks = false;
    bool lookupBlocks = false;  // finding port 3 waits too (a stalled share holding its comN link)
    bool released = false;
    bool returned = false;
};

// What the fake port saw, and how much output it holds back.
struct FakePort {
    std::vector<Write> writes;
    std::string wire;              // every byte the port took, in order
    std::deque<std::size_t> room;  // what each coming write may take; all of it once empty
    OpenFailure openFailure;       // fault none: the open succeeds
    std::size_t queued = 0;        // bytes held for sending
    int drainsPerCheck = 0;        // bytes that go out each time the queue is asked for
    bool discarded = false;        // discardSerialOutput came
    bool discardedFirst = false;   // and came before the close
    bool closed = false;
    int interruptions = 0;          // how many opens to come a signal cuts short (EINTR)
    int opens = 0;                  // the opens tried, counted under blockingOpen.lock
    std::string opened;             // the device of the last open tried, under the same lock
    std::string device = "fake3";   // what port 3 is found as now
    std::string goneOnWrite;        // set: writes find the device gone, for this reason,
    std::size_t goneFromWrite = 0;  // from this write on (counted in `writes`)
    std::string hungUp;             // set: the system says the open device has gone
};

// The one fake port, and the gate its open waits at.
extern FakePort fakePort;
extern BlockingOpen blockingOpen;

// Which open the fake's device came from (7 for every open that succeeds).
int fakeDeviceId(const SerialDevice& device);
