"""The CD Recorder panel in the real window, driven from outside by clicks:
"CD Recorder" in the navigation bar, two WAV files chosen through "Browse for
WAV File(s)" and the file dialog, "test mode" unticked, "WRITE TO CD". The
disc image that appears in the disc-image folder holds each file's samples
followed only by silence up to its last whole sector, and its sheet names the
two tracks."""
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import time
import wave

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "app"))
import xwindow  # noqa: E402

SECTOR = 2352
IMAGE_FOLDER = os.path.join(os.environ["HOME"], "Music", "Quelta Pro discs")


def make_wav(path, frames, seed):
    """A 44.1 kHz 16-bit stereo WAV of seeded noise; returns its sample bytes."""
    samples = random.Random(seed).randbytes(frames * 4)
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(44100)
        out.writeframes(samples)
    return samples


def find_app(name, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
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


def wait_for(app, role, name, timeout=15.0):
    """The showing control of `role` named `name` (a name or a compiled pattern)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for node in descendants(app):
            matches = name.search(node.name or "") if hasattr(name, "search") else node.name == name
            if node.getRole() == role and matches and showing(node):
                return node
        time.sleep(0.1)
    raise SystemExit(f"no {pyatspi.Role(role)} named {name!r} within {timeout} s")


def click(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def choose_file(app, path):
    """Answers the open dialog with `path`, typed into its file name box."""
    click(wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "Browse for WAV File(s)"))
    name_box = wait_for(app, pyatspi.ROLE_TEXT, re.compile(r"^File name"))
    click(name_box)
    # The dialog starts from the name chosen last: replace it.
    subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "2", path], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    deadline = time.monotonic() + 10
    while showing(name_box):
        if time.monotonic() > deadline:
            raise SystemExit(f"the file dialog did not take {path}")
        time.sleep(0.1)


def new_image(before, timeout=60.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.isdir(IMAGE_FOLDER):
            cues = set(f for f in os.listdir(IMAGE_FOLDER) if f.endswith(".cue")) - before
            if cues:
                return os.path.join(IMAGE_FOLDER, cues.pop())
        time.sleep(0.2)
    raise SystemExit("no disc image appeared in " + IMAGE_FOLDER)


def check_image(cue, sources):
    sheet = open(cue, encoding="utf-8").read()
    bin_path = cue[:-4] + ".bin"
    assert re.fullmatch(r"disc-\d{8}-\d{6}\.cue", os.path.basename(cue)), cue
    assert sheet.startswith(f'FILE "{os.path.basename(bin_path)}" BINARY\n'), sheet
    assert sheet.count("AUDIO") == len(sources), sheet
    data = open(bin_path, "rb").read()
    at = 0
    for number, samples in enumerate(sources, 1):
        sectors = -(-len(samples) // SECTOR)
        track = data[at:at + sectors * SECTOR]
        assert track[:len(samples)] == samples, f"track {number}: samples differ"
        assert track[len(samples):] == bytes(sectors * SECTOR - len(samples)), \
            f"track {number}: padding is not silence"
        at += sectors * SECTOR
    assert at == len(data), "the image holds more than the tracks"


def main(folder):
    wavs = [os.path.join(folder, "first.wav"), os.path.join(folder, "second.wav")]
    sources = [make_wav(wavs[0], 44100 * 4 + 7, 1), make_wav(wavs[1], 44100 * 5 + 588 + 3, 2)]
    before = set(os.listdir(IMAGE_FOLDER)) if os.path.isdir(IMAGE_FOLDER) else set()

    disp = xwindow.open_display()
    process = xwindow.start(sys.argv[1], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    window = xwindow.wait_for_window(disp, "Quelta Pro 1.0b", process)
    try:
        app = find_app("Quelta Pro")
        click(wait_for(app, pyatspi.ROLE_LIST_ITEM, "CD Recorder"))
        wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "WRITE TO CD")
        for wav in wavs:
            choose_file(app, wav)
        click(wait_for(app, pyatspi.ROLE_CHECK_BOX, "test mode"))
        click(wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "WRITE TO CD"))
        cue = new_image(before)
        wait_for(app, pyatspi.ROLE_LABEL, re.compile("^Writing completed"), timeout=30)
        check_image(cue, sources)
        print("wrote", cue, "with both tracks' samples, each padded with silence")
        click(wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    finally:
        xwindow.close_window(disp, window)
    sys.exit(process.wait(timeout=20))


with tempfile.TemporaryDirectory() as sources_folder:
    main(sources_folder)
