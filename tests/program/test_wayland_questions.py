#!/usr/bin/env python3
"""The player's two questions on a Wayland desktop, under real compositors run headless.

GNOME (mutter): the player goes through Xwayland, where mutter draws the title bars; each question is titled
"Confirm", transient for the main window and placed over it. Another compositor (weston), with Qt's own
Wayland platform: each question is a dialog whose parent, as the compositor receives it, is the main window.
The start-up question comes with a remembered playlist, the quit question with MPRIS's Quit.
Usage: test_wayland_questions.py VIVARIDO MEDIA_MODULE (under scripts/test-session.sh).
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
CAPTION = "V I V A R I D O   - EASY  LITTLE  MEDIAPLAYER"


def wait_for(condition, seconds=30.0):
    """The condition's first true answer, polled until the bound; None when it never came."""
    deadline = time.monotonic() + seconds
    while True:
        answer = condition()
        if answer or time.monotonic() > deadline:
            return answer
        time.sleep(0.1)


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Output:
    """A process's output, collected line by line as it comes."""

    def __init__(self, command, env=None):
        self.lines = []
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, errors="replace")
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))

    def find(self, pattern):
        for line in list(self.lines):
            match = re.search(pattern, line)
            if match:
                return match
        return None

    def stop(self):
        stop(self.process)
        self._reader.join(10)


class Player:
    """A copy of the player in a folder of its own, with one song."""

    def __init__(self, built):
        self.folder = tempfile.mkdtemp(prefix="vivarido-wayland-")
        for path in built:
            shutil.copy(path, self.folder)
        self.program = os.path.join(self.folder, os.path.basename(built[0]))
        self.song = os.path.join(self.folder, "song.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", self.song, "synth", "60", "sine", "440", "vol", "0.1"],
                       check=True, timeout=30)
        self.process = None

    def start_with_remembered_playlist(self, env):
        with open(os.path.join(self.folder, "tunzel.msl"), "wb") as playlist:
            playlist.write(self.song.encode() + b"\r\n")
        self._start([self.program], env)

    def start_with_song(self, env):
        remembered = os.path.join(self.folder, "tunzel.msl")
        if os.path.exists(remembered):
            os.remove(remembered)
        self._start([self.program, self.song], env)

    def _start(self, command, env):
        self.process = subprocess.Popen(command, cwd=self.folder, env=env, stdout=subprocess.DEVNULL)

    def quit(self):
        """Quit, as a desktop's remote control asks for it: with songs in the list the player asks first."""
        def asked():
            return subprocess.run(
                ["gdbus", "call", "--session", "--dest", "org.mpris.MediaPlayer2.vivarido", "--object-path",
                 "/org/mpris/MediaPlayer2", "--method", "org.mpris.MediaPlayer2.Quit"],
                capture_output=True, timeout=20).returncode == 0
        if not wait_for(asked):
            raise AssertionError("the player did not take Quit on the session bus")

    def stop(self):
        stop(self.process)

    def remove(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


# --- GNOME: mutter, the player through Xwayland -------------------------------------------------------------

def x11(display_env, *command):
    return subprocess.run(list(command), env=display_env, capture_output=True, text=True, timeout=20).stdout


def x11_window(display_env, title):
    found = x11(display_env, "xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)).split()
    return found[0] if len(found) == 1 else None


def x11_geometry(display_env, window):
    """(x, y, width, height) of the window's inside, on the screen."""
    text = x11(display_env, "xdotool", "getwindowgeometry", window)
    position = re.search(r"Position: (-?\d+),(-?\d+)", text)
    size = re.search(r"Geometry: (\d+)x(\d+)", text)
    if not position or not size:
        return None
    return tuple(int(v) for v in position.groups() + size.groups())


def lies_over(box, window):
    """Whether the box stands over the window: its middle on the window (a box may be the wider of the two)."""
    x, y, width, height = box
    wx, wy, wwidth, wheight = window
    middle_x, middle_y = x + width / 2, y + height / 2
    return wx <= middle_x <= wx + wwidth and wy <= middle_y <= wy + wheight


def check_gnome(player, failures):
    runtime = os.environ["XDG_RUNTIME_DIR"]
    socket = "vivarido-mutter-%d" % os.getpid()
    mutter = Output(["mutter", "--headless", "--wayland", "--wayland-display", socket,
                     "--virtual-monitor", "1024x768"])
    try:
        display = wait_for(lambda: mutter.find(r"Using public X11 display (:\d+)"), 60)
        if display is None:
            failures.append("mutter did not start with Xwayland:\n" + "\n".join(mutter.lines[-20:]))
            return
        authority = max(glob.glob(os.path.join(runtime, ".mutter-Xwaylandauth.*")), key=os.path.getmtime)
        env = dict(os.environ, WAYLAND_DISPLAY=socket, DISPLAY=display.group(1), XAUTHORITY=authority,
                   XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="GNOME")
        env.pop("QT_QPA_PLATFORM", None)

        for question, start in (("the start-up question", player.start_with_remembered_playlist),
                                ("the quit question", player.start_with_song)):
            start(env)
            main = wait_for(lambda: x11_window(env, CAPTION))
            if main is None:
                failures.append("GNOME, %s: the main window did not come up on Xwayland" % question)
                player.stop()
                continue
            if question == "the quit question":
                player.quit()
            box = wait_for(lambda: x11_window(env, "Confirm"))
            if box is None:
                failures.append("GNOME, %s: no window titled Confirm on Xwayland" % question)
                player.stop()
                continue
            transient = x11(env, "xprop", "-id", box, "WM_TRANSIENT_FOR")
            match = re.search(r"window id # (0x[0-9a-f]+)", transient)
            if not match or int(match.group(1), 16) != int(main):
                failures.append("GNOME, %s: the box is transient for %r, not the main window %s"
                                % (question, transient.strip(), hex(int(main))))
            # Once mutter has placed the box, it does not move it again.
            placed = wait_for(lambda: (lambda b, m: (b, m) if b and m and lies_over(b, m) else None)(
                x11_geometry(env, box), x11_geometry(env, main)), 10)
            if placed is None:
                failures.append("GNOME, %s: the box %s does not lie over the main window %s"
                                % (question, x11_geometry(env, box), x11_geometry(env, main)))
            player.stop()
    finally:
        mutter.stop()


# --- Another compositor: weston, the player on Qt's Wayland platform ----------------------------------------

def check_weston(player, failures):
    socket = "vivarido-weston-%d" % os.getpid()
    weston = Output(["weston", "--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0",
                     "--width=1024", "--height=768", "--debug"])
    protocol = None
    try:
        runtime = os.environ["XDG_RUNTIME_DIR"]
        if not wait_for(lambda: os.path.exists(os.path.join(runtime, socket)), 30):
            failures.append("weston did not start:\n" + "\n".join(weston.lines[-20:]))
            return
        env = dict(os.environ, WAYLAND_DISPLAY=socket, XDG_SESSION_TYPE="wayland")
        for name in ("DISPLAY", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP"):
            env.pop(name, None)
        # Every request the compositor receives from its clients.
        protocol = Output(["weston-debug", "proto"], env=env)
        if not wait_for(lambda: protocol.lines, 10):
            failures.append("weston's protocol log did not start")
            return

        for question, start in (("the start-up question", player.start_with_remembered_playlist),
                                ("the quit question", player.start_with_song)):
            begin = len(protocol.lines)
            start(env)

            def toplevels():
                """Each toplevel the player made since `begin`: its title and the toplevel it is transient for."""
                titles, parents, client = {}, {}, None
                for line in protocol.lines[begin:]:
                    match = re.search(r"client (\S+) rq xdg_toplevel@(\d+)\.set_(title|parent)\((.*)\)$", line)
                    if not match or (client and match.group(1) != client):
                        continue
                    what, value = match.group(3), match.group(4)
                    if what == "title" and value == '"%s"' % CAPTION:
                        client = match.group(1)
                    if what == "title":
                        titles[match.group(2)] = value.strip('"')
                    else:
                        parents[match.group(2)] = re.sub(r"\D", "", value) or None
                return client, titles, parents

            if not wait_for(lambda: toplevels()[0]):
                failures.append("weston, %s: the main window did not come up" % question)
                player.stop()
                continue
            if question == "the quit question":
                player.quit()

            def box():
                client, titles, parents = toplevels()
                mains = [toplevel for toplevel, title in titles.items() if title == CAPTION]
                boxes = [toplevel for toplevel, title in titles.items() if title == "Confirm"]
                return (mains, boxes, parents) if boxes else None
            seen = wait_for(box)
            if seen is None:
                failures.append("weston, %s: no toplevel titled Confirm" % question)
            else:
                mains, boxes, parents = seen
                for toplevel in boxes:
                    if parents.get(toplevel) not in mains:
                        failures.append("weston, %s: the box xdg_toplevel@%s has the parent %s, not the main "
                                        "window %s" % (question, toplevel, parents.get(toplevel), mains))
            player.stop()
    finally:
        if protocol is not None:
            protocol.stop()
        weston.stop()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    if not os.environ.get("XDG_RUNTIME_DIR") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("needs the test session's runtime folder and bus (run under scripts/test-session.sh)")
        return SKIP
    missing = [tool for tool in ("mutter", "Xwayland", "weston", "weston-debug", "xdotool", "xprop")
               if shutil.which(tool) is None]
    if missing:
        print("FAIL: not installed: %s (scripts/install-deps.sh installs them)" % " ".join(missing))
        return 1
    failures = []
    player = Player(sys.argv[1:])
    try:
        check_gnome(player, failures)
        check_weston(player, failures)
    finally:
        player.remove()
    for failure in failures:
        print("FAIL:", failure)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
