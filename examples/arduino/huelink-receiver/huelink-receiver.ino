// huelink-receiver: drives a common-cathode RGB LED from the colour lines that
// huelink sends over the serial port.
//
// Every message is one line of three decimal numbers, red, green and blue,
// each 0 to 255, joined by commas and ended by a line feed (0x0A), for
// example "63,64,253\n". A valid line sets the PWM duty of pins 9, 10 and 11.
// Anything else is dropped whole and leaves the LED as it was: a carriage
// return, blanks, a sign, an empty or a fourth field, a number over 255 or a
// line longer than the longest valid one. A line is only acted on once its
// line feed has arrived, so a half-received line never shows.

#include <Arduino.h>

// Must match the speed in huelink.ini (for example COM3:9600).
const unsigned long SerialSpeed = 9600;

const uint8_t RedPin = 9;
const uint8_t GreenPin = 10;
const uint8_t BluePin = 11;

const char LineEnd = '\n';
const char FieldSeparator = ',';
const uint8_t FieldCount = 3;
const uint8_t MaxFieldDigits = 3;
// "255,255,255" is the longest valid line.
const uint8_t MaxLineLength = FieldCount * MaxFieldDigits + (FieldCount - 1);

char lineBuffer[MaxLineLength];
uint8_t lineLength = 0;
// Set once a line has outgrown the buffer; the rest of it, up to its line
// feed, is then skipped so its tail is never taken for a line of its own.
bool lineTooLong = false;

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
  uint8_t levels[FieldCount];
  if (!parseLine(levels)) return;
  analogWrite(RedPin, levels[0]);
  analogWrite(GreenPin, levels[1]);
  analogWrite(BluePin, levels[2]);
}

void takeByte(char c) {
  if (c == LineEnd) {
    if (!lineTooLong) applyLine();
    lineLength = 0;
    lineTooLong = false;
  } else if (lineLength < MaxLineLength) {
    lineBuffer[lineLength++] = c;
  } else {
    lineTooLong = true;
  }
}

void setup() {
  // Drive the pins low from the start rather than leaving them floating.
  pinMode(RedPin, OUTPUT);
  pinMode(GreenPin, OUTPUT);
  pinMode(BluePin, OUTPUT);
  digitalWrite(RedPin, LOW);
  digitalWrite(GreenPin, LOW);
  digitalWrite(BluePin, LOW);
  Serial.begin(SerialSpeed);
}

void loop() {
  while (Serial.available() > 0) {
    takeByte(static_cast<char>(Serial.read()));
  }
}
