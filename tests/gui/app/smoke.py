"""Starts the real program under X: the splash maps first, 400 x 449, and is
gone before the main window maps; the main window is 448 x 329 and titled
"Quelta Pro 1.0b"; asked to close, the program exits with 0."""
import sys

from Xlib import X

import xwindow

program = sys.argv[1]
disp = xwindow.open_display()
root = disp.screen().root
root.change_attributes(event_mask=X.SubstructureNotifyMask)
disp.sync()
process = xwindow.start(program)

events = []  # ("map" | "unmap", window id, size, title)
sizes = {}
main_window = None
while main_window is None:
    event = disp.next_event()
    if event.type == X.CreateNotify:
        sizes[event.window.id] = (event.width, event.height)
    elif event.type == X.ConfigureNotify:
        sizes[event.window.id] = (event.width, event.height)
    elif event.type in (X.MapNotify, X.UnmapNotify, X.DestroyNotify):
        try:
            title = event.window.get_wm_name()
        except Exception:
            title = None
        kind = "map" if event.type == X.MapNotify else "unmap"
        events.append((kind, event.window.id, sizes.get(event.window.id), title))
        if kind == "map" and title == "Quelta Pro 1.0b":
            main_window = event.window

maps = [e for e in events if e[0] == "map"]
splash = maps[0]
assert splash[2] == (400, 449), f"first window mapped is not the splash: {splash}"
assert ("unmap", splash[1]) in [(e[0], e[1]) for e in events[:-1]], \
    "the splash was still mapped when the main window appeared"
assert sizes[main_window.id] == (448, 329), sizes[main_window.id]

xwindow.close_window(disp, main_window)
code = process.wait(timeout=20)
print(f"splash shown and closed, then main window shown and closed; exit code {code}")
sys.exit(code)
