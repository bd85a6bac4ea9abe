"""Starts the real program under X, waits for its main window and closes it."""
import sys

import xwindow

program = sys.argv[1]
disp = xwindow.open_display()
process = xwindow.start(program)
window = xwindow.wait_for_window(disp, "Quelta Pro 1.0b", process)
geometry = window.get_geometry()
assert (geometry.width, geometry.height) == (448, 329), (geometry.width, geometry.height)
xwindow.close_window(disp, window)
code = process.wait(timeout=20)
print(f"main window shown and closed; exit code {code}")
sys.exit(code)
