#!/usr/bin/python3
# Stands in for the desktop's notification service on a test session bus:
# owns org.freedesktop.Notifications, answers Notify with a new id, and writes
# each call as one JSON line on standard output. A line "press ID" on standard
# input presses notification ID as a person would (ActionInvoked "default",
# then NotificationClosed).
import json
import sys

from gi.repository import Gio, GLib

NODE = '''<node><interface name="org.freedesktop.Notifications">
<method name="Notify"><arg type="s"/><arg type="u"/><arg type="s"/><arg type="s"/><arg type="s"/>
<arg type="as"/><arg type="a{sv}"/><arg type="i"/><arg type="u" direction="out"/></method>
<method name="CloseNotification"><arg type="u"/></method>
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
<signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
<signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>'''
PATH = '/org/freedesktop/Notifications'
INTERFACE = 'org.freedesktop.Notifications'
counter = [0]


def say(value):
    print(json.dumps(value, ensure_ascii=False), flush=True)


def on_call(connection, sender, path, interface, method, parameters, invocation):
    if method == 'Notify':
        app_name, replaces, icon, summary, body, actions, hints, timeout = parameters.unpack()
        counter[0] += 1
        say({'call': 'Notify', 'id': counter[0], 'app_name': app_name, 'summary': summary, 'body': body,
             'actions': actions, 'hints': {k: str(v) for k, v in hints.items()}})
        invocation.return_value(GLib.Variant('(u)', (counter[0],)))
    elif method == 'CloseNotification':
        (number,) = parameters.unpack()
        say({'call': 'CloseNotification', 'id': number})
        invocation.return_value(None)
    elif method == 'GetCapabilities':
        invocation.return_value(GLib.Variant('(as)', (['body', 'actions'],)))
    else:
        invocation.return_value(GLib.Variant('(ssss)', ('stand-in', 'tovra', '1', '1.2')))


def on_input(channel, condition, connection):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    words = line.split()
    if len(words) == 2 and words[0] == 'press':
        number = int(words[1])
        connection.emit_signal(None, PATH, INTERFACE, 'ActionInvoked', GLib.Variant('(us)', (number, 'default')))
        connection.emit_signal(None, PATH, INTERFACE, 'NotificationClosed', GLib.Variant('(uu)', (number, 2)))
        connection.flush_sync(None)
        say({'pressed': number})
    return True


connection = Gio.DBusConnection.new_for_address_sync(
    sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
    None, None)
info = Gio.DBusNodeInfo.new_for_xml(NODE).interfaces[0]
connection.register_object(PATH, info, on_call, None, None)
Gio.bus_own_name_on_connection(connection, INTERFACE, Gio.BusNameOwnerFlags.NONE,
                               lambda *args: say({'ready': True}), lambda *args: say({'lost': True}))
loop = GLib.MainLoop()
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_input, connection)
loop.run()
