"""The CD Recorder panel in the real window, driven from outside by clicks:
"CD Recorder" in the navigation bar, two WAV files chosen through "Browse for
WAV File(s)" and the file dialog, "test mode" unticked, "WRITE TO CD". The
disc image that appears in the disc-image folder holds each file's samples
followed only by silence up to its last whole sector, and its sheet names the
two tracks. The "CD Ripper" panel then lists the image as a drive and reads
both tracks back into WAV files that hold the same."""
import os
import random
import re
import sys
import tempfile
import time
import wave

import pyatspi

from ripping import padded, rip, wav_samples  # first: it puts tests/gui/app on the path
import xwindow
from accessible import choose_file, click, find_app, wait_for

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
        track = data[at:at + len(padded(samples))]
        assert track[:len(samples)] == samples, f"track {number}: samples differ"
        assert track == padded(samples), f"track {number}: padding is not silence"
        at += len(track)
    assert at == len(data), "the image holds more than the tracks"


def check_ripped(target, sources):
    """Each track's WAV file, named after `target` with its number, holds the
    track's source samples followed only by silence up to a whole sector."""
    stem, suffix = os.path.splitext(target)
    for number, samples in enumerate(sources, 1):
        ripped = wav_samples(f"{stem}-{number:02d}{suffix}")
        assert ripped[:len(samples)] == samples, f"ripped track {number}: samples differ"
        assert ripped == padded(samples), \
            f"ripped track {number}: {len(ripped) - len(samples)} bytes after the samples " \
            f"are not the silence up to a whole sector"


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
            choose_file(app, "Browse for WAV File(s)", wav)
        click(wait_for(app, pyatspi.ROLE_CHECK_BOX, "test mode"))
        click(wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "WRITE TO CD"))
        cue = new_image(before)
        wait_for(app, pyatspi.ROLE_LABEL, re.compile("^Writing completed"), timeout=30)
        check_image(cue, sources)
        print("wrote", cue, "with both tracks' samples, each padded with silence")
        click(wait_for(app, pyatspi.ROLE_PUSH_BUTTON, "OK"))

        target = os.path.join(folder, "ripped.wav")
        rip(app, disp, process, "Disc image: " + os.path.basename(cue), [1, 2], target)
        check_ripped(target, sources)
        print("the CD Ripper read both tracks back from the image, sample for sample")
    finally:
        xwindow.close_window(disp, window)
    sys.exit(process.wait(timeout=20))


with tempfile.TemporaryDirectory() as sources_folder:
    main(sources_folder)
