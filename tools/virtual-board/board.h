// An emulated Arduino Uno (ATmega328P at 16 MHz) on libsimavr: loads an
// Arduino ELF, runs it cycle by cycle on request, feeds host bytes into UART0
// and reports the effective level of the RGB LED on pins 9, 10 and 3.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

struct avr_t;
struct avr_irq_t;

using LedLevels = std::array<uint8_t, 3>;  // red (pin 9), green (10), blue (3)

class VirtualBoard {
public:
    static constexpr uint32_t Frequency = 16'000'000;

    // Called with the LED levels once the firmware has settled after changing
    // any register that drives pins 9, 10 or 3, and after every reset.
    using LedListener = std::function<void(const LedLevels&)>;
    // Called with every byte the firmware transmits on UART0.
    using TransmitListener = std::function<void(uint8_t)>;

    VirtualBoard(LedListener onLed, TransmitListener onTransmit);
    ~VirtualBoard();
    VirtualBoard(const VirtualBoard&) = delete;
    VirtualBoard& operator=(const VirtualBoard&) = delete;

    // Loads FIRMWARE.elf; on failure returns false with a reason in error.
    bool load(const std::string& elfPath, std::string& error);
    void reset();

    // Runs instructions until the cycle counter reaches the given cycle.
    // Returns false when the firmware has stopped or crashed.
    bool runUntil(uint64_t cycle);
    uint64_t cycle() const;

    // Bytes from the host, delivered into UART0 as fast as its receiver takes
    // them. A byte that reaches a disabled receiver is lost, as on hardware.
    void receive(const uint8_t* bytes, size_t count);
    // True while host bytes are queued, travelling or being handled, or the
    // LED snapshot is pending: emulated time must keep running until then.
    bool busy() const;

    bool receiverEnabled() const;
    // The speed UART0 is configured for, from UBRR0 and U2X0, in bit/s.
    uint32_t uartSpeed() const;
    unsigned uartDivisor() const;
    bool uartDoubleSpeed() const;

    LedLevels ledLevels() const;

private:
    void feedUart();
    void noteLedRegisterWrite();
    void keepBusyUntil(uint64_t cycle);
    uint64_t cyclesPerFrame() const;
    uint8_t reg(uint16_t dataAddress) const;

    static void onXon(avr_irq_t*, uint32_t, void* self);
    static void onXoff(avr_irq_t*, uint32_t, void* self);
    static void onTransmit(avr_irq_t*, uint32_t value, void* self);
    static void onLedRegister(avr_irq_t*, uint32_t, void* self);
    static uint64_t onSettled(avr_t*, uint64_t when, void* self);

    LedListener ledListener;
    TransmitListener transmitListener;
    avr_t* avr = nullptr;
    avr_irq_t* uartInput = nullptr;
    std::deque<uint8_t> hostBytes;
    bool uartFull = false;
    uint64_t lastByteDueCycle = 0;  // when the last byte handed over is received
    uint64_t busyUntilCycle = 0;
};
