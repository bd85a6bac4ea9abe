#!/usr/bin/python3
"""Starts the real program many times under Xvfb, each time inside a session
bus with accessibility on, and closes its window as a window manager does
(WM_DELETE_WINDOW): at once after the window appears, or at a random moment
of an encode, a decode, a rip or a download started through the window.
Every close must end the program within 2 s and leave nothing under the
target's name but a whole file that was finished before the close.

  scripts/stress-close.py PROGRAM [--runs N] [--modes quick,encode,...]
                          [--jobs J] [--displays FIRST-LAST] [--logs DIR]

Each job owns one X display for its whole life, claimed through a lock file,
so that two runs at once, of this script or of two copies of it, never share
one; the program of one start has ended (or been killed) before the next
starts there. A ThreadSanitizer build is told apart by its reports on
standard error: every report is counted and kept in the log folder.
Exit status 0 only when every close ended the program in time with nothing
left behind and no race was reported."""
import argparse
import fcntl
import http.server
import json
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = "Quelta Pro 1.0b"
CLOSE_LIMIT = 2.0  # seconds from the close to the program's end
LOST_LIMIT = 30.0  # seconds after which a close counts as lost
SECTOR = 2352
MODES = ("quick", "encode", "decode", "rip", "download")


# ---------------------------------------------------------------- displays

def claim_display(first, last):
    """A display number of the range with no X server and no other claim, the
    lock file that holds the claim, and the Xvfb now serving it."""
    numbers = list(range(first, last + 1))
    random.shuffle(numbers)
    for number in numbers:
        lock = open(f"/tmp/quelta-stress-display-{number}.lock", "w")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            lock.close()
            continue
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            lock.close()  # an X server of someone else's
            continue
        server = start_xvfb(number)
        if server:
            return number, lock, server
        lock.close()
    raise SystemExit(f"no free X display in {first}-{last}")


def start_xvfb(number):
    server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1024x768x24", "-nolisten",
                               "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if server.poll() is not None:
            return None  # lost the race for the number to an X server outside our locks
        if os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return server
        time.sleep(0.02)
    server.kill()
    return None


def start_session_bus():
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return bus, bus.stdout.readline().strip()


# ---------------------------------------------------------------- fixtures

def noise_wav(path, seconds):
    """Stereo 16-bit 44.1 kHz noise shaped into a tone, so that LAME works for it."""
    rng = random.Random(5)
    block = bytes(rng.getrandbits(8) for _ in range(4 * 44100))
    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(44100)
        for _ in range(int(seconds)):
            out.writeframes(block)


def disc_image(folder, wav_path):
    """A CUE/BIN image with the samples of `wav_path` as its one track."""
    with wave.open(wav_path, "rb") as source:
        samples = source.readframes(source.getnframes())
    samples += bytes(-len(samples) % SECTOR)
    with open(os.path.join(folder, "stress.bin"), "wb") as out:
        out.write(samples)
    with open(os.path.join(folder, "stress.cue"), "w", encoding="latin-1") as out:
        out.write('FILE "stress.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n')
    return os.path.join(folder, "stress.cue"), len(samples)


class Fixtures:
    """The sources every start of one job reads, made once, and the sizes a
    whole result has."""

    def __init__(self, folder, seconds):
        self.folder = folder
        self.wav = os.path.join(folder, "source.wav")
        noise_wav(self.wav, seconds)
        with wave.open(self.wav, "rb") as source:
            self.frames = source.getnframes()
        self.mp3 = os.path.join(folder, "source.mp3")
        subprocess.run(["lame", "--quiet", "-b", "128", self.wav, self.mp3], check=True)
        self.mp3_frames = decoded_frames(self.mp3)
        self.cue, self.track_bytes = disc_image(folder, self.wav)
        self.song = bytes((i * 7 + i // 251) & 0xFF for i in range(3_000_000))


def decoded_frames(mp3):
    """Sample frames in `mp3`, as mpg123 decodes it."""
    out = subprocess.run(["mpg123", "-q", "-s", mp3], capture_output=True, check=False)
    return len(out.stdout) // 4 if out.returncode == 0 else -1


def whole(mode, fixtures, path):
    """Whether `path` is the complete result of `mode`, judged by outside tools."""
    if mode == "encode":
        return decoded_frames(path) >= fixtures.frames
    if mode == "decode":
        with wave.open(path, "rb") as result:
            return result.getnframes() == fixtures.mp3_frames
    if mode == "rip":
        with wave.open(path, "rb") as result:
            return result.getnframes() * 4 == fixtures.track_bytes
    with open(path, "rb") as result:
        return result.read() == fixtures.song


class Catalogue(http.server.BaseHTTPRequestHandler):
    """The catalogue and one song, sent slowly enough to be caught mid-way."""
    song = b""

    def do_GET(self):
        port = self.server.server_address[1]
        if self.path == "/MP3s.ini":
            body = (f"[Latest]\r\nName1=Song One\r\nURL1=http://127.0.0.1:{port}/song.mp3\r\n"
                    "[picks]\r\nName1=Pick One\r\n").encode()
        elif self.path == "/song.mp3":
            body = self.song
        else:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            for start in range(0, len(body), 64 * 1024):
                self.wfile.write(body[start:start + 64 * 1024])
                if self.path == "/song.mp3":
                    time.sleep(0.04)  # about 1.5 MB/s
        except OSError:
            pass  # the program went away

    def log_message(self, *args):
        pass


# ---------------------------------------------------------------- one job

class Job:
    """One X display and one session bus; starts the program there again and
    again and prints one JSON line per start."""

    def __init__(self, args):
        self.args = args
        self.number, self.lock, self.xvfb = claim_display(*args.display_range)
        self.bus, bus_address = start_session_bus()
        self.home = tempfile.mkdtemp(prefix="quelta-stress-home-")
        os.environ.update(DISPLAY=f":{self.number}", DBUS_SESSION_BUS_ADDRESS=bus_address)
        self.env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        HOME=self.home, XDG_CONFIG_HOME=f"{self.home}/.config",
                        XDG_DATA_HOME=f"{self.home}/.local/share",
                        XDG_CACHE_HOME=f"{self.home}/.cache")
        self.fixtures = None
        self.server = None
        if any(mode != "quick" for mode in args.modes):
            self.fixtures = Fixtures(tempfile.mkdtemp(prefix="quelta-stress-src-"),
                                     args.seconds)
            Catalogue.song = self.fixtures.song
            self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Catalogue)
            threading.Thread(target=self.server.serve_forever, daemon=True).start()
            self.env["QUELTA_CD_IMAGES"] = self.fixtures.cue
            self.env["QUELTA_CATALOGUE_URL"] = \
                f"http://127.0.0.1:{self.server.server_address[1]}/MP3s.ini"
        from Xlib import X, display  # after DISPLAY is ours
        self.X = X
        self.disp = display.Display()
        self.disp.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)

    def close(self):
        for process in (self.bus, self.xvfb):
            process.terminate()
            process.wait()
        shutil.rmtree(self.home, ignore_errors=True)
        if self.fixtures:
            shutil.rmtree(self.fixtures.folder, ignore_errors=True)
        self.lock.close()

    def run(self, index, mode):
        work = tempfile.mkdtemp(prefix="quelta-stress-work-")
        stderr_path = os.path.join(work, "stderr.txt")
        result = {"index": index, "mode": mode, "display": self.number}
        with open(stderr_path, "wb") as stderr:
            self.disp.sync()
            while self.disp.pending_events():
                self.disp.next_event()
            process = subprocess.Popen([self.args.program], env=self.env, stderr=stderr,
                                       stdout=subprocess.DEVNULL)
            try:
                window = self.wait_for_window(process)
                if window is None:
                    result["outcome"] = "no window"
                else:
                    target = self.start_work(mode, work, process) if mode != "quick" else None
                    time.sleep(random.uniform(0, self.args.delay if mode == "quick"
                                              else self.args.work_delay))
                    closed = self.close_window(window)
                    result.update(self.wait_for_end(process, closed, work))
                    if target:
                        result.update(self.judge(mode, work, target, closed))
            except Exception as error:  # a failed drive: counted, never taken for a pass
                result["outcome"] = "driver failed"
                result["error"] = f"{type(error).__name__}: {error}"
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
        races = self.reports(stderr_path)
        result["races"] = len(races)
        if races or result.get("outcome") != "ended" or result.get("left"):
            self.keep_log(index, stderr_path, result)
        shutil.rmtree(work, ignore_errors=True)
        return result

    def wait_for_window(self, process):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and process.poll() is None:
            if not self.disp.pending_events():
                time.sleep(0.002)
                continue
            event = self.disp.next_event()
            if event.type != self.X.MapNotify:
                continue
            try:
                if event.window.get_wm_name() == TITLE:
                    return event.window
            except Exception:
                continue
        return None

    def close_window(self, window):
        from Xlib import protocol
        protocols = self.disp.intern_atom("WM_PROTOCOLS")
        delete = self.disp.intern_atom("WM_DELETE_WINDOW")
        window.send_event(protocol.event.ClientMessage(
            window=window, client_type=protocols,
            data=(32, [delete, self.X.CurrentTime, 0, 0, 0])))
        self.disp.flush()
        return time.time()

    def wait_for_end(self, process, closed, work):
        try:
            code = process.wait(timeout=CLOSE_LIMIT)
            return {"outcome": "ended", "seconds": round(time.time() - closed, 3),
                    "code": code}
        except subprocess.TimeoutExpired:
            pass
        try:
            code = process.wait(timeout=LOST_LIMIT - CLOSE_LIMIT)
            return {"outcome": "late", "seconds": round(time.time() - closed, 3), "code": code}
        except subprocess.TimeoutExpired:
            stacks = subprocess.run(["gdb", "-p", str(process.pid), "-batch", "-ex",
                                     "thread apply all bt"], capture_output=True, text=True)
            with open(os.path.join(work, "stacks.txt"), "w") as out:
                out.write(stacks.stdout)
            return {"outcome": "lost"}

    # The work is started through the window, as a person does it.
    def start_work(self, mode, work, process):
        import pyatspi
        sys.path.insert(0, os.path.join(HERE, "..", "tests", "gui", "app"))
        from accessible import click, find_app, wait_for, wait_until

        def type_into(name, text):
            box = wait_for(app, pyatspi.ROLE_TEXT, name)
            box.queryEditableText().setTextContents(text)

        def press(role, name, times=1):
            click(wait_for(app, role, name), times=times)

        app = find_app("Quelta Pro")
        f = self.fixtures
        if mode == "encode":
            target = os.path.join(work, "out.mp3")
            press(pyatspi.ROLE_LIST_ITEM, "MP3 Encoder")
            type_into("WAV File:", f.wav)
            type_into("Save MP3 to:", target)
            press(pyatspi.ROLE_PUSH_BUTTON, "Encode WAV to a MP3 Now")
        elif mode == "decode":
            target = os.path.join(work, "out.wav")
            press(pyatspi.ROLE_LIST_ITEM, "MP3 Decoder")
            type_into("MP3 File:", f.mp3)
            type_into("WAV File:", target)
            press(pyatspi.ROLE_PUSH_BUTTON, "Convert MP3 file to a WAV file")
        elif mode == "rip":
            target = os.path.join(work, "out.wav")
            press(pyatspi.ROLE_LIST_ITEM, "CD Ripper")
            press(pyatspi.ROLE_LIST_ITEM, "Disc image: stress.cue")
            press(pyatspi.ROLE_LIST_ITEM, "Track 01")
            type_into("WAV file to write", target)
            press(pyatspi.ROLE_PUSH_BUTTON, "Rip")
        else:
            target = os.path.join(work, "out.mp3")
            press(pyatspi.ROLE_LIST_ITEM, "Ombri \u00ae")
            press(pyatspi.ROLE_PUSH_BUTTON, "Retrieve MP3 List")
            press(pyatspi.ROLE_TABLE_CELL, "Latest MP3s", times=2)
            press(pyatspi.ROLE_TABLE_CELL, "Song One")
            name_box = wait_for(app, pyatspi.ROLE_TEXT, "File name:")
            name_box.queryEditableText().setTextContents(target)
            click(name_box)
            subprocess.run(["xdotool", "key", "Return"], check=True)
            wait_until(lambda: not name_box.getState().contains(pyatspi.STATE_SHOWING),
                       "the save dialog to close")
        return target

    def judge(self, mode, work, target, closed):
        """What the work left in its folder: a whole target finished before
        the close is fine, anything else is left over."""
        names = sorted(set(os.listdir(work)) - {"stderr.txt", "stacks.txt"})
        verdict = {"left": [n for n in names if n != os.path.basename(target)]}
        if os.path.basename(target) in names:
            finished = os.stat(target).st_mtime
            # The close is handled a moment after it is sent; a whole file
            # finished within that moment was done before the close was seen.
            if whole(mode, self.fixtures, target) and finished <= closed + self.args.grace:
                verdict["completed"] = True
            else:
                verdict["left"].append(os.path.basename(target))
                verdict["finished_after_close"] = round(finished - closed, 3)
        return verdict

    @staticmethod
    def reports(stderr_path):
        with open(stderr_path, errors="replace") as text:
            log = text.read()
        return [part for part in log.split("==================\n")
                if "WARNING: ThreadSanitizer" in part]

    def keep_log(self, index, stderr_path, result):
        os.makedirs(self.args.logs, exist_ok=True)
        base = os.path.join(self.args.logs, f"start-{self.number}-{index}")
        shutil.copy(stderr_path, base + ".stderr")
        stacks = os.path.join(os.path.dirname(stderr_path), "stacks.txt")
        if os.path.exists(stacks):
            shutil.copy(stacks, base + ".stacks")
        result["log"] = base


def job_main(args):
    job = Job(args)
    try:
        for index in range(args.first, args.first + args.runs):
            mode = args.modes[index % len(args.modes)]
            print(json.dumps(job.run(index, mode)), flush=True)
    finally:
        job.close()


# ---------------------------------------------------------------- the runs

def summarise(results):
    count = {key: 0 for key in ("starts", "closes", "late", "lost", "no window", "driver failed",
                                "bad exit", "leftovers", "completed", "races")}
    by_mode = {}
    slowest = 0.0
    for result in results:
        count["starts"] += 1
        by_mode[result["mode"]] = by_mode.get(result["mode"], 0) + 1
        outcome = result.get("outcome")
        if outcome in ("ended", "late", "lost"):
            count["closes"] += 1
        if outcome in ("late", "lost", "no window", "driver failed"):
            count[outcome] += 1
        if outcome == "ended":
            slowest = max(slowest, result["seconds"])
            if result["code"] != 0:
                count["bad exit"] += 1
        count["leftovers"] += bool(result.get("left"))
        count["completed"] += bool(result.get("completed"))
        count["races"] += result["races"]
    return count, by_mode, slowest


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--modes", default="quick",
                        help="comma-separated, taken in turn: " + ",".join(MODES))
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--displays", default="300-399")
    parser.add_argument("--delay", type=float, default=0.03,
                        help="quick closes come after a random wait up to this (s)")
    parser.add_argument("--work-delay", type=float, default=2.0,
                        help="closes of work come after a random wait up to this (s)")
    parser.add_argument("--seconds", type=int, default=300,
                        help="length of the generated audio (s)")
    parser.add_argument("--grace", type=float, default=0.25)
    parser.add_argument("--logs", default="stress-logs")
    parser.add_argument("--job", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--first", type=int, default=0, help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.modes = args.modes.split(",")
    if unknown := set(args.modes) - set(MODES):
        parser.error(f"unknown modes {unknown}")
    args.display_range = tuple(int(n) for n in args.displays.split("-"))
    args.program = os.path.abspath(args.program)
    args.logs = os.path.abspath(args.logs)
    if args.job:
        job_main(args)
        return 0

    jobs = []
    share, extra = divmod(args.runs, args.jobs)
    first = 0
    for number in range(args.jobs):
        runs = share + (number < extra)
        command = [sys.executable, os.path.abspath(__file__), args.program, "--job",
                   "--first", str(first), "--runs", str(runs), "--modes", ",".join(args.modes),
                   "--displays", args.displays, "--delay", str(args.delay),
                   "--work-delay", str(args.work_delay), "--seconds", str(args.seconds), "--grace", str(args.grace),
                   "--logs", args.logs]
        jobs.append(subprocess.Popen(command, stdout=subprocess.PIPE, text=True))
        first += runs
    results = []
    started = time.monotonic()
    signal.signal(signal.SIGINT, lambda *_: [job.terminate() for job in jobs])
    lock = threading.Lock()

    def collect(job):
        for line in job.stdout:
            result = json.loads(line)
            with lock:
                results.append(result)
                if result.get("outcome") != "ended" or result.get("left") or result["races"]:
                    print("FAULT", line.strip(), flush=True)
                if len(results) % 50 == 0:
                    print(f"{len(results)} starts, {time.monotonic() - started:.0f} s", flush=True)

    readers = [threading.Thread(target=collect, args=(job,)) for job in jobs]
    for reader in readers:
        reader.start()
    for reader in readers:
        reader.join()
    for job in jobs:
        job.wait()
    count, by_mode, slowest = summarise(results)
    print(f"modes: {by_mode}")
    print(", ".join(f"{key}: {value}" for key, value in count.items()) +
          f"; slowest close in time: {slowest:.2f} s")
    faults = sum(count[key] for key in ("late", "lost", "no window", "driver failed",
                                        "bad exit", "leftovers", "races"))
    return 0 if faults == 0 and count["starts"] == args.runs else 1


if __name__ == "__main__":
    sys.exit(main())
