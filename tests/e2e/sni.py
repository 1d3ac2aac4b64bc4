#!/usr/bin/python3
"""A panel's side of the StatusNotifierItem protocol, for the end-to-end tests.

  sni.py watcher LOG          owns org.kde.StatusNotifierWatcher with a host registered;
                              writes "registered NAME" / "unregistered NAME" lines to LOG
  sni.py items                prints the registered items, one a line
  sni.py prop ITEM NAME       prints a property of the item (ToolTip: its title)
  sni.py activate ITEM        calls Activate(0, 0), as a left click on the icon does
  sni.py menu ITEM            prints the labels of the item's menu, one a line
  sni.py click ITEM LABEL     sends "clicked" to the menu entry with that label
  sni.py pixmaps ITEM         prints the sizes of the icon's images ("16x16 32x32 ...")

ITEM is a bus name, or a bus name and object path ("name/path"). The bus is the session
bus of the environment.
"""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""


def watcher(log_path):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    items = {}  # item -> owner's unique name
    log = open(log_path, "a", buffering=1)

    def emit(name, *args):
        bus.emit_signal(None, WATCHER_PATH, WATCHER, name,
                        GLib.Variant("(s)", args) if args else None)

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            # Either a bus name or an object path on the caller's connection.
            item = sender + service if service.startswith("/") else service
            items[item] = sender
            log.write("registered %s\n" % item)
            emit("StatusNotifierItemRegistered", item)
        invocation.return_value(None)

    def on_get(conn, sender, path, iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", list(items))
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def on_owner_changed(conn, sender, path, iface, signal, params):
        name, old, new = params.unpack()
        if new:
            return
        for item in [i for i, owner in items.items() if owner == old or i == name]:
            del items[item]
            log.write("unregistered %s\n" % item)
            emit("StatusNotifierItemUnregistered", item)

    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
    bus.register_object(WATCHER_PATH, node.interfaces[0], on_call, on_get, None)
    bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                         "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE,
                         on_owner_changed)
    loop = GLib.MainLoop()

    def acquired(*_):
        log.write("watching\n")
        emit("StatusNotifierHostRegistered")

    Gio.bus_own_name_on_connection(bus, WATCHER, Gio.BusNameOwnerFlags.NONE, acquired,
                                   lambda *_: loop.quit())
    loop.run()


def split(item):
    if "/" in item:
        name, path = item.split("/", 1)
        return name, "/" + path
    return item, "/StatusNotifierItem"


def call(name, path, iface, method, params, reply):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    return bus.call_sync(name, path, iface, method, params,
                         GLib.VariantType.new(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 5000, None)


def prop(name, path, iface, key):
    return call(name, path, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", (iface, key)), "(v)").unpack()[0]


def menu_entries(name, path):
    menu_path = prop(name, path, ITEM_IFACE, "Menu")
    _, layout = call(name, menu_path, MENU_IFACE, "GetLayout",
                     GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
    return menu_path, [(child[0], child[1].get("label", "")) for child in layout[2]]


def main(argv):
    cmd = argv[1]
    if cmd == "watcher":
        watcher(argv[2])
        return 0
    if cmd == "items":
        for item in prop(WATCHER, WATCHER_PATH, WATCHER, "RegisteredStatusNotifierItems"):
            print(item)
        return 0
    name, path = split(argv[2])
    if cmd == "prop":
        value = prop(name, path, ITEM_IFACE, argv[3])
        print(value[2] if argv[3] == "ToolTip" else value)
    elif cmd == "activate":
        call(name, path, ITEM_IFACE, "Activate", GLib.Variant("(ii)", (0, 0)), None)
    elif cmd == "menu":
        for _, label in menu_entries(name, path)[1]:
            print(label)
    elif cmd == "click":
        menu_path, entries = menu_entries(name, path)
        ids = [i for i, label in entries if label == argv[3]]
        if not ids:
            print("no entry %r" % argv[3], file=sys.stderr)
            return 1
        call(name, menu_path, MENU_IFACE, "Event",
             GLib.Variant("(isvu)", (ids[0], "clicked", GLib.Variant("s", ""), 0)), None)
    elif cmd == "pixmaps":
        print(" ".join("%dx%d" % (w, h) for w, h, _ in prop(name, path, ITEM_IFACE, "IconPixmap")))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
