#!/usr/bin/python3
# Another program's window from which files are dragged, as a file manager
# would: a GTK 3 window titled by the first argument, all of it a drag source
# offering the files named by the other arguments (text/uri-list). Each step
# of a drag is written as one JSON line on standard output.
import json
import sys

import gi

gi.require_version('Gdk', '3.0')
gi.require_version('Gtk', '3.0')
from gi.repository import Gdk, Gio, Gtk  # noqa: E402


def say(value):
    print(json.dumps(value), flush=True)


title, paths = sys.argv[1], sys.argv[2:]
uris = [Gio.File.new_for_path(path).get_uri() for path in paths]

window = Gtk.Window(title=title)
window.set_default_size(200, 200)
area = Gtk.EventBox()
area.add(Gtk.Label(label='\n'.join(paths)))
window.add(area)
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
area.drag_source_add_uri_targets()
area.connect('drag-begin', lambda *args: say({'drag': 'begin'}))
area.connect('drag-data-get', lambda widget, context, data, info, time: (data.set_uris(uris), say({'drag': 'data'})))
area.connect('drag-failed', lambda widget, context, result: say({'drag': 'failed', 'result': result.value_nick}) or False)
area.connect('drag-end', lambda *args: say({'drag': 'end'}))
window.connect('map-event', lambda *args: say({'ready': True}))
window.connect('destroy', Gtk.main_quit)
window.show_all()
Gtk.main()
