"""Drives the real program on an X server of its own, as a user would.

The program runs on Xvfb with a small window manager, keys and clicks come from
xdotool, and the window contents are read the way a screen reader reads them:
through the accessibility bus (AT-SPI).
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi

PROMPTS = {
    "Вкажіть назву елемента": 1,
    "Вкажіть символ елемента": 2,
    "Вкажіть вимову символа елемента": 3,
}

SYMBOLS = (
    "H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Ge "
    "As Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba *La Ce Pr Nd Pm "
    "Sm Eu Gd Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn Fr Ra **Ac "
    "Th Pa U Np Pu Am Cm Bk Cf Es Fm Md No Lr Rf Db Sg Bh Hs Mt Ds Rg Uub - Uuq - Uuh - Uuo"
).split()
SYMBOLS = ["" if s == "-" else s for s in SYMBOLS]

# The physical keys of a US keyboard that give each Ukrainian letter.
UK_KEYS = dict(zip("йцукенгшщзхїфівапролджєячсмитьбю'", "qwertyuiop[]asdfghjkl;'zxcvbnm,.`"))

# Letters given keys of their own on the test keyboard (see Session._add_cyrillic_keys), so
# that xdotool finds them in the keymap instead of borrowing a spare key for each one.
CYRILLIC_KEYS = "абвгґдеєжзиіїйклмнопрстуфхцчшщьюяёъыэ"


def element_table(source_dir):
    """(symbol as shown, name, pronunciation) by slot index, from the shipped source table."""
    path = os.path.join(source_dir, "resources", "elements.txt")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    table = []
    for index, symbol in enumerate(SYMBOLS):
        line = lines[index] if index < len(lines) else ""
        name, _, pron = line.partition("/") if "/" in line else ("", "", "")
        table.append((symbol.lstrip("*"), name, pron))
    return table


def us_keys_for(text):
    """What to type on a US keyboard so that the Ukrainian layout gives `text`."""
    out = []
    for ch in text:
        low = ch.lower()
        if low in UK_KEYS:
            key = UK_KEYS[low]
            if ch != low:
                key = {"[": "{", "]": "}", ";": ":", "'": '"', ",": "<", ".": ">"}.get(key, key.upper())
            out.append(key)
        else:
            out.append(ch)
    return "".join(out)


def tail(path, lines=15):
    """The last lines of a log file, for a failure message."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read().rstrip().splitlines()[-lines:]
    except OSError:
        return "(no output kept)"
    return "\n".join("    " + line for line in text) or "    (it printed nothing)"


class DesktopDied(AssertionError):
    """A process the desktop needs ended during the run."""


class Watchdog:
    """Follows the processes of a desktop (X server, window manager, compositor,
    accessibility bus) and records the first that ends, with what it printed, so
    that a run fails with that cause instead of a later, stranger one."""

    def __init__(self):
        self.watched = []  # (process, what, log file)
        self.death = None
        self.lock = threading.Lock()
        self.running = False

    def watch(self, process, what, log):
        with self.lock:
            self.watched.append((process, what, log))

    def start(self):
        self.running = True
        threading.Thread(target=self._run, daemon=True).start()

    def stop(self):
        with self.lock:
            self.running = False

    def scan(self):
        with self.lock:
            if not self.running or self.death:
                return self.death
            for process, what, log in self.watched:
                code = process.poll()
                if code is not None:
                    how = f"killed by signal {-code}" if code < 0 else f"exit code {code}"
                    self.death = (f"{what} ended during the run ({how}); "
                                  f"its output:\n{tail(log)}")
                    print(f"watchdog: {what} ended ({how})", file=sys.stderr, flush=True)
                    break
            return self.death

    def _run(self):
        while self.running and not self.scan():
            time.sleep(0.2)


class Session:
    """One desktop of its own with an accessibility bus.

    desktop: "openbox" (Xvfb and openbox), "watched" (the same, with the
    program's windows followed from the server's side, see xwatch),
    "composited" (watched, with the picom compositor, so window opacity is
    really drawn), "weston" (the program on Wayland, in weston nested in Xvfb,
    which gives weston a keyboard that xdotool types on) or "weston-headless"
    (weston with no output and no keyboard seat).
    """

    def __init__(self, name, build_dir, source_dir, desktop="openbox"):
        self.name = name
        self.desktop = desktop
        self.watcher = None
        self.build_dir = build_dir
        self.source_dir = source_dir
        self.shots = os.path.join(build_dir, "e2e-screens")
        os.makedirs(self.shots, exist_ok=True)
        self.tmp = tempfile.mkdtemp(prefix="chemarin-e2e-")
        self.folder = os.path.join(self.tmp, "program")
        self.config = os.path.join(self.tmp, "config")
        os.makedirs(self.config)
        self.procs = []
        self.program = None
        self.shot_no = 0
        self.display = None  # chosen by the X server itself when it starts
        self.env = dict(os.environ)
        self.watchdog = Watchdog()

    # --- set-up -------------------------------------------------------------------------------

    def install_program(self):
        """A temporary program folder: the program, its data file and help files."""
        os.makedirs(self.folder)
        bin_dir = os.path.join(self.build_dir, "bin")
        for name in ("Chemarin", "DATA.elm", "Chemarin.chm", "puple.chm"):
            src = os.path.join(bin_dir, name)
            if os.path.exists(src):
                shutil.copy2(src, self.folder)

    def write_settings(self, text):
        """The user's settings file before the program starts."""
        d = os.path.join(self.config, "Chemarin")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "Chemarin.ini"), "w", encoding="utf-8") as f:
            f.write(text)

    def settings_text(self):
        path = os.path.join(self.config, "Chemarin", "Chemarin.ini")
        if not os.path.exists(path):
            return ""
        with open(path, encoding="utf-8") as f:
            return f.read()

    def start(self):
        env = self.env
        # Every per-user folder of its own: runs side by side (and the accessibility
        # bus, whose socket is named after the display) share nothing.
        for var, name in (("XDG_RUNTIME_DIR", "runtime"), ("XDG_CACHE_HOME", "cache"),
                          ("XDG_DATA_HOME", "data")):
            env[var] = os.path.join(self.tmp, name)
            os.makedirs(env[var], mode=0o700)
        env.update(XDG_CONFIG_HOME=self.config, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("QT_IM_MODULE", None)
        env.pop("DISPLAY", None)
        self.watchdog.start()
        if self.desktop != "weston-headless":
            self._start_x()
        if self.desktop in ("openbox", "watched", "composited"):
            self._spawn(["openbox", "--sm-disable"], "openbox")
            self._wait_window_manager()
        if self.desktop in ("watched", "composited"):
            import xwatch
            self.watcher = xwatch.Watcher(self.display)
        if self.desktop == "composited":
            self._spawn(["picom", "--backend", "xrender", "--no-vsync", "--config", "/dev/null"],
                        "the compositor (picom)")
            self._wait_selection("_NET_WM_CM_S0", "the compositor")
        if self.desktop.startswith("weston"):
            self._start_weston()
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                    "the accessibility bus launcher")
        self._wait_accessibility_bus()

    def _wait_selection(self, name, what, timeout=60):
        """Waits until a client owns the X selection `name`: the window manager
        (WM_S0) and the compositor (_NET_WM_CM_S0) take theirs once they are ready."""
        from Xlib import X
        from Xlib import display as xdisplay
        d = xdisplay.Display(self.display)
        try:
            atom = d.intern_atom(name)
            end = time.time() + timeout
            while d.get_selection_owner(atom) == X.NONE:
                self.check_alive()
                if time.time() > end:
                    raise AssertionError(f"{what} did not start")
                time.sleep(0.1)
        finally:
            d.close()

    def _wait_window_manager(self, timeout=60):
        """Waits until the window manager manages new windows. Openbox owns its
        selection before it takes map requests, and one made in between is lost:
        the window stays unmapped, unseen and without the focus. Proof: a probe
        window gets the WM_STATE property the window manager gives every window it
        manages; mapped again until it does."""
        from Xlib import X
        from Xlib import display as xdisplay
        self._wait_selection("WM_S0", "the window manager", timeout)
        d = xdisplay.Display(self.display)
        try:
            probe = d.screen().root.create_window(0, 0, 16, 16, 0, X.CopyFromParent)
            probe.set_wm_name("chemarin-e2e-probe")
            wm_state = d.intern_atom("WM_STATE")
            end = time.time() + timeout
            tries = 0
            while True:
                tries += 1
                probe.map()
                d.sync()
                settle = time.time() + min(2.0 * tries, 10.0)
                while time.time() < settle:
                    if probe.get_full_property(wm_state, X.AnyPropertyType) is not None:
                        if tries > 1:
                            print(f"the window manager managed a window after {tries} maps",
                                  file=sys.stderr, flush=True)
                        probe.destroy()
                        d.sync()
                        return
                    self.check_alive()
                    time.sleep(0.1)
                if time.time() > end:
                    raise AssertionError(f"the window manager manages no window "
                                         f"({tries} maps in {timeout} s)")
                probe.unmap()
                d.sync()
        finally:
            d.close()

    def describe_windows(self):
        """The X server's top-level windows, which are shown, and which has the
        focus: what a failure report needs when keys went nowhere."""
        from Xlib import X, Xatom
        from Xlib import display as xdisplay
        if not self.display:
            return "(no X server)"
        try:
            d = xdisplay.Display(self.display)
        except Exception as e:  # noqa: BLE001 - the server may be gone
            return f"(the X server does not answer: {e})"
        try:
            focus = d.get_input_focus().focus
            focus_id = focus.id if hasattr(focus, "id") else focus
            lines = [f"focus on window 0x{focus_id:x}"]

            utf8_name = d.intern_atom("_NET_WM_NAME")

            def walk(window, depth):
                for child in window.query_tree().children:
                    name = (child.get_full_property(utf8_name, X.AnyPropertyType)
                            or child.get_full_property(Xatom.WM_NAME, X.AnyPropertyType))
                    mapped = child.get_attributes().map_state != X.IsUnmapped
                    if name is not None and name.value:
                        v = name.value
                        label = v.decode("utf-8", "replace") if isinstance(v, bytes) else v
                        lines.append(f"  0x{child.id:x} {label!r} "
                                     f"{'shown' if mapped else 'not shown'}")
                    if depth < 3:
                        walk(child, depth + 1)

            walk(d.screen().root, 0)
            return "\n".join(lines)
        except Exception as e:  # noqa: BLE001 - windows come and go meanwhile
            return f"(the windows changed while being listed: {e})"
        finally:
            d.close()

    def _wait_accessibility_bus(self, timeout=60):
        """The launcher owns its name on the session bus before the program asks for
        the accessibility bus; asked earlier, D-Bus would start a second launcher."""
        end = time.time() + timeout
        while True:
            self.check_alive()
            owned = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                 "string:org.a11y.Bus"], env=self.env, capture_output=True, text=True)
            if "boolean true" in owned.stdout:
                return
            if time.time() > end:
                raise AssertionError(f"the accessibility bus did not start: {owned.stderr}")
            time.sleep(0.1)

    def _start_x(self, timeout=60):
        """Xvfb on a display number it takes itself (-displayfd: the server claims the
        number with its lock file, so parallel runs never share one), proven to answer
        before anything uses it."""
        log = os.path.join(self.tmp, "xvfb.log")
        read_end, write_end = os.pipe()
        with open(log, "wb") as out:
            server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                 "-screen", "0", "1280x1024x24"],
                env=self.env, stdout=out, stderr=out, pass_fds=(write_end,))
        os.close(write_end)
        self.procs.append(server)
        self.watchdog.watch(server, "the X server (Xvfb)", log)
        number = b""
        end = time.time() + timeout
        try:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([read_end], [], [], max(0.0, end - time.time()))
                chunk = os.read(read_end, 16) if ready else b""
                if not chunk:
                    server.poll()
                    if server.returncode is not None:
                        raise AssertionError(f"the X server ended before it took a display "
                                             f"(exit code {server.returncode}):\n{tail(log)}")
                    if time.time() > end:
                        raise AssertionError(f"the X server took no display in {timeout} s:\n"
                                             f"{tail(log)}")
                    # End of file with the server still up: it closed the descriptor early.
                    time.sleep(0.1)
                number += chunk
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display
        os.environ["DISPLAY"] = self.display  # for the accessibility registry in this process
        self._wait_x_answers(end)
        self._add_cyrillic_keys()
        # The first key from xdotool's test device makes the server announce a keymap
        # change to every client; let it happen before there are any.
        self.xdo("key", "shift")

    def _wait_x_answers(self, end):
        """A client connection succeeds: the server is really serving, not just started."""
        from Xlib import display as xdisplay
        last = None
        while True:
            self.check_alive()
            try:
                xdisplay.Display(self.display).close()
                return
            except Exception as e:  # noqa: BLE001 - any refusal means not ready yet
                last = e
            if time.time() > end:
                raise AssertionError(f"the X server on {self.display} does not answer: {last}")
            time.sleep(0.2)

    def _add_cyrillic_keys(self):
        """Gives every Cyrillic letter a key of its own (lower case, upper case with Shift)
        on multimedia key codes nothing here uses. Without them xdotool borrows a spare
        key for each letter and gives it back at once, and a program that reads the
        changed keymap a moment late receives no letter or another one."""
        from Xlib import X
        from Xlib import display as xdisplay
        d = xdisplay.Display(self.display)
        try:
            first = d.display.info.min_keycode
            count = d.display.info.max_keycode - first + 1
            keymap = d.get_keyboard_mapping(first, count)
            modifiers = {k for keys in d.get_modifier_mapping() for k in keys if k}
            vendor = range(0x1008FF00, 0x10090000)  # XF86 multimedia keysyms
            free = [first + i for i, syms in enumerate(keymap)
                    if first + i >= 150 and first + i not in modifiers and any(syms)
                    and all(s == X.NoSymbol or s in vendor for s in syms)]
            if len(free) < len(CYRILLIC_KEYS):
                raise AssertionError(f"the X server's keymap has {len(free)} spare keys, "
                                     f"{len(CYRILLIC_KEYS)} wanted for Cyrillic letters")
            for keycode, ch in zip(free, CYRILLIC_KEYS):
                # Unicode keysyms: 0x1000000 plus the code point.
                d.change_keyboard_mapping(keycode, [[0x1000000 + ord(ch),
                                                     0x1000000 + ord(ch.upper())]])
            d.sync()
        finally:
            d.close()

    def _start_weston(self):
        runtime = self.env["XDG_RUNTIME_DIR"]
        socket = f"chemarin-{os.getpid()}"
        backend = ["--backend=headless-backend.so"] if self.desktop == "weston-headless" else [
            "--backend=x11-backend.so", "--use-pixman", "--width=1280", "--height=1024"]
        self.weston_log = os.path.join(self.tmp, "weston.log")
        self.env.update(WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland")
        self._spawn(["weston", *backend, f"--socket={socket}", "--idle-time=0",
                     f"--log={self.weston_log}"], "weston", self.weston_log)
        self._wait_path(os.path.join(runtime, socket), "weston")
        if self.desktop == "weston":
            # Keys typed on the X server go to the window under the pointer: weston's.
            time.sleep(0.5)
            self.xdo("mousemove", "640", "512")

    def _wait_path(self, path, what, timeout=60):
        end = time.time() + timeout
        while not os.path.exists(path):
            self.check_alive()
            if time.time() > end:
                raise AssertionError(f"{what} did not start")
            time.sleep(0.05)

    def output(self):
        """What the program wrote to stdout and stderr; call after it ended."""
        if not hasattr(self, "_output"):
            self._output = self.program.stdout.read().decode(errors="replace")
        return self._output

    def _spawn(self, args, what=None, log=None):
        """A process the desktop needs for the whole run; the watchdog reports its end."""
        what = what or os.path.basename(args[0])
        out_path = os.path.join(self.tmp, f"{os.path.basename(args[0])}.out")
        with open(out_path, "wb") as out:
            p = subprocess.Popen(args, env=self.env, stdout=out, stderr=out)
        self.procs.append(p)
        self.watchdog.watch(p, what, log or out_path)
        return p

    def check_alive(self):
        """Fails with the real cause when a process of the desktop has ended."""
        death = self.watchdog.scan()
        if death:
            raise DesktopDied(death)

    def launch(self, wrapper=()):
        self.program = subprocess.Popen([*wrapper, os.path.join(self.folder, "Chemarin")],
                                        env=self.env,
                                        cwd=self.tmp, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        return self.program

    def stop(self):
        self.watchdog.stop()
        if self.watcher is not None:
            self.watcher.stop()
        if self.program and self.program.poll() is None:
            self.program.kill()
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # --- looking ------------------------------------------------------------------------------

    def screenshot(self, what):
        self.shot_no += 1
        path = os.path.join(self.shots, f"{self.name}-{self.shot_no:02d}-{what}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path

    def window_screenshot(self, title, what):
        """A picture of one window (by its title), for the README."""
        ids = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], env=self.env,
                             capture_output=True, text=True).stdout.split()
        if not ids:
            return self.screenshot(what)
        self.shot_no += 1
        path = os.path.join(self.shots, f"{self.name}-{self.shot_no:02d}-{what}.png")
        subprocess.run(["import", "-window", ids[-1], path], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return path

    def app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            try:
                if a is not None and a.name == "Chemarin":
                    return a
            except Exception:
                pass
        return None

    def nodes(self, role=None):
        """Every visible accessible of the program as (role name, name, accessible)."""
        found = []

        def walk(acc, depth):
            if acc is None or depth > 40:
                return
            try:
                states = acc.getState()
                if not states.contains(pyatspi.STATE_SHOWING):
                    return
                r = acc.getRoleName()
                if role is None or r == role:
                    found.append((r, acc.name, acc))
                for i in range(acc.childCount):
                    walk(acc.getChildAtIndex(i), depth + 1)
            except Exception:
                return

        app = self.app()
        if app is not None:
            for i in range(app.childCount):
                walk(app.getChildAtIndex(i), 0)
        return found

    def texts(self, role="label"):
        return [n for _, n, _ in self.nodes(role)]

    def wait_for(self, predicate, what, timeout=60):
        end = time.time() + timeout
        while time.time() < end:
            self.check_alive()
            if self.program is not None and self.program.poll() is not None:
                raise AssertionError(f"the program ended while waiting for {what}")
            value = predicate()
            if value:
                return value
            time.sleep(0.2)
        self.screenshot("timeout")
        raise AssertionError(f"timed out waiting for {what}")

    def window(self, title):
        for r, n, a in self.nodes():
            if r in ("frame", "dialog", "window", "alert", "filler") and n == title:
                return a
        return None

    def wait_window(self, title, timeout=60):
        return self.wait_for(lambda: self.window(title), f"window '{title}'", timeout)

    @staticmethod
    def is_active(acc):
        try:
            return acc.getState().contains(pyatspi.STATE_ACTIVE)
        except Exception:  # noqa: BLE001 - it went away
            return False

    def wait_active(self, title, timeout=60):
        """The window of that title has the keyboard: keys pressed now reach it (a
        busy window manager may give it the focus late)."""
        return self.wait_for(lambda: (w := self.window(title)) is not None
                             and self.is_active(w) and w,
                             f"window '{title}' to have the keyboard", timeout)

    def wait_keyboard(self, acc, timeout=60):
        """Waits until the window that holds `acc` has the keyboard."""
        top = acc
        try:
            while top.parent is not None and top.parent.getRoleName() != "application":
                top = top.parent
        except Exception:  # noqa: BLE001 - it went away; the read-back will tell
            return
        self.wait_for(lambda: self.is_active(top), f"window '{top.name}' to have the keyboard",
                      timeout)

    def find(self, name, roles=("push button", "check box", "toggle button", "label")):
        for r, n, a in self.nodes():
            if n == name and r in roles:
                return a
        return None

    # --- acting -------------------------------------------------------------------------------

    def xdo(self, *args):
        self.check_alive()
        done = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if done.returncode != 0:
            self.check_alive()  # a dead X server is the cause, not xdotool
            raise AssertionError(f"xdotool {' '.join(args)} failed ({done.returncode}): "
                                 f"{done.stderr.strip()}")

    def focused_field(self):
        """The text field that has the keyboard focus, or None."""
        for role, _, acc in self.nodes():
            if role not in ("text", "entry", "password text"):
                continue
            try:
                if acc.getState().contains(pyatspi.STATE_FOCUSED):
                    return acc
            except Exception:  # noqa: BLE001 - it went away meanwhile
                pass
        return None

    @staticmethod
    def field_text(field):
        """What a text field reads; a label (a line the program draws what is typed
        into) reads its name."""
        try:
            if field.getRoleName() == "label":
                return field.name
            text = field.queryText()
            return text.getText(0, text.characterCount)
        except Exception:  # noqa: BLE001 - the field went away
            return None

    def _settled_text(self, field, wanted, settle):
        """The field's text once it reads `wanted`, or once it stopped changing for
        `settle` seconds (a loaded program may still be taking the keys)."""
        end = time.time() + max(10.0, 4 * settle)
        last, since = self.field_text(field), time.time()
        while last != wanted and time.time() < end:
            time.sleep(0.1)
            self.check_alive()
            now = self.field_text(field)
            if now != last:
                last, since = now, time.time()
            elif time.time() - since >= settle:
                break
        return last

    def type(self, text, keys=None, field=None, attempts=4):
        """Types into the focused text field (or `field`, an accessible that shows what
        is typed) until it reads `text`, then leaves it to the caller to submit.
        `keys` are the keys pressed on the US keyboard when the program puts other
        letters on them (its Ukrainian layout); by default the text itself. A lost
        or wrong letter (a loaded program can miss one) is caught by reading the
        field back through the accessibility bus; the field is then emptied and
        typed again."""
        keys = text if keys is None else keys
        if field is None:  # a focused field is in the window that has the keyboard
            field = self.wait_for(self.focused_field,
                                  f"a focused text field to type {text!r} in (a line the "
                                  "program draws typed text on is passed as field=)")
        else:
            self.wait_keyboard(field)
        got = None
        for attempt in range(attempts):
            self._press_text(keys)
            got = self._settled_text(field, text, settle=1.0 + attempt)
            if got == text:
                return
            print(f"typed {text!r}, the field reads {got!r}: typing again", file=sys.stderr,
                  flush=True)
            self._clear(field)
        raise AssertionError(f"the field reads {got!r} after {attempts} tries to type {text!r}")

    def _clear(self, field):
        for _ in range(3):
            current = self.field_text(field) or ""
            if not current:
                return
            self.xdo("key", "--delay", "20", "End", *["BackSpace"] * len(current))
            if self._settled_text(field, "", settle=1.0) == "":
                return
        raise AssertionError(f"the field cannot be emptied: it reads {self.field_text(field)!r}")

    def _press_text(self, keys):
        # Letters on the keymap go in runs; a letter beyond it makes xdotool borrow a
        # spare key, so it goes alone, with time for the program to see the mapping.
        run = ""
        for ch in keys:
            if ord(ch) < 128 or ch.lower() in CYRILLIC_KEYS:
                run += ch
                continue
            if run:
                self.xdo("type", "--delay", "40", "--", run)
                run = ""
            self.xdo("type", "--delay", "120", "--", ch)
            time.sleep(0.12)
        if run:
            self.xdo("type", "--delay", "40", "--", run)

    def key(self, *keys):
        self.xdo("key", "--delay", "60", *keys)

    def click(self, acc):
        ext = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y = ext.x + ext.width // 2, ext.y + ext.height // 2
        self.xdo("mousemove", "--sync", str(x), str(y))
        time.sleep(0.15)
        self.xdo("click", "1")

    def click_name(self, name, **kw):
        acc = self.wait_for(lambda: self.find(name, **kw) if kw else self.find(name),
                            f"control '{name}'")
        self.click(acc)

    def wait_exit(self, timeout=60):
        end = time.time() + timeout
        while self.program.poll() is None and time.time() < end:
            self.check_alive()
            time.sleep(0.1)
        try:
            return self.program.wait(0)
        except subprocess.TimeoutExpired:
            self.screenshot("still-running")
            raise AssertionError("the program did not end")


def results_csv(build_dir, path):
    """The results file read back by the companion tool, as rows of fields."""
    import csv
    import io
    tool = os.path.join(build_dir, "bin", "chemarin-results")
    out = subprocess.run([tool, "--csv", path], check=True, capture_output=True, text=True)
    rows = list(csv.reader(io.StringIO(out.stdout)))
    return rows[0], rows[1:]


def results_text(build_dir, path):
    tool = os.path.join(build_dir, "bin", "chemarin-results")
    out = subprocess.run([tool, path], check=True, capture_output=True, text=True)
    return out.stdout


def line_key(logon_name):
    """The scrambling key of a logon name: its cp1251 code sum, digit-summed down to 100."""
    s = sum(logon_name.encode("cp1251", errors="replace"))
    while s > 100:
        s = sum(int(d) for d in str(s))
    return s


def header_record(school_class, surname, first_name, when):
    lines = ["_" * 25, "*" * 25, "Клас: " + school_class, f"Учень: {surname} {first_name}",
             "Тестування розпочато: " + when, "*" * 25]
    return "".join(l + "\r" for l in lines)


def final_record(tasks, correct, grade, when):
    lines = [f"Кількість завдань: {tasks}", f"Кількість правильних відповідей: {correct}",
             f"Оцінка: {grade}", "Тестування закінчено: " + when]
    return "".join(l + "\r" for l in lines)


def write_results(path, records):
    """A results file as the program writes it, under the key of the user running the test."""
    import pwd
    key = line_key(pwd.getpwuid(os.geteuid()).pw_name)
    with open(path, "wb") as f:
        for record in records:
            plain = record.encode("cp1251")
            f.write(bytes(c + key - 255 if c + key > 255 else c + key for c in plain) + b"\r\n")


def main(scenarios):
    """Run one scenario named on the command line; print the plain closing line."""
    if len(sys.argv) != 4:
        print("usage: e2e.py SCENARIO BUILD_DIR SOURCE_DIR")
        return 2
    name, build_dir, source_dir = sys.argv[1:]
    session = Session(name, build_dir, source_dir, getattr(scenarios[name], "desktop", "openbox"))
    failed = 0
    try:
        session.table = element_table(source_dir)
        session.install_program()
        session.start()
        scenarios[name](session)
        print(f"e2e {name}: ok")
    except Exception as e:  # noqa: BLE001 - report every failure as the test's
        failed = 1
        death = session.watchdog.scan()
        if death and not isinstance(e, DesktopDied):
            # What failed later follows from the death; name the cause first.
            print(f"e2e {name}: FAILED: {death}\n  and then: {e}")
        else:
            session.screenshot("failure")
            print(f"e2e {name}: FAILED: {e}")
        print(f"X server windows: {session.describe_windows()}")
        if session.program is not None and session.program.poll() is not None:
            print(session.output())
    finally:
        session.stop()
    print(f"{1 - failed} passed, {failed} failed")
    return failed
