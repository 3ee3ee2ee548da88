"""Drives the real program on an X server of its own, as a user would.

The program runs on Xvfb with a small window manager, keys and clicks come from
xdotool, and the window contents are read the way a screen reader reads them:
through the accessibility bus (AT-SPI).
"""

import os
import shutil
import subprocess
import sys
import tempfile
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
        self.display = self._free_display()

    # --- set-up -------------------------------------------------------------------------------

    @staticmethod
    def _free_display():
        n = 60 + os.getpid() % 200
        while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
            n += 1
        return f":{n}"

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
        env = dict(os.environ)
        env.update(DISPLAY=self.display, XDG_CONFIG_HOME=self.config,
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("QT_IM_MODULE", None)
        self.env = env
        if self.desktop != "weston-headless":
            self._spawn(["Xvfb", self.display, "-noreset", "-nolisten", "tcp",
                         "-screen", "0", "1280x1024x24"])
            self._wait_path(f"/tmp/.X11-unix/X{self.display[1:]}", "the X server")
            os.environ["DISPLAY"] = self.display
        if self.desktop in ("openbox", "watched", "composited"):
            self._spawn(["openbox", "--sm-disable"])
        if self.desktop in ("watched", "composited"):
            import xwatch
            self.watcher = xwatch.Watcher(self.display)
        if self.desktop == "composited":
            self._spawn(["picom", "--backend", "xrender", "--no-vsync", "--config", "/dev/null"])
            end = time.time() + 30
            while not self.watcher.compositor_running():
                if time.time() > end:
                    raise AssertionError("the compositor did not start")
                time.sleep(0.1)
        if self.desktop.startswith("weston"):
            self._start_weston()
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        time.sleep(0.5)

    def _start_weston(self):
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(runtime, mode=0o700)
        socket = f"chemarin-{os.getpid()}"
        backend = ["--backend=headless-backend.so"] if self.desktop == "weston-headless" else [
            "--backend=x11-backend.so", "--use-pixman", "--width=1280", "--height=1024"]
        self.weston_log = os.path.join(self.tmp, "weston.log")
        self.env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland")
        self._spawn(["weston", *backend, f"--socket={socket}", "--idle-time=0",
                     f"--log={self.weston_log}"])
        self._wait_path(os.path.join(runtime, socket), "weston")
        if self.desktop == "weston":
            # Keys typed on the X server go to the window under the pointer: weston's.
            time.sleep(0.5)
            self.xdo("mousemove", "640", "512")

    def _wait_path(self, path, what, timeout=30):
        end = time.time() + timeout
        while not os.path.exists(path):
            if time.time() > end:
                raise AssertionError(f"{what} did not start")
            time.sleep(0.05)

    def output(self):
        """What the program wrote to stdout and stderr; call after it ended."""
        if not hasattr(self, "_output"):
            self._output = self.program.stdout.read().decode(errors="replace")
        return self._output

    def _spawn(self, args):
        p = subprocess.Popen(args, env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        self.procs.append(p)
        return p

    def launch(self, wrapper=()):
        self.program = subprocess.Popen([*wrapper, os.path.join(self.folder, "Chemarin")],
                                        env=self.env,
                                        cwd=self.tmp, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        return self.program

    def stop(self):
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

    def wait_for(self, predicate, what, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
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

    def wait_window(self, title, timeout=30):
        return self.wait_for(lambda: self.window(title), f"window '{title}'", timeout)

    def find(self, name, roles=("push button", "check box", "toggle button", "label")):
        for r, n, a in self.nodes():
            if n == name and r in roles:
                return a
        return None

    # --- acting -------------------------------------------------------------------------------

    def xdo(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def type(self, text):
        # xdotool types a character missing from the keymap by remapping a spare
        # key first; give the program time to see each new mapping.
        for ch in text:
            if ord(ch) < 128:
                self.xdo("type", "--delay", "40", ch)
            else:
                self.xdo("type", "--delay", "120", ch)
                time.sleep(0.12)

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

    def wait_exit(self, timeout=30):
        try:
            return self.program.wait(timeout)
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
        session.screenshot("failure")
        print(f"e2e {name}: FAILED: {e}")
        if session.program is not None and session.program.poll() is not None:
            print(session.output())
    finally:
        session.stop()
    print(f"{1 - failed} passed, {failed} failed")
    return failed
