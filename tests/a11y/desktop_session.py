"""The program on an X display of its own, as a person and a screen reader meet it.

Xvfb is the display; the keys go in through the X server's test extension (xdotool), to whatever window
has the keyboard, so the program's own focus handling decides where they land; the accessibility tree is
read over AT-SPI, on a D-Bus session of the test's own (dbus-run-session), as a screen reader reads it.
No window manager runs: where one would hand the keyboard back to the main window after a dialog, the
session does that itself.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for these tests
DEADLINE = 240  # seconds: below ctest's TIMEOUT, so that a stuck run still ends its display and program


def skip_reason():
    """Why the session cannot be had here, or None."""
    for tool, package in (("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("import", "imagemagick"),
                          ("dbus-run-session", "dbus")):
        if shutil.which(tool) is None:
            return f"{tool} is missing (Debian package {package})"
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        return "pyatspi is missing (Debian package python3-pyatspi)"
    return None


def in_a_session_of_its_own():
    """Skips, saying why, when the session cannot be had; else runs this script again inside a D-Bus session
    of its own (dbus-run-session) and ends with its exit status. The accessibility bus that session starts
    puts its socket in XDG_RUNTIME_DIR, so each run gets a runtime folder of its own too: two runs at once
    would otherwise share one socket."""
    if os.environ.get("ZC_A11Y_OWN_SESSION") == "1":
        signal.signal(signal.SIGALRM, _past_the_deadline)
        signal.alarm(DEADLINE)
        return
    reason = skip_reason()
    if reason:
        print(f"SKIPPED: {reason}")
        sys.exit(SKIPPED)
    runtime = tempfile.mkdtemp(prefix="zc-a11y-runtime-")
    env = {**os.environ, "XDG_RUNTIME_DIR": runtime, "ZC_A11Y_OWN_SESSION": "1"}
    try:
        status = subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv], env=env).returncode
    finally:
        shutil.rmtree(runtime, ignore_errors=True)
    sys.exit(status)


def _past_the_deadline(signum, frame):
    raise TimeoutError(f"the run took longer than {DEADLINE} seconds")


def wait_for(what, timeout=10.0, step=0.05):
    """Polls what() until it gives something true, and gives that; None when the time runs out."""
    end = time.monotonic() + timeout
    while True:
        pump_events()
        value = what()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def pump_events():
    """Lets AT-SPI deliver the events that arrived (name changes, say) to the listeners."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


class Failures:
    """Collects failed checks, so that one run reports all of them; the exit status says whether any."""

    def __init__(self):
        self.lines = []

    def check(self, condition, message):
        if not condition:
            self.lines.append(message)
            print(f"FAILED: {message}", flush=True)
        return condition

    def finish(self):
        print(f"{len(self.lines)} failed checks" if self.lines else "every check passed")
        sys.exit(1 if self.lines else 0)


class DesktopSession:
    """Xvfb, a fresh home, and the program started in it with its accessibility bridge on."""

    # Wide enough that the pointer, left at the screen's middle, is beside the window, never over it.
    SCREEN = "2000x1000x24"

    def __init__(self, program, home_files=None, shots=None):
        import pyatspi
        self.pyatspi = pyatspi
        self.program = os.path.abspath(program)
        self.root = tempfile.mkdtemp(prefix="zc-a11y-")
        self.home = os.path.join(self.root, "home")
        self.shots = shots
        self.shot_count = 0
        os.makedirs(self.home)
        for path, text in (home_files or {}).items():
            full = os.path.join(self.home, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            if text is None:
                os.makedirs(full, exist_ok=True)
            else:
                with open(full, "w") as file:
                    file.write(text)
        self.xvfb = None
        self.app = None
        self.display = None

    # --- starting and ending -------------------------------------------------------------------------

    def start(self):
        try:
            return self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.SCREEN,
                                      "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            self.display = ":" + reader.readline().strip()
        # The registry first: the program's bridge joins the accessibility bus when that bus is there.
        self.desktop = self.pyatspi.Registry.getDesktop(0)
        env = self.person_env()
        for key in ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"):
            env.pop(key, None)
        env.update({"DISPLAY": self.display, "QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        self.app_errors = os.path.join(self.root, "stderr.txt")
        # Started in the home, as a desktop's launcher starts it.
        with open(self.app_errors, "w") as errors:
            self.app = subprocess.Popen([self.program], env=env, cwd=self.home, stdout=subprocess.DEVNULL,
                                        stderr=errors)
        self.accessible_app = wait_for(self._find_app, timeout=30)
        if self.accessible_app is None:
            with open(self.app_errors) as errors:
                raise RuntimeError("the program did not appear on the accessibility bus; it said:\n" + errors.read())
        self.window_id = wait_for(lambda: self._window_named("Zephyrcask"), timeout=20)
        if self.window_id is None:
            raise RuntimeError("the program's window did not show")
        self.give_keyboard_to(self.window_id)
        return self

    def person_env(self):
        """The environment of the person the session is for: their home and their own folders, for the
        program and for what the test runs as that person before it (the command-line tool)."""
        return {**os.environ, "HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
                "XDG_DATA_HOME": os.path.join(self.root, "data"), "XDG_STATE_HOME": os.path.join(self.root, "state"),
                "LANG": "C.UTF-8"}

    def stop(self):
        if self.app and self.app.poll() is None:
            self.app.kill()
            self.app.wait()
        if self.xvfb:
            self.xvfb.kill()
            self.xvfb.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    def exited(self, timeout=15):
        """The program's exit status once it ended by itself, or None."""
        try:
            return self.app.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def _find_app(self):
        for i in range(self.desktop.childCount):
            child = self.desktop.getChildAtIndex(i)
            if child is not None and child.name == "Zephyrcask":
                return child
        return None

    # --- the X side: windows, keys and pictures --------------------------------------------------------

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": self.display},
                              capture_output=True, text=True).stdout.strip()

    def _window_named(self, title):
        found = self.xdotool("search", "--onlyvisible", "--name", f"^{title}$").split()
        return found[0] if found else None

    def give_keyboard_to(self, window_id):
        """What a window manager does when a window comes up or a dialog goes: the keyboard to it."""
        self.xdotool("windowfocus", "--sync", window_id)

    def key(self, *keys):
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)
            time.sleep(0.15)

    def type(self, text):
        self.xdotool("type", "--delay", "60", text)
        time.sleep(0.15)

    def click(self, accessible, offset=None, double=False, button=1):
        """A click of the mouse's button (1 the left, 3 the right) on accessible: at its middle, or offset
        (x, y) from its top-left corner; two at once for a double click."""
        x, y, width, height = self.extents(accessible)
        at = (x + offset[0], y + offset[1]) if offset else (x + width // 2, y + height // 2)
        self.xdotool("mousemove", "--sync", str(at[0]), str(at[1]))
        self.xdotool("click", *(["--repeat", "2", "--delay", "80"] if double else []), str(button))
        time.sleep(0.15)

    def pixels(self, box):
        """The screen's pixels in box (x, y, width, height), as RGB bytes."""
        x, y, width, height = box
        return subprocess.run(["import", "-display", self.display, "-window", "root", "-crop",
                               f"{width}x{height}+{x}+{y}", "-depth", "8", "rgb:-"],
                              capture_output=True, check=True).stdout

    def screenshot(self, label):
        """Keeps a picture of the screen round the window and its dialogs, for a person to look at later."""
        if not self.shots:
            return
        if self.shot_count == 0:  # this run's pictures only
            shutil.rmtree(self.shots, ignore_errors=True)
            os.makedirs(self.shots)
        self.shot_count += 1
        name = os.path.join(self.shots, f"{self.shot_count:02d}-{label}.png")
        subprocess.run(["import", "-display", self.display, "-window", "root", "-crop", "900x700+400+100",
                        "+repage", name], check=False)

    # --- the accessibility side --------------------------------------------------------------------------

    def states(self, accessible):
        return accessible.getState()

    def showing(self, accessible):
        return self.states(accessible).contains(self.pyatspi.STATE_SHOWING)

    def walk(self, accessible):
        """Every object under accessible that shows now (accessible itself included), depth first."""
        pending = [accessible]
        while pending:
            node = pending.pop()
            if node is None:
                continue
            try:
                if node is not accessible and not self.showing(node):
                    continue
                yield node
                pending.extend(node.getChildAtIndex(i) for i in reversed(range(node.childCount)))
            except Exception:  # an object that went while the walk was under way
                continue

    def windows(self):
        """The program's top-level windows that show now (the main window, a dialog, a message box)."""
        app = self.accessible_app
        found = []
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child is not None and self.showing(child):
                found.append(child)
        return found

    def active_window(self):
        for window in self.windows():
            if self.states(window).contains(self.pyatspi.STATE_ACTIVE):
                return window
        return None

    def focused(self):
        """The control that has the keyboard, as AT-SPI reports it: the last focused object of the active
        window in the walk. Qt reports the current tab focused whatever has the keys, and the tabs come
        before the page; rows and cells are left out, since the list they are in is focused with them."""
        window = self.active_window()
        if window is None:
            return None
        cells = {self.pyatspi.ROLE_TABLE_CELL, self.pyatspi.ROLE_LIST_ITEM, self.pyatspi.ROLE_TREE_ITEM}
        focused = None
        for node in self.walk(window):
            if node.getRole() in cells:
                continue
            if self.states(node).contains(self.pyatspi.STATE_FOCUSED):
                focused = node
        return focused

    def nameless(self, top):
        """The objects under top, as shown now, that a person can reach or work and that have no name."""
        pyatspi = self.pyatspi
        # What a person can work or reach: these need a name whether or not they take the focus.
        worked = {
            pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
            pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON,
            pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE,
            pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM,
            pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_TABLE_COLUMN_HEADER, pyatspi.ROLE_PAGE_TAB,
            pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_PROGRESS_BAR, pyatspi.ROLE_STATUS_BAR, pyatspi.ROLE_SLIDER,
            pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM,
        }
        found = []
        for node in self.walk(top):
            reachable = self.states(node).contains(pyatspi.STATE_FOCUSABLE)
            if (reachable or node.getRole() in worked) and not node.name.strip():
                found.append(node)
        return found

    def find(self, role, name, under=None):
        for node in self.walk(under or self.accessible_app):
            if node.getRole() == role and node.name == name:
                return node
        return None

    def extents(self, accessible):
        box = accessible.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return (box.x, box.y, box.width, box.height)


def role_name(role):
    from gi.repository import Atspi
    return Atspi.role_get_name(role)


def describe(accessible):
    if accessible is None:
        return "nothing"
    return f"{accessible.getRoleName()} '{accessible.name}'"
