#!/usr/bin/python3
"""A stand-in for a desktop's screen saver on the session bus: it owns
org.freedesktop.ScreenSaver, answers Inhibit and UnInhibit as a desktop does,
and writes each call to standard output, one line each, tab-separated:

    Inhibit<TAB>application<TAB>reason<TAB>cookie
    UnInhibit<TAB>cookie

It prints "ready" once it has the name. Run with the system's Python, which
has python3-dbus and python3-gi (tools/setup --tests).
"""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.next_cookie = 1000

    @dbus.service.method(INTERFACE, in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        self.next_cookie += 1
        print("Inhibit\t%s\t%s\t%d" % (application, reason, self.next_cookie), flush=True)
        return self.next_cookie

    @dbus.service.method(INTERFACE, in_signature="u")
    def UnInhibit(self, cookie):
        print("UnInhibit\t%d" % cookie, flush=True)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
    # Desktops serve the interface at both paths.
    savers = [ScreenSaver(bus, "/org/freedesktop/ScreenSaver"), ScreenSaver(bus, "/ScreenSaver")]
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, savers


if __name__ == "__main__":
    sys.exit(main())
