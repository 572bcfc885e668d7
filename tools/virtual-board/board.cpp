#include "board.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_io.h>
#include <sim_time.h>
}

namespace {

// ATmega328P registers, as data-space addresses.
constexpr uint16_t Ddrb = 0x24;
constexpr uint16_t Portb = 0x25;
constexpr uint16_t Ddrd = 0x2A;
constexpr uint16_t Portd = 0x2B;
constexpr uint16_t Tccr1a = 0x80;
constexpr uint16_t Ocr1al = 0x88;
constexpr uint16_t Ocr1bl = 0x8A;
constexpr uint16_t Tccr2a = 0xB0;
constexpr uint16_t Ocr2b = 0xB4;
constexpr uint16_t Ucsr0a = 0xC0;
constexpr uint16_t Ucsr0b = 0xC1;
constexpr uint16_t Ubrr0l = 0xC4;
constexpr uint16_t Ubrr0h = 0xC5;
constexpr uint8_t U2x0 = 1 << 1;
constexpr uint8_t Rxen0 = 1 << 4;

// Pin 9 is PB1 (OC1A), pin 10 PB2 (OC1B), pin 3 PD3 (OC2B). The Arduino
// core runs timer 1 in 8-bit PWM, so the low byte of OCR1A/B is the duty.
struct LedPin {
    uint16_t ddrRegister;
    uint16_t portRegister;
    uint8_t portBit;
    uint16_t comRegister;
    uint8_t comMask;  // both COM bits of the pin's compare output
    uint16_t ocrRegister;
};
constexpr std::array<LedPin, 3> LedPins{{
    {Ddrb, Portb, 1 << 1, Tccr1a, 0xC0, Ocr1al},
    {Ddrb, Portb, 1 << 2, Tccr1a, 0x30, Ocr1bl},
    {Ddrd, Portd, 1 << 3, Tccr2a, 0x30, Ocr2b},
}};
constexpr std::array<uint16_t, 9> LedRegisters{Ddrb, Portb, Ddrd, Portd, Tccr1a, Ocr1al, Ocr1bl, Tccr2a, Ocr2b};

constexpr uint32_t FrameBits = 10;  // start bit, 8 data bits, stop bit
// analogWrite sets its three pins one after another; the LED is read once the
// firmware has left those registers alone for this long.
constexpr uint32_t SettleMicros = 1000;
// How long emulated time keeps running after the last byte should have
// reached the firmware, or after a register change, so the firmware has
// finished with it before time stops. Generous: simavr's receiver takes a
// little longer per byte than a 10-bit frame, and up to a FIFO's worth of
// bytes may be on their way when the last one is handed over.
constexpr uint32_t LingerMicros = 20'000;
// Emulated time run after a reset so the sketch's setup is done before the
// board counts as idle: the Arduino core starts a sketch within
// milliseconds, and the receiver's start-up flash of three colours takes
// 750 ms.
constexpr uint32_t StartMicros = 1'000'000;

void quietLogger(avr_t*, const int level, const char* format, va_list args) {
    if (level > LOG_ERROR) return;
    std::fputs("virtual-board: simavr: ", stderr);
    std::vfprintf(stderr, format, args);
}

// elf_read_firmware allocates the program image and the symbols it read;
// loading copies the image into the core, so both can go. (An Arduino ELF
// has no EEPROM, fuse or lock bits sections.)
void releaseFirmware(elf_firmware_t& firmware) {
    for (uint32_t i = 0; i < firmware.symbolcount; ++i)
        std::free(firmware.symbol[i]);
    std::free(firmware.symbol);
    std::free(firmware.flash);
    firmware.symbol = nullptr;
    firmware.symbolcount = 0;
    firmware.flash = nullptr;
}

// Emulated time is paced by the caller; simavr must never sleep on its own.
void noSleep(avr_t*, avr_cycle_count_t) {}

}  // namespace

VirtualBoard::VirtualBoard(LedListener onLed, TransmitListener onTransmit)
    : ledListener(std::move(onLed)), transmitListener(std::move(onTransmit)) {}

VirtualBoard::~VirtualBoard() {
    if (avr) avr_terminate(avr);
}

bool VirtualBoard::load(const std::string& elfPath, std::string& error) {
    avr_global_logger_set(quietLogger);
    elf_firmware_t firmware{};
    if (elf_read_firmware(elfPath.c_str(), &firmware) != 0) {
        error = "cannot read firmware " + elfPath;
        return false;
    }
    // An Arduino ELF names neither the MCU nor its clock; without the clock
    // the UART timing is wrong.
    std::snprintf(firmware.mmcu, sizeof firmware.mmcu, "atmega328p");
    firmware.frequency = Frequency;
    avr = avr_make_mcu_by_name(firmware.mmcu);
    if (!avr) {
        error = "simavr does not know the atmega328p";
        return false;
    }
    avr_init(avr);
    avr_load_firmware(avr, &firmware);
    releaseFirmware(firmware);
    avr->frequency = Frequency;
    avr->sleep = noSleep;

    const uint32_t uart = AVR_IOCTL_UART_GETIRQ('0');
    uartInput = avr_io_getirq(avr, uart, UART_IRQ_INPUT);
    avr_irq_register_notify(avr_io_getirq(avr, uart, UART_IRQ_OUT_XON), onXon, this);
    avr_irq_register_notify(avr_io_getirq(avr, uart, UART_IRQ_OUT_XOFF), onXoff, this);
    avr_irq_register_notify(avr_io_getirq(avr, uart, UART_IRQ_OUTPUT), onTransmit, this);
    for (uint16_t address : LedRegisters) {
        avr_irq_register_notify(avr_iomem_getirq(avr, address, nullptr, AVR_IOMEM_IRQ_ALL), onLedRegister, this);
    }
    reset();
    return true;
}

void VirtualBoard::reset() {
    avr_reset(avr);
    // No polling detection (it would usleep inside the run) and no echo of
    // the firmware's output on our own console.
    uint32_t uartFlags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &uartFlags);
    avr_cycle_timer_cancel(avr, onSettled, this);
    hostBytes.clear();
    uartFull = false;
    lastByteDueCycle = 0;
    busyUntilCycle = avr->cycle + avr_usec_to_cycles(avr, StartMicros);
    ledListener(ledLevels());
}

bool VirtualBoard::runUntil(uint64_t cycle) {
    while (avr->cycle < cycle) {
        const int state = avr_run(avr);
        if (state == cpu_Done || state == cpu_Crashed) return false;
    }
    return true;
}

uint64_t VirtualBoard::cycle() const { return avr->cycle; }

void VirtualBoard::receive(const uint8_t* bytes, size_t count) {
    hostBytes.insert(hostBytes.end(), bytes, bytes + count);
    feedUart();
}

bool VirtualBoard::busy() const { return !hostBytes.empty() || avr->cycle < busyUntilCycle; }

bool VirtualBoard::receiverEnabled() const { return reg(Ucsr0b) & Rxen0; }

unsigned VirtualBoard::uartDivisor() const { return (unsigned(reg(Ubrr0h) & 0x0F) << 8 | reg(Ubrr0l)) + 1; }

bool VirtualBoard::uartDoubleSpeed() const { return reg(Ucsr0a) & U2x0; }

uint32_t VirtualBoard::uartSpeed() const { return Frequency / ((uartDoubleSpeed() ? 8 : 16) * uartDivisor()); }

// The effective duty of each LED pin. simavr does not produce the PWM
// waveform of timers 1 and 2, so it is read from the registers: with the
// compare output connected the pin follows its OCR; otherwise it is a plain
// port bit (analogWrite(0) and analogWrite(255) switch the pin that way).
// A pin that is not an output drives nothing.
LedLevels VirtualBoard::ledLevels() const {
    LedLevels levels{};
    for (size_t i = 0; i < LedPins.size(); ++i) {
        const LedPin& pin = LedPins[i];
        if (!(reg(pin.ddrRegister) & pin.portBit)) continue;
        if (reg(pin.comRegister) & pin.comMask)
            levels[i] = reg(pin.ocrRegister);
        else
            levels[i] = (reg(pin.portRegister) & pin.portBit) ? 255 : 0;
    }
    return levels;
}

// Pushes queued host bytes into the UART until its receive FIFO is full; the
// XON notification resumes when there is room again.
void VirtualBoard::feedUart() {
    while (!uartFull && !hostBytes.empty()) {
        const uint8_t byte = hostBytes.front();
        hostBytes.pop_front();
        if (!receiverEnabled()) continue;
        // Bytes reach the firmware one frame after another.
        lastByteDueCycle = std::max(lastByteDueCycle, avr->cycle) + cyclesPerFrame();
        keepBusyUntil(lastByteDueCycle + avr_usec_to_cycles(avr, LingerMicros));
        avr_raise_irq(uartInput, byte);
    }
}

void VirtualBoard::keepBusyUntil(uint64_t cycle) { busyUntilCycle = std::max(busyUntilCycle, cycle); }

uint64_t VirtualBoard::cyclesPerFrame() const {
    return uint64_t(FrameBits) * (uartDoubleSpeed() ? 8 : 16) * uartDivisor();
}

void VirtualBoard::noteLedRegisterWrite() {
    avr_cycle_timer_cancel(avr, onSettled, this);
    avr_cycle_timer_register_usec(avr, SettleMicros, onSettled, this);
    keepBusyUntil(avr->cycle + avr_usec_to_cycles(avr, SettleMicros + LingerMicros));
}

uint8_t VirtualBoard::reg(uint16_t dataAddress) const { return avr->data[dataAddress]; }

void VirtualBoard::onXon(avr_irq_t*, uint32_t, void* self) {
    auto* board = static_cast<VirtualBoard*>(self);
    board->uartFull = false;
    board->feedUart();
}

void VirtualBoard::onXoff(avr_irq_t*, uint32_t, void* self) { static_cast<VirtualBoard*>(self)->uartFull = true; }

void VirtualBoard::onTransmit(avr_irq_t*, uint32_t value, void* self) {
    static_cast<VirtualBoard*>(self)->transmitListener(uint8_t(value));
}

void VirtualBoard::onLedRegister(avr_irq_t*, uint32_t, void* self) {
    static_cast<VirtualBoard*>(self)->noteLedRegisterWrite();
}

uint64_t VirtualBoard::onSettled(avr_t*, uint64_t, void* self) {
    auto* board = static_cast<VirtualBoard*>(self);
    board->ledListener(board->ledLevels());
    return 0;
}
