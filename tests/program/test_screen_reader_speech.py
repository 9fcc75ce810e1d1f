#!/usr/bin/env python3
"""What a screen reader says as the Tab key walks the program's three windows: Orca itself, heard through its
debug log, which records every utterance it hands to speech-dispatcher.

A desktop with a screen reader says so on the session bus (org.a11y.Status.IsEnabled) and runs a window
manager, which makes the window with the focus the active one. Orca speaks a control that takes the focus
only when the window it lies in is active; each stop below must be spoken with its name and role.
Usage: test_screen_reader_speech.py VIVARIDO MEDIA_MODULE (under scripts/test-session.sh).
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tty

import pyatspi  # to find where the menu's About item is drawn

SKIP = 77


def wait_for(condition, seconds=20.0):
    """The condition's first true answer, polled until the bound; None when it never came."""
    deadline = time.monotonic() + seconds
    while True:
        answer = condition()
        if answer or time.monotonic() > deadline:
            return answer
        time.sleep(0.05)


class Reader:
    """Orca on the session's accessibility bus, its utterances read back from its debug log as it writes them.

    The log goes to a terminal: Orca writes a file in large blocks, a terminal line by line."""

    EVENT_DONE = re.compile(r"^\^\^\^\^\^ PROCESS ")
    UTTERANCE = re.compile(r" - SPEECH OUTPUT: '(.*)'(?: voice=\S+)?\s*\{")

    def __init__(self, folder):
        self._lines = []
        self._lock = threading.Lock()
        # Held open here too, so the terminal stays up from before the reader opens it until it has gone.
        self._master, self._slave = os.openpty()
        tty.setraw(self._slave)
        prefs = os.path.join(folder, "orca-prefs")
        os.mkdir(prefs)
        self.process = subprocess.Popen(["orca", "--user-prefs", prefs, "--debug-file", os.ttyname(self._slave)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._listener = threading.Thread(target=self._listen, daemon=True)
        self._listener.start()

    def _listen(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._master, 65536)
            except OSError:  # the reader has gone and closed its end
                break
            if not chunk:
                break
            pending += chunk
            *whole, pending = pending.split(b"\n")
            with self._lock:
                self._lines.extend(line.decode("utf-8", "replace") for line in whole)

    def lines(self):
        with self._lock:
            return list(self._lines)

    def utterances_after(self, start):
        """What was spoken after line `start` of the log, in order, each with its line; echoes of keys ("tab ")
        left out."""
        spoken = []
        for number, line in enumerate(self.lines()[start:], start):
            match = self.UTTERANCE.search(line)
            if match and not match.group(1).endswith(" "):
                spoken.append((number, match.group(1).rstrip(".")))
        return spoken

    def press(self, key):
        """Presses the key and returns the log line from which the reader's answer to it is written. (The reader
        may not hear the key itself: the toolkit hands it on without the reader's answer when that is slow.)"""
        start = len(self.lines())
        subprocess.run(["xdotool", "key", key], check=True, timeout=20)
        return start

    def hear(self, start, expected, seconds=20, anywhere=False):
        """Waits until the utterances after `start` begin with what is expected (each a text or a pattern), or with
        `anywhere` hold it somewhere in a row, and returns what was said instead when they never do."""
        def fits(heard):
            return len(heard) == len(expected) and all(
                (re.fullmatch(want, got) if isinstance(want, re.Pattern) else want == got)
                for want, got in zip(expected, heard))

        def said():
            """The log line after the last expected utterance, once they have all come."""
            spoken = self.utterances_after(start)
            places = range(len(spoken) - len(expected) + 1) if anywhere else [0]
            for i in places:
                heard = spoken[i:i + len(expected)]
                if fits([text for _, text in heard]):
                    return heard[-1][0] + 1
            return None
        end = wait_for(said, seconds)
        if end is None:
            return [text for _, text in self.utterances_after(start)]
        # The rest of the event (a control's description follows its name and role) is spoken before the next key.
        wait_for(lambda: any(self.EVENT_DONE.match(line) for line in self.lines()[end:]), 10)
        return None

    def stop(self):
        stop(self.process)
        os.close(self._slave)
        self._listener.join(10)
        os.close(self._master)


def start_window_manager():
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    running = wait_for(lambda: "window id" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True, timeout=10).stdout)
    if not running:
        manager.kill()
        raise AssertionError("the window manager did not start")
    return manager


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def find(node, role, name):
    """The first node below `node` of that role and name, depth first."""
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        if child.getRoleName() == role and child.name == name:
            return child
        found = find(child, role, name)
        if found is not None:
            return found
    return None


def click_menu_item(name):
    """Clicks the player's menu item of that name where the screen shows it."""
    def item():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "vivarido":
                return find(app, "menu item", name)
        return None
    node = wait_for(item)
    if node is None:
        raise AssertionError("the player's menu has no item %s" % name)
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1"], check=True, timeout=20)


ANY_COUNT = re.compile(r"List with \d+ items?")

# Each stop of the Tab key: what the reader says first on arriving there, name and role (and for a list, how
# many entries it holds; for the slider its level, the bare number, as Qt 6.4 hands readers no text for it).
MAIN_WINDOW_STOPS = [
    ["STOP push button"], ["NEXT push button"], ["Playlist", "List with 1 item"], ["ADD push button"],
    ["Play push button"], ["Pause push button"], ["Stop push button"], ["Next push button"],
    ["Previous push button"], ["Eject push button"], ["PLAY AUDIO CD push button"], ["Volume slider 90"],
    ["PLAY push button"],
]
CHOOSER_STOPS = [
    ["CLEAR push button"], ["ADD push button"], ["Folder", ANY_COUNT], ["File", "List with 1 item"],
    ["File type combo box"], ["Drive combo box"], ["DONE push button"],
]
ABOUT_STOPS = [[re.compile(r".+ label")], ["OK push button"]]


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("needs the test session's display and bus (run under scripts/test-session.sh)")
        return SKIP
    missing = [tool for tool in ("orca", "openbox", "xdotool", "xprop") if shutil.which(tool) is None]
    if missing:
        print("FAIL: not installed: %s (scripts/install-deps.sh installs them)" % " ".join(missing))
        return 1
    # What a desktop does when a screen reader starts.
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                    "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                    "<true>"], check=True, capture_output=True, timeout=20)

    folder = tempfile.mkdtemp(prefix="vivarido-speech-")
    manager = reader = player = None
    failures = []
    try:
        manager = start_window_manager()
        reader = Reader(folder)
        if reader.hear(0, ["Screen reader on"], 60) is not None:
            print("FAIL: the reader did not start:", "\n".join(reader.lines()[-20:]))
            return 1

        # A copy of its own, so no remembered playlist is asked about or left behind; one song in its list.
        for built in sys.argv[1:]:
            shutil.copy(built, folder)
        song = os.path.join(folder, "song.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", song, "synth", "60", "sine", "440", "vol", "0.1"],
                       check=True, timeout=30)
        start = len(reader.lines())
        player = subprocess.Popen([os.path.join(folder, os.path.basename(sys.argv[1])), song], cwd=folder,
                                  stdout=subprocess.DEVNULL)

        def check(where, start, expected, seconds=20, anywhere=False):
            spoken = reader.hear(start, expected, seconds, anywhere)
            if spoken is not None:
                failures.append("%s: expected %s, heard %s" % (where, expected, spoken[:6]))
            return spoken is None

        # The window comes up with PLAY in hand. (Whether the reader names a window as it opens, before the
        # control in it, depends on the order in which the two events reach it.)
        if not check("the main window appearing", start, ["PLAY push button"], 60, anywhere=True):
            return report(failures)
        for stop_number, expected in enumerate(MAIN_WINDOW_STOPS, 1):
            check("main window, Tab %d" % stop_number, reader.press("Tab"), expected)

        # To ADD and into the chooser, which opens with DONE in hand.
        for stop_number, expected in enumerate(MAIN_WINDOW_STOPS[:4], 1):
            check("main window again, Tab %d" % stop_number, reader.press("Tab"), expected)
        check("the chooser opening", reader.press("space"), ["DONE push button"], anywhere=True)
        for stop_number, expected in enumerate(CHOOSER_STOPS, 1):
            check("chooser, Tab %d" % stop_number, reader.press("Tab"), expected)
        check("back from the chooser", reader.press("Return"), ["ADD push button"], anywhere=True)

        # The About window, from the menu; it opens with OK in hand.
        start = len(reader.lines())
        click_menu_item("About")
        check("the About window opening", start, ["OK push button"], anywhere=True)
        for stop_number, expected in enumerate(ABOUT_STOPS, 1):
            check("About, Tab %d" % stop_number, reader.press("Tab"), expected)
        reader.press("Return")

        if player.poll() is not None:
            failures.append("the player ended while it was read, with status %s" % player.returncode)
        return report(failures)
    finally:
        stop(player)
        if reader is not None:
            reader.stop()
        stop(manager)
        stop_speech_dispatcher()
        shutil.rmtree(folder, ignore_errors=True)


def report(failures):
    for failure in failures:
        print("FAIL:", failure)
    print("%d failures" % len(failures))
    return 1 if failures else 0


def stop_speech_dispatcher():
    """The speech server the reader started for this session goes with it."""
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    if not runtime:
        return
    try:
        with open(os.path.join(runtime, "speech-dispatcher", "pid", "speech-dispatcher.pid")) as pid_file:
            os.kill(int(pid_file.read().strip()), signal.SIGTERM)
    except (OSError, ValueError):
        pass


if __name__ == "__main__":
    sys.exit(main())
