#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""A stand-in for udisks2 on a private bus: every block device node resolves to one object
whose OpenDevice hands out a descriptor of a disk image. Each OpenDevice call is logged as
"<object path> <mode>" so that tests can check which modes were asked for.

Usage: fake_udisks2.py BUS_ADDRESS IMAGE LOG [--refuse]
With --refuse every OpenDevice fails as polkit's refusal does. Prints "ready" once the name
is owned."""

import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "org.freedesktop.UDisks2"
OBJECT = "/org/freedesktop/UDisks2/block_devices/fake0"


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.UDisks2.Manager", in_signature="a{sv}a{sv}",
                         out_signature="ao")
    def ResolveDevice(self, devspec, options):
        return [dbus.ObjectPath(OBJECT)] if "path" in devspec else []


class Block(dbus.service.Object):
    def __init__(self, bus, image, log, refuse):
        super().__init__(bus, OBJECT)
        self.image, self.log, self.refuse = image, log, refuse

    @dbus.service.method("org.freedesktop.UDisks2.Block", in_signature="sa{sv}",
                         out_signature="h")
    def OpenDevice(self, mode, options):
        with open(self.log, "a") as log:
            log.write(f"{OBJECT} {mode}\n")
        if self.refuse:
            raise dbus.exceptions.DBusException("Not authorized to perform operation",
                                                name="org.freedesktop.UDisks2.Error.NotAuthorized")
        if mode != "r":
            # Logged above for the test to fail on; the image itself is never opened to write.
            raise dbus.exceptions.DBusException("Only reading is offered here",
                                                name="org.freedesktop.UDisks2.Error.Failed")
        fd = os.open(self.image, os.O_RDONLY)
        try:
            return dbus.types.UnixFd(fd)
        finally:
            os.close(fd)


def main():
    address, image, log = sys.argv[1:4]
    refuse = "--refuse" in sys.argv[4:]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    Manager(bus, "/org/freedesktop/UDisks2/Manager")
    Block(bus, image, log, refuse)
    name = dbus.service.BusName(SERVICE, bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
