"""The real program in a real X window reads a track of a generated disc image:
with QUELTA_CD_IMAGES naming the image, the "CD Ripper" panel lists it as a
drive, a click on it lists its tracks, and clicks on "Track 01", the output
box (typed into) and "Rip" write the WAV file, announced by "Task Finished"."""
import os
import random
import struct
import sys
import tempfile

import pyatspi

from ripping import SECTOR, padded, rip  # first: it puts tests/gui/app on the path
import xwindow
from accessible import find_app, wait_for


def write_image(folder):
    """Two tracks of seeded noise, neither a whole number of sectors long."""
    rng = random.Random(11)
    tracks = [rng.randbytes(4 * (44100 + 7)), rng.randbytes(4 * 30001)]
    sheet = 'FILE "window.bin" BINARY\n'
    image = b""
    for number, samples in enumerate(tracks, 1):
        sector = len(image) // SECTOR
        sheet += (f"  TRACK {number:02d} AUDIO\n    INDEX 01 "
                  f"{sector // 4500:02d}:{sector // 75 % 60:02d}:{sector % 75:02d}\n")
        image += padded(samples)
    with open(os.path.join(folder, "window.bin"), "wb") as out:
        out.write(image)
    with open(os.path.join(folder, "window.cue"), "w", encoding="latin-1") as out:
        out.write(sheet)
    return os.path.join(folder, "window.cue"), tracks


def wav(samples):
    data = padded(samples)
    return (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16) + b"data" +
            struct.pack("<I", len(data)) + data)


def main(folder):
    cue, tracks = write_image(folder)
    target = os.path.join(folder, "ripped.wav")
    disp = xwindow.open_display()
    process = xwindow.start(sys.argv[1], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                                          "QUELTA_CD_IMAGES": cue})
    window = xwindow.wait_for_window(disp, "Quelta Pro 1.0b", process)
    try:
        app = find_app("Quelta Pro")
        rip(app, disp, process, "Disc image: window.cue", [1], target)
        wait_for(app, pyatspi.ROLE_LIST_ITEM, "Track 02")
        print("the disc image is listed as a drive, with its two tracks")
        with open(target, "rb") as ripped:
            if ripped.read() != wav(tracks[0]):
                raise SystemExit("the WAV file does not hold track 1's samples")
        print("Rip wrote track 1 to the WAV file, sample for sample")
    finally:
        xwindow.close_window(disp, window)
    return process.wait(timeout=20)


with tempfile.TemporaryDirectory() as files:
    code = main(files)
sys.exit(code)
