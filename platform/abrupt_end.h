// An end that cannot go through the program's own: when the X display goes
// away, Xlib ends the process from the display thread, wherever the program
// thread is. exit() would then run the static destructors and exit handlers
// under that thread, which may still be using what they destroy (the
// surface). Instead a few actions registered beforehand run, on the thread
// that ends the program, and the process exits at once.
//
//   onAbruptEnd   registers an action (the serial port's exclusive mark
//                 cleared: link/serial.h, releasePortsInHaste)
//   endAbruptly   runs the actions and exits with a status
//
// Threads: onAbruptEnd from the program thread during start-up, before any
// other thread could end the program; endAbruptly from any thread, and the
// actions with it, so they must be safe beside whatever the program thread
// is doing.
#pragma once

// Registers `action` to run at an abrupt end; the first few count (the
// program has one), later ones are dropped.
void onAbruptEnd(void (*action)());

// Runs the registered actions, in order, then ends the process with `status`
// at once: standard error (unbuffered) has had every line, and nothing else
// runs. Never returns.
[[noreturn]] void endAbruptly(int status);
