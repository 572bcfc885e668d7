// A windowed program on Windows has no console, so neither Ctrl+C nor
// Ctrl+Break reaches it: there is nothing to watch.
#include "platform/signals.h"

void startSignalWatch(std::function<void()>) {}

void stopSignalWatch() {}
