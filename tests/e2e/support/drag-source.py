#!/usr/bin/env python3
"""A small desktop window that offers one file for dragging, as a file manager does.

Usage: drag-source.py <file> <x> <y> [text]. The window opens at (x, y), stays above the others and
prints "ready" once shown; the drag carries the file's URI (text/uri-list), or with "text" the path as
plain text, as an editor does with a selection."""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

path, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
as_text = sys.argv[4:5] == ["text"]
uri = GLib.filename_to_uri(path, None)

window = Gtk.Window(title="E2E Drag Source")
window.set_default_size(160, 100)
window.set_keep_above(True)
window.move(x, y)
area = Gtk.EventBox()
area.add(Gtk.Label(label="drag me"))
window.add(area)

area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
if as_text:
    area.drag_source_add_text_targets()
    area.connect("drag-data-get", lambda _w, _ctx, data, _info, _time: data.set_text(path, -1))
else:
    area.drag_source_add_uri_targets()
    area.connect("drag-data-get", lambda _w, _ctx, data, _info, _time: data.set_uris([uri]))
area.connect("drag-end", lambda *_: print("drag-end", flush=True))

window.connect("destroy", Gtk.main_quit)
window.connect("map-event", lambda *_: print("ready", flush=True))
window.show_all()
Gtk.main()
