"""Reading a disc through the "CD Ripper" panel of the real window, driven
from outside by clicks, for the tests of the CD panels."""
import os
import subprocess
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app"))

import pyatspi  # noqa: E402

import xwindow  # noqa: E402
from accessible import click, wait_for  # noqa: E402

SECTOR = 2352


def padded(samples):
    """`samples` followed by silence up to a whole sector, as a track is read."""
    return samples + bytes(-len(samples) % SECTOR)


def rip(app, disp, process, drive, tracks, target):
    """Clicks "CD Ripper", the drive named `drive` and the tracks numbered
    `tracks` (the first alone, the others with Ctrl held), types `target` into
    the output box and clicks "Rip"; returns once the "Task Finished" message
    has been closed."""
    click(wait_for(app, pyatspi.ROLE_LIST_ITEM, "CD Ripper"))
    click(wait_for(app, pyatspi.ROLE_LIST_ITEM, drive))
    items = [wait_for(app, pyatspi.ROLE_LIST_ITEM, f"Track {track:02d}") for track in tracks]
    click(items[0])
    for item in items[1:]:
        click(item, holding="ctrl")
    click(wait_for(app, pyatspi.ROLE_TEXT, "WAV file to write"))
    subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "20", target], check=True)
    click(wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "Rip"))
    xwindow.close_window(disp, xwindow.wait_for_window(disp, "Task Finished", process, 60))


def wav_samples(path):
    """The samples of a 44.1 kHz 16-bit stereo WAV file."""
    with wave.open(path, "rb") as ripped:
        shape = ripped.getnchannels(), ripped.getsampwidth(), ripped.getframerate()
        if shape != (2, 2, 44100):
            raise SystemExit(f"{path} is no CD audio: {shape}")
        return ripped.readframes(ripped.getnframes())
