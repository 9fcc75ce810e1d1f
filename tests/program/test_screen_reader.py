#!/usr/bin/env python3
"""The running program as a screen reader meets it: over AT-SPI, on the accessibility bus of the test session.

A desktop with a screen reader on says so on the session bus (org.a11y.Status.IsEnabled); the program, started
after that, must then give every control a person can reach a name, read its values, and let its buttons be
pressed from the reader. Usage: test_screen_reader.py VIVARIDO MEDIA_MODULE (under scripts/test-session.sh).
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi  # the screen readers' own client library

SKIP = 77


def wait_for(condition, seconds=20.0):
    """The condition's first true answer, polled until the bound; None when it never came."""
    deadline = time.monotonic() + seconds
    while True:
        answer = condition()
        if answer or time.monotonic() > deadline:
            return answer
        time.sleep(0.1)


def playback_status():
    reply = subprocess.run(
        ["gdbus", "call", "--session", "--dest", "org.mpris.MediaPlayer2.vivarido", "--object-path",
         "/org/mpris/MediaPlayer2", "--method", "org.freedesktop.DBus.Properties.Get",
         "org.mpris.MediaPlayer2.Player", "PlaybackStatus"],
        capture_output=True, text=True, timeout=10)
    return reply.stdout


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("needs the test session's display and bus (run under scripts/test-session.sh)")
        return SKIP
    # What a desktop does when a screen reader starts.
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                    "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                    "<true>"], check=True, capture_output=True, timeout=20)

    folder = tempfile.mkdtemp(prefix="vivarido-reader-")
    player = None
    try:
        # A copy of its own, so no remembered playlist is asked about or left behind.
        for built in sys.argv[1:]:
            shutil.copy(built, folder)
        song = os.path.join(folder, "song.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", song, "synth", "30", "sine", "440", "vol", "0.2"],
                       check=True, timeout=30)
        player = subprocess.Popen([os.path.join(folder, os.path.basename(sys.argv[1])), song], cwd=folder)

        def application():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == "vivarido" and find(app, "list", "Playlist"):
                    return app
            return None

        app = wait_for(application, 30)
        if app is None:
            print("FAIL: the player did not appear on the accessibility bus with its playlist")
            return 1

        failures = []
        # Every control a person can reach says what it is.
        for node in showing(app):
            if node.getRoleName() in REACHABLE_ROLES and not node.name:
                failures.append("a %s without a name" % node.getRoleName())

        expected = [
            ("push button", "PLAY"), ("push button", "STOP"), ("push button", "NEXT"),
            ("push button", "ADD"), ("push button", "PLAY AUDIO CD"),
            ("push button", "Play"), ("push button", "Pause"), ("push button", "Stop"),
            ("push button", "Next"), ("push button", "Previous"), ("push button", "Eject"),
            ("list", "Playlist"), ("slider", "Volume"), ("label", "Number of songs: 1"),
            ("list item", song),
        ]
        for role, name in expected:
            if find(app, role, name) is None:
                failures.append("no %s named %r" % (role, name))

        volume = find(app, "slider", "Volume")
        if volume is not None and volume.queryValue().currentValue != 90.0:
            failures.append("the volume reads %s, not 90 (%%)" % volume.queryValue().currentValue)

        # The reader's "press" works as a click: the strip's Pause pauses the song that plays.
        if not wait_for(lambda: "Playing" in playback_status()):
            failures.append("the song did not start: %s" % playback_status())
        pause = find(app, "push button", "Pause")
        if pause is not None:
            action = pause.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            if "Press" not in names:
                failures.append("Pause offers no press to the reader: %s" % names)
            else:
                action.doAction(names.index("Press"))
                if not wait_for(lambda: "Paused" in playback_status()):
                    failures.append("pressing Pause from the reader left it %s" % playback_status())

        if player.poll() is not None:
            failures.append("the player ended while it was read, with status %s" % player.returncode)
        for failure in failures:
            print("FAIL:", failure)
        print("%d controls on the screen read; %d failures" % (sum(1 for _ in showing(app)), len(failures)))
        return 1 if failures else 0
    finally:
        if player is not None:
            player.send_signal(signal.SIGTERM)
            try:
                player.wait(10)
            except subprocess.TimeoutExpired:
                player.kill()
                player.wait()
        shutil.rmtree(folder, ignore_errors=True)


REACHABLE_ROLES = {"push button", "toggle button", "check box", "radio button", "list", "slider", "combo box",
                   "menu item", "text", "spin button"}


def showing(node):
    """The node and every node below it that is on the screen."""
    try:
        if not node.getState().contains(pyatspi.STATE_SHOWING) and node.getRoleName() != "application":
            return
    except Exception:  # a node that went away meanwhile
        return
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from showing(child)


def find(app, role, name):
    for node in showing(app):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


if __name__ == "__main__":
    sys.exit(main())
