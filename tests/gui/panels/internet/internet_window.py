"""The Internet panels in the real program under X, seen from outside: a click
on a link hands its address to xdg-open (a stand-in first on PATH that records
it); with the catalogue address pointing at a loopback server, "Retrieve MP3
List" shows the catalogue and a click on an entry downloads its file through
the real save dialog."""
import http.server
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "app"))
import xwindow  # noqa: E402
from accessible import click, find_app, wait_for, wait_until  # noqa: E402

SONG = bytes((i * 7 + i // 251) & 0xFF for i in range(300000))


class Catalogue(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        port = self.server.server_address[1]
        files = {
            "/MP3s.ini": (f"[Latest]\r\nName1=Song One\r\nURL1=http://127.0.0.1:{port}/song.mp3\r\n"
                          "[picks]\r\nName1=Pick One\r\n").encode(),
            "/song.mp3": SONG,
        }
        body = files.get(self.path)
        if body is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def click_named(app, role, name, times=1):
    click(wait_for(app, role, name), times=times)


def new_window(disp, known):
    for window in disp.screen().root.query_tree().children:
        try:
            mapped = window.get_attributes().map_state == xwindow.X.IsViewable
        except Exception:
            continue
        if mapped and window.id not in known and window.get_wm_name():
            return window
    return None


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Catalogue)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    work = pathlib.Path(tempfile.mkdtemp())
    opened_log = work / "opened.log"
    fake_bin = work / "bin"
    fake_bin.mkdir()
    (fake_bin / "xdg-open").write_text('#!/bin/sh\nprintf "%s\\n" "$1" >> "$FAKE_OPEN_LOG"\n')
    (fake_bin / "xdg-open").chmod(0o755)
    target = work / "downloaded.mp3"

    disp = xwindow.open_display()
    os.environ.pop("BROWSER", None)
    process = xwindow.start(sys.argv[1], {
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "PATH": f"{fake_bin}:{os.environ['PATH']}",
        "FAKE_OPEN_LOG": str(opened_log),
        "QUELTA_CATALOGUE_URL": f"http://127.0.0.1:{server.server_address[1]}/MP3s.ini",
    })
    window = xwindow.wait_for_window(disp, "Quelta Pro 1.0b", process)
    try:
        app = find_app("Quelta Pro")
        click_named(app, pyatspi.ROLE_LIST_ITEM, "MP3 Links")
        click_named(app, pyatspi.ROLE_TABLE_CELL, "General Links", times=2)  # opens the branch
        click_named(app, pyatspi.ROLE_TABLE_CELL, "AllMusic")
        wait_until(lambda: opened_log.exists() and opened_log.read_text(), "xdg-open to be run", 15.0)
        time.sleep(0.5)
        assert opened_log.read_text() == "https://www.allmusic.com/\n", opened_log.read_text()
        print("a click on a link ran xdg-open with its address")

        click_named(app, pyatspi.ROLE_LIST_ITEM, "Ombri \u00ae")
        click_named(app, pyatspi.ROLE_PUSH_BUTTON, "Retrieve MP3 List")
        click_named(app, pyatspi.ROLE_TABLE_CELL, "Latest MP3s", times=2)
        click_named(app, pyatspi.ROLE_TABLE_CELL, "Song One")
        dialog = wait_until(lambda: new_window(disp, {window.id}), "the save dialog", 15.0)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(dialog.id)], check=True)
        subprocess.run(["xdotool", "type", "--delay", "20", str(target)], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        wait_for(app, pyatspi.ROLE_LABEL, "300000 of 300000 bytes")
        assert target.read_bytes() == SONG, "the downloaded file differs from the served one"
        print("the catalogue was retrieved and an entry downloaded through the save dialog")
    finally:
        xwindow.close_window(disp, window)
        code = process.wait(timeout=20)
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(code)


main()
