// huelink-receiver: drives an RGB LED from the colour lines that huelink sends
// over the serial port.
//
// Every message is one line of three decimal numbers, red, green and blue,
// each 0 to 255, joined by commas and ended by a line feed (0x0A), for
// example "63,64,253\n"; a carriage return just before the line feed is
// allowed, as the Arduino IDE's Serial Monitor and most terminals send it.
// A valid line sets the PWM duty of the three LED pins. Anything else is
// dropped whole and leaves the LED as it was: a carriage return anywhere
// else, blanks, a sign, an empty or a fourth field, a number over 255 or a
// line longer than the longest valid one. A line is only acted on once its
// line feed has arrived, so a half-received line never shows.
//
// At start the LED shows red, green and blue for a moment each, then goes
// dark: the wiring and the upload are checked before huelink even runs.

#include <Arduino.h>

// true for a common-anode LED (its common leg on 5 V): a pin then lights its
// colour by going low, so every level is inverted.
const bool CommonAnode = false;

// Must match the speed in huelink.ini (for example COM3:9600).
const unsigned long SerialSpeed = 9600;

// Pins with PWM on every common board: the Uno, Nano, Nano Every, Leonardo,
// Mega and Uno R4 all have it on 3, 5, 6, 9 and 10 (the Nano Every has none
// on 11).
const uint8_t RedPin = 9;
const uint8_t GreenPin = 10;
const uint8_t BluePin = 3;

// How long each colour of the start-up flash shows.
const unsigned long FlashMillis = 250;

const char LineEnd = '\n';
const char CarriageReturn = '\r';
const char FieldSeparator = ',';
const uint8_t FieldCount = 3;
const uint8_t MaxFieldDigits = 3;
// "255,255,255" is the longest valid line.
const uint8_t MaxLineLength = FieldCount * MaxFieldDigits + (FieldCount - 1);

// One more than the longest line, for a carriage return before the line feed.
char lineBuffer[MaxLineLength + 1];
uint8_t lineLength = 0;
// Set while the rest of a line, up to its line feed, is to be skipped: a line
// that has outgrown the buffer, so its tail is never taken for a line of its
// own, or a line that may have lost its start while the board restarted.
bool skipToLineEnd = false;

void showColour(uint8_t red, uint8_t green, uint8_t blue) {
  if (CommonAnode) {
    red = 255 - red;
    green = 255 - green;
    blue = 255 - blue;
  }
  analogWrite(RedPin, red);
  analogWrite(GreenPin, green);
  analogWrite(BluePin, blue);
}

// Parses lineBuffer as "R,G,B" into levels; false (levels untouched or
// partly written, never used) for anything that is not exactly that.
bool parseLine(uint8_t levels[FieldCount]) {
  uint8_t field = 0;
  uint8_t digits = 0;
  uint16_t value = 0;
  for (uint8_t i = 0; i <= lineLength; ++i) {
    const bool atEnd = i == lineLength;
    const char c = atEnd ? FieldSeparator : lineBuffer[i];
    if (c >= '0' && c <= '9') {
      if (++digits > MaxFieldDigits) return false;
      value = value * 10 + (c - '0');
    } else if (c == FieldSeparator) {
      if (digits == 0 || value > 255 || field == FieldCount) return false;
      levels[field++] = value;
      digits = 0;
      value = 0;
    } else {
      return false;
    }
  }
  return field == FieldCount;
}

void applyLine() {
  if (lineLength > 0 && lineBuffer[lineLength - 1] == CarriageReturn) --lineLength;
  uint8_t levels[FieldCount];
  if (!parseLine(levels)) return;
  showColour(levels[0], levels[1], levels[2]);
}

void takeByte(char c) {
  if (c == LineEnd) {
    if (!skipToLineEnd) applyLine();
    lineLength = 0;
    skipToLineEnd = false;
  } else if (skipToLineEnd) {
    // the rest of a line that is dropped
  } else if (lineLength < sizeof lineBuffer) {
    lineBuffer[lineLength++] = c;
  } else {
    skipToLineEnd = true;
  }
}

// The last byte dropped during the start-up flash; a line feed while none
// was, as if the flash had ended a line.
char lastDropped = LineEnd;

// Waits `duration` milliseconds, reading and dropping what arrives
// meanwhile, so that the receive buffer (64 bytes) never overflows: an
// overflow loses bytes from the middle of the stream, and the lines on
// either side of the gap would run together into one that was never sent
// ("5" + "0,9,9" as "50,9,9").
void dropFor(unsigned long duration) {
  const unsigned long start = millis();
  do {
    while (Serial.available() > 0) lastDropped = static_cast<char>(Serial.read());
  } while (millis() - start < duration);
}

void flashColours() {
  showColour(255, 0, 0);
  dropFor(FlashMillis);
  showColour(0, 255, 0);
  dropFor(FlashMillis);
  showColour(0, 0, 255);
  dropFor(FlashMillis);
  showColour(0, 0, 0);
}

void setup() {
  // Drive the pins dark from the start rather than leaving them floating.
  pinMode(RedPin, OUTPUT);
  pinMode(GreenPin, OUTPUT);
  pinMode(BluePin, OUTPUT);
  showColour(0, 0, 0);
  Serial.begin(SerialSpeed);
  // Opening the port restarts most boards, and what the host sends while the
  // bootloader runs is lost: the first line received may have lost its
  // start, and its tail can be a valid line of the wrong colour ("3,64,253"
  // of "63,64,253"). The flash outlasts a whole line at any common speed, so
  // such a line has arrived by the end of it, in full or in part: everything
  // received during the flash is dropped.
  flashColours();
  // A line still coming in as the flash ended has lost its start to it:
  // drop the rest of it, up to its line feed. Lines after it are whole.
  skipToLineEnd = lastDropped != LineEnd;
}

void loop() {
  while (Serial.available() > 0) {
    takeByte(static_cast<char>(Serial.read()));
  }
}
