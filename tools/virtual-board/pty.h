// The board's end of its serial port: a pseudo-terminal whose slave side a
// host opens like a serial device. It tells when a host opens the port and
// which speed the host has set on it.
#pragma once

#include <cstdint>
#include <string>

class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool open(std::string& error);
    const std::string& slavePath() const { return path; }

    // Makes linkPath a symbolic link to the slave. A symbolic link already
    // there (left by a board that was killed) is replaced; anything else is
    // refused.
    bool link(const std::string& linkPath, std::string& error);
    // Removes the link, unless it has meanwhile been pointed elsewhere.
    void unlink();

    int masterFd() const { return master; }
    // Readable when a host opens or closes the slave.
    int openWatchFd() const { return watch; }

    // Reads the open and close notifications. Returns true when the port has
    // just gone from closed to open, as DTR would on a real port.
    bool takeOpenEvents();

    // Reads what the host has written, up to size bytes; 0 when there is none.
    size_t read(uint8_t* buffer, size_t size);
    void write(uint8_t byte);

    // The output speed the host has set on the slave, in bit/s, 0 if unknown.
    uint32_t hostSpeed() const;

    // The master reports a hang-up once the last holder has closed the slave,
    // and keeps reporting it until the slave is opened again.
    bool hungUp() const;

private:
    int master = -1;
    int watch = -1;
    int holders = 0;  // hosts that hold the slave open
    std::string path;
    std::string linkPath;
};
