"""Finding and closing the program's top-level X windows from outside."""
import os
import subprocess
import time

from Xlib import X, display, protocol


def window_named(disp, title):
    """The mapped top-level window whose title is `title`, or None."""
    for window in disp.screen().root.query_tree().children:
        try:
            name = window.get_wm_name()
            mapped = window.get_attributes().map_state == X.IsViewable
        except Exception:  # the window went away meanwhile
            continue
        if name == title and mapped:
            return window
    return None


def wait_for_window(disp, title, process, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise SystemExit(f"program ended early with {process.returncode}")
        window = window_named(disp, title)
        if window is not None:
            return window
        time.sleep(0.05)
    raise SystemExit(f"no window titled {title!r} within {timeout} s")


def close_window(disp, window):
    """Ask the window to close, as a window manager's close box does."""
    protocols = disp.intern_atom("WM_PROTOCOLS")
    delete = disp.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event)
    disp.flush()


def start(program, extra_env=None):
    """Starts `program` on this X display, whatever platform the caller's tests use."""
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", **(extra_env or {}))
    return subprocess.Popen([program], env=env)


def open_display():
    return display.Display()
