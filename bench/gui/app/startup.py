"""Time from process start to the main window shown on the X server, for
quelta-pro and for a minimal Qt program showing an empty window, measured in
the same run; prints the medians and their ratio. Run under xvfb-run inside
dbus-run-session: a desktop session has a session bus, and without one every
Qt program's first window starts a bus of its own (dbus-launch), a cost the
empty window pays only after it is shown."""
import os
import statistics
import subprocess
import sys
import time

from Xlib import X, display

RUNS = 21


def time_to_map(program, title):
    disp = display.Display()
    root = disp.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    disp.sync()
    start = time.perf_counter()
    process = subprocess.Popen([program])
    try:
        while True:
            event = disp.next_event()
            if event.type != X.MapNotify:
                continue
            try:
                if event.window.get_wm_name() == title:
                    return time.perf_counter() - start
            except Exception:
                continue
    finally:
        process.kill()
        process.wait()
        disp.close()


def median_times(programs):
    """Runs the programs in turn, RUNS rounds, so that both meet the same
    load on the machine; returns each one's median."""
    for program, title in programs:
        time_to_map(program, title)  # warm the file cache
    times = [[] for _ in programs]
    for _ in range(RUNS):
        for (program, title), series in zip(programs, times):
            series.append(time_to_map(program, title))
    return [statistics.median(series) for series in times]


def main():
    quelta, empty = sys.argv[1], sys.argv[2]
    # Held for the whole run: an X server resets when its last client leaves.
    keeper = display.Display()
    ours, floor = median_times([(quelta, "Quelta Pro 1.0b"), (empty, "Empty window")])
    print(f"quelta-pro main window shown after {ours * 1000:.1f} ms (median of {RUNS})")
    print(f"empty Qt window shown after      {floor * 1000:.1f} ms (median of {RUNS})")
    print(f"ratio {ours / floor:.2f} (goal: at most 2.0)")
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        print("(no session bus: run inside dbus-run-session to measure as on a desktop)")
    keeper.close()


main()
