#!/usr/bin/python3
"""A pupil's whole test with the Windows program under wine, on the X server of
DISPLAY: sign-in, the splash, one task answered, the end of the test; then the
results file read back by the Windows chemarin-results with the wine user's key.

    e2e_wine.py PROGRAM_FOLDER WINE

PROGRAM_FOLDER is the ready folder scripts/windows.sh packs (it must hold
every DLL: nothing is found through WINEPATH here)."""

import csv
import getpass
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time

folder_in, wine = sys.argv[1], sys.argv[2]
PUPIL = ("7-А", "Петренко", "Олена")
SIGN_IN = "Зареєструйтесь"


def fail(message):
    print("e2e_wine:", message, file=sys.stderr)
    sys.exit(1)


if not os.path.isfile(os.path.join(folder_in, "Chemarin.exe")):
    fail(f"no program folder at {folder_in}: run scripts/windows.sh first")
if not os.environ.get("DISPLAY"):
    fail("no DISPLAY: the test needs an X server (scripts/windows.sh --test starts one)")

env = dict(os.environ)
# A Ukrainian school keyboard: xdotool types Cyrillic only where the X keyboard
# has a Ukrainian group, and wine may miss a group switch inside a word, so
# Ukrainian comes first (it has the digits and "-" of the class too).
subprocess.run(["setxkbmap", "-layout", "ua,us"], check=True, env=env)
env.pop("WINEPATH", None)
env.setdefault("WINEDEBUG", "-all")


def xdotool(*args, check=True):
    out = subprocess.run(["xdotool", *args], capture_output=True, text=True, env=env)
    if check and out.returncode != 0:
        fail(f"xdotool {' '.join(args)}: {out.stderr.strip()}")
    return out.stdout.split()


def wait_window(title, timeout=90):
    end = time.time() + timeout
    while time.time() < end:
        ids = xdotool("search", "--onlyvisible", "--name", f"^{title}$", check=False)
        if ids:
            return ids[-1]
        time.sleep(0.3)
    fail(f"no window '{title}' within {timeout} s")


def focus(window):
    # No window manager: the window is given the keyboard by hand.
    xdotool("windowfocus", "--sync", window, check=False)
    time.sleep(0.3)


def key(*keys):
    for k in keys:
        xdotool("key", "--clearmodifiers", k)
        time.sleep(0.15)


def type_text(text):
    xdotool("type", "--delay", "60", text)


def app_data():
    out = subprocess.run([wine, "cmd", "/c", "echo %APPDATA%"], capture_output=True,
                         text=True, env=env, check=True)
    windows_path = out.stdout.strip().splitlines()[-1]
    out = subprocess.run(["winepath", "-u", windows_path], capture_output=True, text=True,
                         env=env, check=True)
    return out.stdout.strip()


work = tempfile.mkdtemp(prefix="chemarin-wine-")
folder = os.path.join(work, "Chemarin")
shutil.copytree(folder_in, folder)
settings_dir = os.path.join(app_data(), "Chemarin")
os.makedirs(settings_dir, exist_ok=True)
settings = os.path.join(settings_dir, "Chemarin.ini")
saved = open(settings, "rb").read() if os.path.exists(settings) else None
# A one-element test: hydrogen.
with open(settings, "w") as f:
    f.write("[Elements]\n0=1\n")

program = subprocess.Popen([wine, os.path.join(folder, "Chemarin.exe")], cwd=folder, env=env)
try:
    window = wait_window(SIGN_IN)
    time.sleep(1.0)
    focus(window)
    type_text(PUPIL[0])
    key("Tab")
    type_text(PUPIL[1])
    key("Tab")
    type_text(PUPIL[2])
    key("Return")
    results = os.path.join(folder, "Results.sum")
    end = time.time() + 30
    while not os.path.exists(results) and time.time() < end:
        time.sleep(0.3)
    if not os.path.exists(results):
        fail("the sign-in wrote no header record")
    main = wait_window("Form1", timeout=60)
    time.sleep(3.0)  # the splash and the fade-in
    focus(main)
    # Whatever the task asks about hydrogen, the Q key ("й" or "q") answers it wrongly.
    type_text("й")
    key("Return")  # judged; the one task is done
    time.sleep(1.0)
    key("Return")  # the Next step after the last task ends the test
    time.sleep(2.0)
    key("Return")  # the end-of-test message
    time.sleep(1.0)
    focus(main)
    key("alt+F4")
    code = program.wait(timeout=60)
    if code != 0:
        fail(f"the program ended with {code}")
finally:
    if program.poll() is None:
        program.kill()
    if saved is None:
        os.remove(settings)
    else:
        open(settings, "wb").write(saved)

if os.path.exists(os.path.join(folder, "DATA~")):
    fail("the unload left DATA~ behind")
tool = os.path.join(folder, "chemarin-results.exe")
user = getpass.getuser()
out = subprocess.run([wine, tool, "--csv", "--key-from", user, "Results.sum"], cwd=folder,
                     capture_output=True, env=env)
if out.returncode != 0:
    fail(f"chemarin-results: {out.stderr.decode(errors='replace')}")
text = out.stdout.decode("utf-8")
if "\r\r\n" in text:
    fail("chemarin-results' output went through a text-mode stream")
rows = list(csv.reader(io.StringIO(text)))[1:]
if len(rows) != 1:
    fail(f"expected one test in the results, got {rows}")
_, school_class, surname, first_name, start, tasks, correct, grade, finished, state = rows[0]
if (school_class, surname, first_name) != PUPIL:
    fail(f"header record {rows[0]}")
if (tasks, correct, grade, state) != ("1", "0", "1", "завершено") or not start or not finished:
    fail(f"final record {rows[0]}")
keep = os.environ.get("CHEMARIN_KEEP_RESULTS")
if keep:
    shutil.copyfile(os.path.join(folder, "Results.sum"), keep)
shutil.rmtree(work)
print("e2e_wine: pupil's test recorded:", rows[0])
