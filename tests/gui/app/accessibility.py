"""An outside accessibility client (AT-SPI) finds the navigation items and the
controls of the visible panel by role and name, and a click at a navigation
item's place switches the panel."""
import sys

import pyatspi

import xwindow
from accessible import click, descendants, find_app, showing, wait_until

NAVIGATION = ["Welcome", "Select Single MP3", "Edit Single Tags", "View Single Details",
              "Multiple MP3s", "Tag Export", "PlayList Editor", "MP3 Encoder", "MP3 Decoder",
              "CD Ripper", "CD Recorder", "Ombri \u00ae", "MP3 Links", "About Quelta Pro"]

# What the panel shown after clicking "Select Single MP3" offers, by role and name.
MP3FILE_CONTROLS = [
    (pyatspi.ROLE_TEXT, "Path to MP3:"),
    (pyatspi.ROLE_PUSH_BUTTON, "Browse for the MP3 file"),
    (pyatspi.ROLE_PUSH_BUTTON, "Load MP3 File"),
    (pyatspi.ROLE_LABEL, "Path to MP3:"),
]


def main():
    disp = xwindow.open_display()
    process = xwindow.start(sys.argv[1], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    window = xwindow.wait_for_window(disp, "Quelta Pro 1.0b", process)
    try:
        app = find_app("Quelta Pro")
        items = {}
        wait_until(lambda: items.update({n.name: n for n in descendants(app)
                                         if n.getRole() == pyatspi.ROLE_LIST_ITEM}) or
                   all(name in items for name in NAVIGATION), "the navigation items")
        print("navigation items found:", ", ".join(NAVIGATION))

        click(items["Select Single MP3"])

        def panel_switched():
            found = {(n.getRole(), n.name) for n in descendants(app) if showing(n)}
            return all(control in found for control in MP3FILE_CONTROLS)
        wait_until(panel_switched, "the Select Single MP3 panel's controls")
        print("click switched the panel; its controls are named for screen readers")
    finally:
        xwindow.close_window(disp, window)
    sys.exit(process.wait(timeout=20))


main()
