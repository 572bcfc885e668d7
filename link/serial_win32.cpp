// The serial link on Windows, on the Win32 communications functions.
//
// The port is opened for overlapped I/O although the program writes one
// message at a time and waits for each write: only an overlapped write can be
// given up after a bound. Every open sets the port's write time-outs to none
// (see linkTimeouts), so a write would otherwise block the program's only
// thread for good on a board that stops reading, and the window could no
// longer be ended by a key or the close button.
#include "link/serial_win32.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/timings.h"
#include "platform/utf16_win32.h"

namespace {

constexpr DWORD fallbackQueueSize = 16384;

// The receive queue size asked for, or nothing when the driver refused.
std::optional<DWORD> setQueueSizes(HANDLE port, const CommCalls& calls) {
    COMMPROP properties{};
    if (!calls.getCommProperties(port, &properties)) return std::nullopt;
    DWORD receive = queueSizeFor(properties.dwCurrentRxQueue, properties.dwMaxRxQueue);
    if (!calls.setupComm(port, receive, queueSizeFor(properties.dwCurrentTxQueue, properties.dwMaxTxQueue)))
        return std::nullopt;
    return receive;
}

bool setTimeouts(HANDLE port, const CommCalls& calls) {
    COMMTIMEOUTS timeouts = linkTimeouts();
    return calls.setCommTimeouts(port, &timeouts) != 0;
}

bool setLine(HANDLE port, std::uint32_t speed, DWORD receiveQueue, const CommCalls& calls) {
    DCB dcb{};
    dcb.DCBlength = sizeof(dcb);
    if (!calls.getCommState(port, &dcb)) return false;
    applyLineSettings(dcb, speed);
    fitFlowControlLimits(dcb, receiveQueue);
    return calls.setCommState(port, &dcb) != 0;
}

// One write in flight. It lives on the heap because the driver owns it until
// the write completes, which may be after we have stopped waiting.
struct WriteRequest {
    OVERLAPPED overlapped{};
    std::string bytes;
};

// Waits for a started write until `deadline`, or until `giveWay` is set (an
// ending request); a write still running then is cancelled. false when even
// the cancellation does not come back: the request must then outlive us.
bool finishWrite(SerialDevice& device, WriteRequest& request, SerialClock::time_point deadline, HANDLE giveWay) {
    HANDLE done = request.overlapped.hEvent;
    HANDLE waitedOn[2] = {done, giveWay};
    DWORD count = giveWay != nullptr ? 2 : 1;
    if (WaitForMultipleObjects(count, waitedOn, FALSE, DWORD(millisecondsLeft(deadline))) == WAIT_OBJECT_0) return true;
    noteWriteGivenUp(device);
    CancelIoEx(device.port, &request.overlapped);
    return WaitForSingleObject(done, DWORD(timings::cancelBound.count())) == WAIT_OBJECT_0;
}

// One synchronous write of the whole buffer, given up at `deadline` or when
// `giveWay` is set; how many bytes the port took, as the completed (or
// cancelled) write tells it. Errors (a board unplugged) count as nothing taken.
std::size_t writeUntil(SerialDevice& device, std::string_view bytes, SerialClock::time_point deadline, HANDLE giveWay) {
    HANDLE port = device.port;
    auto request = std::make_unique<WriteRequest>();
    request->bytes.assign(bytes);
    request->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (request->overlapped.hEvent == nullptr) return 0;
    bool started =
        WriteFile(port, request->bytes.data(), DWORD(request->bytes.size()), nullptr, &request->overlapped) != 0 ||
        GetLastError() == ERROR_IO_PENDING;
    if (started && !finishWrite(device, *request, deadline, giveWay)) {
        // Still the driver's, which may yet send all of it: counted as taken,
        // since keeping a copy could send the bytes twice. A few bytes are
        // kept for good.
        request.release();
        return bytes.size();
    }
    DWORD written = 0;
    // The count is set for a write that was cut short by the cancel too.
    if (started) (void)GetOverlappedResult(port, &request->overlapped, &written, FALSE);
    CloseHandle(request->overlapped.hEvent);
    return written;
}

// Why CreateFile refused the port. Windows says "access denied" for a port
// that another program has open.
OpenFailure failureFrom(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return {OpenFault::noSuchDevice, {}};
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return {OpenFault::heldByAnother, {}};
        default: return {OpenFault::other, systemErrorText(error)};
    }
}

}  // namespace

const CommCalls systemCommCalls{GetCommProperties, SetupComm, SetCommTimeouts, GetCommState, SetCommState, PurgeComm};

DWORD queueSizeFor(DWORD current, DWORD maximum) {
    if (current != 0) return current;
    if (maximum != 0) return maximum;
    return fallbackQueueSize;
}

void applyLineSettings(DCB& dcb, std::uint32_t speed) {
    dcb.BaudRate = speed;  // passed on unchecked: the driver refuses what it cannot do
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    // RTS kept raised, as on Linux. In handshake mode it would follow the
    // receive queue, which nothing reads; and drivers whose chips have one
    // flow-control mode for both lines turn that into RTS/CTS flow control,
    // under which an unconnected CTS holds back every byte.
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;  // raised by hand right after
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    // SetCommState refuses XON and XOFF characters that are equal, and some
    // drivers report both as 0. With XON/XOFF off they do nothing, so the
    // usual pair is as good as any.
    if (dcb.XonChar == dcb.XoffChar) {
        dcb.XonChar = 0x11;
        dcb.XoffChar = 0x13;
    }
}

COMMTIMEOUTS linkTimeouts() {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;  // with both read totals 0: a read returns at once
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;  // both 0: no write time-out
    timeouts.WriteTotalTimeoutConstant = 0;
    return timeouts;
}

void fitFlowControlLimits(DCB& dcb, DWORD receiveQueue) {
    if (DWORD(dcb.XonLim) + DWORD(dcb.XoffLim) <= receiveQueue) return;
    dcb.XonLim = dcb.XoffLim = WORD(std::min<DWORD>(receiveQueue / 4, 0xFFFF));
}

bool configurePort(HANDLE port, std::uint32_t speed, const CommCalls& calls) {
    std::optional<DWORD> receiveQueue = setQueueSizes(port, calls);
    return receiveQueue && setTimeouts(port, calls) && setLine(port, speed, *receiveQueue, calls);
}

void noteWriteGivenUp(SerialDevice& device) { device.writeGivenUp = true; }

void purgeIfWriteGivenUp(SerialDevice& device, const CommCalls& calls) {
    if (device.writeGivenUp) calls.purgeComm(device.port, PURGE_TXABORT | PURGE_TXCLEAR);
    device.writeGivenUp = false;
}

SerialDevice* openSerialDevice(const std::string& device, std::uint32_t speed, OpenFailure& failure) {
    // No sharing: a port another program holds fails here.
    HANDLE port = CreateFileW(widened(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        failure = failureFrom(GetLastError());
        return nullptr;
    }
    if (!configurePort(port, speed, systemCommCalls)) {
        failure = {OpenFault::settingsRefused, {}};
        CloseHandle(port);
        return nullptr;
    }
    (void)EscapeCommFunction(port, SETDTR);  // lines a port lacks are no reason to fail
    return new SerialDevice{port};
}

// Port n is the port COMn itself, by the name that reaches every port number
// ("COM10" and above open only as "\\.\COM10"). Windows keeps the numbers;
// there are no links to look for.
std::string serialDevicePath(std::uint32_t portNumber, const std::string& /*linkFolder*/) {
    return "\\\\.\\COM" + std::to_string(portNumber);
}

std::string permissionAdvice() { return {}; }

std::size_t writeSerialDevice(SerialDevice& device, std::string_view bytes, SerialClock::time_point deadline,
                              const WakeUp& giveWay) {
    HANDLE event = giveWay.handle == -1 ? nullptr : reinterpret_cast<HANDLE>(giveWay.handle);
    return writeUntil(device, bytes, deadline, event);
}

std::size_t queuedSerialOutput(SerialDevice& device) {
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(device.port, &errors, &status) ? status.cbOutQue : 0;
}

// Aborts a write still pending (one whose cancellation never came back) and
// clears the driver's output buffer: the close then has nothing left to wait
// for on a board that takes no more.
void discardSerialOutput(SerialDevice& device) { PurgeComm(device.port, PURGE_TXABORT | PURGE_TXCLEAR); }

void closeSerialDevice(SerialDevice* device) {
    purgeIfWriteGivenUp(*device, systemCommCalls);
    CloseHandle(device->port);
    delete device;
}

// Windows lets go of every handle of a process that ends, and a port keeps no
// mark beyond its handle: nothing to clear.
void releasePortsInHaste() {}
