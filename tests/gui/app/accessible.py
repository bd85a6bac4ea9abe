"""Finding the program's controls from outside, as an accessibility client
(AT-SPI) sees them, and clicking them with the X pointer."""
import re
import subprocess
import time

import pyatspi


def find_app(name, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    raise SystemExit(f"application {name!r} not on the accessibility bus")


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def wait_until(check, what, timeout=10.0):
    """What `check` returns once it is true."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        time.sleep(0.1)
    raise SystemExit(f"timed out waiting for {what}")


def click(node, holding=None, times=1):
    """A left click (`times` clicks) at the middle of `node` on the screen,
    with the key `holding` ("ctrl", "shift") held down if given."""
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
    command = ["xdotool", "mousemove", str(x), str(y),
               "click", "--repeat", str(times), "--delay", "80", "1"]
    if holding:
        command[1:1] = ["keydown", holding]
        command += ["keyup", holding]
    subprocess.run(command, check=True)


def shown(app, role, name):
    """The showing control of `role` named `name` (a name or a compiled
    pattern), or None."""
    for node in descendants(app):
        matches = name.search(node.name or "") if hasattr(name, "search") else node.name == name
        if node.getRole() == role and matches and showing(node):
            return node
    return None


def wait_for(app, role, name, timeout=15.0):
    """The showing control of `role` named `name`, once there is one."""
    return wait_until(lambda: shown(app, role, name), f"{pyatspi.Role(role)} named {name!r}",
                      timeout)


def choose_file(app, button, path):
    """Clicks the button named `button` and answers the file dialog it shows
    with `path`, typed into the dialog's file name box."""
    click(wait_for(app, pyatspi.ROLE_PUSH_BUTTON, button))
    name_box = wait_for(app, pyatspi.ROLE_TEXT, re.compile(r"^File name"))
    # On a busy machine keys typed before the box has the focus, or while the
    # dialog completes a name, can go astray: the text is read back and typed
    # again until it is the path.
    for _ in range(5):
        click(name_box)
        wait_until(lambda: name_box.getState().contains(pyatspi.STATE_FOCUSED),
                   "the file name box to take the focus")
        # The dialog starts from the name chosen last: replace it.
        subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
        subprocess.run(["xdotool", "type", "--delay", "2", path], check=True)
        text = name_box.queryText()
        if text.getText(0, -1) == path:
            break
    subprocess.run(["xdotool", "key", "Return"], check=True)
    wait_until(lambda: not showing(name_box), f"the file dialog to take {path}")
