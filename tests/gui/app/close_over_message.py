"""The window manager's close of the main window ends the program even while a
message box waits for an answer (Qt drops the close of a window that a modal
dialog blocks)."""
import subprocess
import sys

import pyatspi

import xwindow
from accessible import click, find_app, wait_for


def main():
    disp = xwindow.open_display()
    process = xwindow.start(sys.argv[1], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    window = xwindow.wait_for_window(disp, "Quelta Pro 1.0b", process)
    try:
        app = find_app("Quelta Pro")
        click(wait_for(app, pyatspi.ROLE_LIST_ITEM, "MP3 Encoder"))
        # Both boxes empty: the encoder refuses, in a message box.
        click(wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "Encode WAV to a MP3 Now"))
        xwindow.wait_for_window(disp, "ERROR", process)
        xwindow.close_window(disp, window)
        code = process.wait(timeout=2)
    except subprocess.TimeoutExpired:
        raise SystemExit("the program was still running 2 s after its window was closed")
    finally:
        if process.poll() is None:
            process.kill()
    print("closing the main window over a message box ended the program")
    sys.exit(code)


main()
