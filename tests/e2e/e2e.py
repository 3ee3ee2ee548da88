#!/usr/bin/python3
"""End-to-end scenarios: the whole program, started and used as a pupil or teacher would."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SIGN_IN = "Зареєструйтесь"
MAIN = "Chemarin — тест"  # what a screen reader says of the test window
MAIN_X_TITLE = "Form1"  # its title at the X server, which the fade requests name
SMALL_SELECTION = "[Elements]\n0=1\n7=1\n10=1\n25=1\n"  # H, O, Na, Fe


def sign_in(s, school_class, surname="", first_name=""):
    s.wait_window(SIGN_IN)
    if getattr(s, "launch_hook", None):
        s.launch_hook()
    time.sleep(0.3)
    s.window_screenshot(SIGN_IN, "sign-in-dialog")
    s.type(school_class)
    if surname or first_name:
        s.key("Tab")
        s.type(surname)
        s.key("Tab")
        s.type(first_name)
    s.key("Return")
    if getattr(s, "signed_in_hook", None):
        s.signed_in_hook()


def current_task(s):
    """(kind, shown text) of the task on screen, read off the window's labels."""
    labels = s.texts()
    prompt = next((t for t in labels if t in harness.PROMPTS), None)
    if prompt is None:
        return None
    known = {t for sym, name, _ in s.table for t in (sym, name) if t}
    shown = [t for t in labels if t in known]
    if not shown:
        return None
    return harness.PROMPTS[prompt], shown[0]


def right_answer(s, kind, shown):
    for symbol, name, pron in s.table:
        if kind in (1, 3) and symbol == shown:
            return name if kind == 1 else pron
        if kind == 2 and name == shown:
            return symbol
    raise AssertionError(f"no element shows as {shown!r}")


def answer_line(s):
    """The line the test window draws the typed answer on: the one label that is
    empty while nothing is typed (its shadow, drawn first, is the other)."""
    empty = s.wait_for(lambda: [a for _, n, a in s.nodes("label") if n == ""],
                       "the empty answer line")
    return empty[-1]


def type_answer(s, kind, text):
    # Name and pronunciation tasks switch the program to the Ukrainian layout:
    # the pupil presses the keys where the Ukrainian letters are.
    s.type(text, keys=harness.us_keys_for(text) if kind in (1, 3) else None,
           field=answer_line(s))


def answer(s, kind, text, picture=None):
    type_answer(s, kind, text)
    if picture:
        time.sleep(0.3)
        s.screenshot(picture)
    s.key("Return")


PUPIL = ("7-А", "Петренко", "Олена")


def leave_by_keys(s):
    s.wait_active(MAIN)
    s.key("alt+F4")
    assert s.wait_exit() == 0


def take_test(s, n, wrong_at=(), pupil=PUPIL, leave=leave_by_keys):
    """Sign in as a pupil and answer all n tasks, wrongly at the given task indexes."""
    sign_in(s, *pupil)
    s.wait_window(MAIN)
    first = s.wait_for(lambda: current_task(s), "the first task")
    time.sleep(1.0)  # let the fade-in finish before the picture
    s.screenshot("first-task")
    task = first
    for i in range(n):
        kind, shown = task
        right = right_answer(s, kind, shown)
        typed = right + ("х" if kind != 2 else "x") if i in wrong_at else right
        answer(s, kind, typed, picture="mid-test" if i == 2 else None)
        if i < n - 1:
            previous = shown
            task = s.wait_for(lambda: (t := current_task(s)) and t[1] != previous and t,
                              f"task {i + 2}")
    s.key("Return")  # the Next step after the last task ends the test
    message = s.wait_for(lambda: s.find("Тестування закінчено!", roles=("label",)),
                         "the end-of-test message")
    s.screenshot("end-of-test")
    s.wait_keyboard(message)
    s.key("Return")
    time.sleep(0.5)
    s.screenshot("finished")
    leave(s)


def pupil(s, who=PUPIL, leave=leave_by_keys):
    s.write_settings(SMALL_SELECTION)
    s.launch()
    n = 4
    wrong_at = {1, 3}  # answered wrongly on purpose
    take_test(s, n, wrong_at, who, leave)

    results = os.path.join(s.folder, "Results.sum")
    header, rows = harness.results_csv(s.build_dir, results)
    assert len(rows) == 1, rows
    # file, class, surname, first name, start, tasks, correct answers, grade, end, state
    _, school_class, surname, first_name, start, tasks, correct, grade, end, state = rows[0]
    assert (school_class, surname, first_name) == who, rows[0]
    expected_correct = n - len(wrong_at)
    expected_grade = max(1, round(expected_correct * 12 / n))  # round() halves to even too
    assert (tasks, correct, grade) == (str(n), str(expected_correct), str(expected_grade)), rows[0]
    assert start and end and state == "завершено", rows[0]
    text = harness.results_text(s.build_dir, results)
    assert text.count("\n") == 10, text
    if leave is leave_by_keys:  # the unload ran
        assert not os.path.exists(os.path.join(s.folder, "DATA~"))


def administrator(s):
    s.write_settings(SMALL_SELECTION)
    s.launch()
    sign_in(s, "7391")
    s.wait_window(MAIN)
    s.click_name("Параметри")
    s.wait_window("Вибір елементів")
    time.sleep(0.5)
    s.screenshot("selection")
    s.window_screenshot("Вибір елементів", "selection-window")
    s.click_name("Очистити все")
    s.wait_for(lambda: "Elements" not in s.settings_text() or
               "=1" not in s.settings_text().split("[Elements]")[-1].split("[")[0],
               "the selection cleared")
    s.click_name("He", roles=("check box", "toggle button", "push button"))
    s.click_name("Fe", roles=("check box", "toggle button", "push button"))
    s.wait_for(lambda: "1=1" in s.settings_text() and "25=1" in s.settings_text(),
               "two elements ticked")
    elements = s.settings_text().split("[Elements]")[-1].split("[")[0]
    assert sorted(l for l in elements.split("\n") if "=" in l) == ["1=1", "25=1"], elements
    s.screenshot("selection-two")
    window = s.wait_active("Вибір елементів")
    s.key("alt+F4")
    s.wait_for(lambda: s.window("Вибір елементів") is None, "the selection window closed")
    assert window is not None

    # Again from the keyboard: F2 opens it with the keyboard in it, and its message
    # box gives the keyboard back to it, so letters typed after are no pupil's answer.
    s.key("F2")
    s.wait_window("Вибір елементів")
    s.click_name("Задати")
    s.wait_for(lambda: s.find("Ім'я адміністратора задано.", roles=("label",)) or
               s.find("Ім'я адміністратора не вдалося зберегти.", roles=("label",)),
               "the name box")
    s.key("Return")
    time.sleep(0.5)
    s.type("Fe")
    field = s.wait_for(lambda: s.find("Ім'я адміністратора", roles=("text",)), "the name field")
    s.wait_for(lambda: field.queryText().getText(0, -1) == "Fe", "the name typed in its field")
    assert "Ау" not in s.texts(), s.texts()
    s.key("alt+F4")
    s.wait_for(lambda: s.window("Вибір елементів") is None, "the selection window closed again")
    assert s.program.poll() is None, "Alt+F4 in the selection window ended the program"

    # A results file of an earlier test, opened in the viewer.
    sample = os.path.join(s.tmp, "class7.sum")
    harness.write_results(sample, [
        harness.header_record("7-А", "Петренко", "Олена", "13.12.2026 09:15:02"),
        harness.final_record(4, 2, 6, "13.12.2026 09:18:40"),
    ])
    s.click_name("Переглянути результати")
    s.wait_for(lambda: s.window("Вкажіть файл відповідей"), "the open-file dialog")
    time.sleep(0.5)
    s.type(sample)
    s.key("Return")
    s.wait_window("Відповіді")
    time.sleep(0.5)
    s.screenshot("viewer")
    s.wait_active("Відповіді")
    s.key("Return")
    s.wait_active(MAIN)
    s.key("alt+F4")
    assert s.wait_exit() == 0


def cancel(s):
    # Not the program's: it keeps its decoded data in memory, and the file may
    # be another running copy's.
    foreign = os.path.join(s.folder, "DATA~")
    with open(foreign, "w") as f:
        f.write("another copy's\r\n")
    s.launch()
    s.wait_active(SIGN_IN)
    s.screenshot("sign-in")
    s.key("Escape")
    assert s.wait_exit() == 0
    assert not os.path.exists(os.path.join(s.folder, "Results.sum"))
    with open(foreign) as f:
        assert f.read() == "another copy's\n"


def incomplete(s):
    s.write_settings(SMALL_SELECTION)
    s.launch()
    sign_in(s, "8-Б")
    warning = s.wait_for(lambda: s.find("Ви не ввели усіх даних! ", roles=("label",)),
                         "the warning")
    s.screenshot("warning")
    s.wait_keyboard(warning)
    s.key("Return")  # Retry
    s.wait_for(lambda: s.find("Ви не ввели усіх даних! ", roles=("label",)) is None,
               "the warning closed")
    s.key("Tab")
    s.type("Коваль")
    s.key("Tab")
    s.type("Іван")
    s.key("Return")
    s.wait_window(MAIN)
    s.wait_for(lambda: current_task(s), "the first task")
    s.screenshot("test")
    s.wait_active(MAIN)
    s.key("alt+F4")
    assert s.wait_exit() == 0
    header, rows = harness.results_csv(s.build_dir, os.path.join(s.folder, "Results.sum"))
    assert len(rows) == 1, rows
    # A test left before its end keeps its header record alone: no final columns.
    assert rows[0][1:4] == ["8-Б", "Коваль", "Іван"] and rows[0][5:] == ["", "", "", "", "незавершено"], rows


def fade_levels(s, title, what):
    """The opacity levels (0..255) the program gave the window of that title, in the
    order the X server carried them out, each recorded by the server itself, once
    the window is opaque. How the steps spread over time depends on how busy the
    machine is: printed, never judged."""
    end = time.time() + 90  # the recording may lag behind on a loaded machine
    while not any(v >= 0.999 for _, v in s.watcher.requests.opacity(title)):
        s.check_alive()
        assert time.time() < end, f"{what}: never opaque: {s.watcher.requests.opacity(title)}"
        time.sleep(0.2)
    log = s.watcher.requests.opacity(title)
    times = [t for t, _ in log]
    print(f"{what}: {len(log)} steps at {len(set(times))} server times over "
          f"{times[-1] - times[0]} ms")
    return [round(v * 255) for _, v in log]


def rises(levels, step):
    """Never lower than the level before, and never more than `step` above it."""
    return all(0 <= b - a <= step for a, b in zip(levels, levels[1:]))


def main_window_fades_in(s):
    """Transparent at first, raised step by step, no step skipped or undone, and
    opaque at the end, whatever the timing."""
    levels = fade_levels(s, MAIN_X_TITLE, "main window fade")
    fade = levels[:levels.index(255)]  # the last step removes the translucency
    assert fade and fade[0] == 0, f"main window fade does not start transparent: {levels}"
    assert rises(fade, 10) and fade[-1] >= 230, \
        f"main window fade skips, undoes or cuts short steps: {levels}"


def splash_fades_in_and_out(s):
    """The splash is shown before it fades, rises from invisible to opaque and
    falls back to faint, step by step, never below its lowest level."""
    levels = fade_levels(s, "Chemarin", "splash fade")
    peak = levels.index(255)
    rising, falling = levels[:peak + 1], levels[peak:]
    assert rising[0] == 0, f"splash fade does not start invisible: {levels}"
    assert rises(rising, 3), f"splash fade-in skips or undoes steps: {levels}"
    assert rises(falling[::-1], 3), f"splash fade-out skips or undoes steps: {levels}"
    assert 51 <= falling[-1] < 100, f"splash fade-out ends at {falling[-1]}: {levels}"
    history = s.watcher.requests.history("Chemarin")
    faded = {w for _, w, kind, _ in history if kind == "_NET_WM_WINDOW_OPACITY"}
    requests = [(kind, v) for _, w, kind, v in history if w in faded]
    first_map = next((i for i, (kind, _) in enumerate(requests) if kind == "map"), None)
    first_step = next(i for i, (kind, v) in enumerate(requests)
                      if kind == "_NET_WM_WINDOW_OPACITY" and v != 0)
    assert first_map is not None and first_map < first_step, \
        "the splash fades before it is shown"


def press_by_action(s, name):
    """Presses a button as a screen reader does, through its accessible action.
    The call runs aside: a press that opens a modal box or ends the program
    answers only once that is over."""
    import threading
    button = s.wait_for(lambda: s.find(name, roles=("push button",)), f"button '{name}'")
    action = button.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    assert "press" in names, f"'{name}' offers no press action: {names}"
    index = names.index("press")

    def press():
        try:
            action.doAction(index)
        except Exception:  # the program may end before it answers
            pass

    worker = threading.Thread(target=press, daemon=True)
    worker.start()
    return worker


class Heard:
    """The program's AT-SPI change events, as a screen reader receives them:
    registering tells the program that someone listens, and it then sends them."""

    KINDS = ("object:property-change:accessible-description",
             "object:property-change:accessible-name")

    def __init__(self):
        import pyatspi
        from gi.repository import GLib
        self.events = []
        self._context = GLib.MainContext.default()
        self._registry = pyatspi.Registry
        self._registry.registerEventListener(self._on_event, *self.KINDS)

    def _on_event(self, event):
        # The event names what changed; the new text is read from its source at once.
        try:
            source = event.source
            value = source.description if "description" in event.type else source.name
            self.events.append((event.type, source.name, value))
        except Exception:  # the source may be gone already
            pass

    def said(self, text):
        """Whether any description or name change so far carried `text`."""
        while self._context.iteration(False):
            pass
        return any(text in value for _, _, value in self.events)

    def stop(self):
        self._registry.deregisterEventListener(self._on_event, *self.KINDS)


def table_column(s, column):
    """The cells of a column of the task table, read through its table interface."""
    table = s.wait_for(lambda: next((a for r, _, a in s.nodes("table")), None), "the task table")
    cells = table.queryTable()
    if column >= cells.nColumns:
        return None
    return [cells.getAccessibleAt(row, column).name for row in range(cells.nRows)]


def pupil_screen_reader(s):
    """A pupil's test where Next and exit are pressed through their accessible
    actions, as a screen reader presses them, instead of by keys or clicks; what
    the pupil hears is read off the accessibility bus: each new task, the grade,
    the table's cells and the final grade."""
    s.write_settings(SMALL_SELECTION)
    s.launch()
    n = 4
    sign_in(s, *PUPIL)
    s.wait_window(MAIN)
    task = s.wait_for(lambda: current_task(s), "the first task")
    # The caption's shadow is no second text: the prompt is read once.
    prompt = next(t for t in s.texts() if t in harness.PROMPTS)
    assert s.texts().count(prompt) == 1, s.texts()
    heard = Heard()
    try:
        for i in range(n):
            kind, shown = task
            text = right_answer(s, kind, shown)
            type_answer(s, kind, text)
            press_by_action(s, "Наступний елемент").join(30)
            grade = round((i + 1) * 12 / n)
            s.wait_for(lambda: s.find(f"Оцінка {grade}", roles=("label",)), f"grade {grade}")
            column = s.wait_for(lambda: table_column(s, i), f"table column {i + 1}")
            assert column == [str(i + 1), shown, text, "+ правильно"], column
            if i < n - 1:
                previous = shown
                task = s.wait_for(lambda: (t := current_task(s)) and t[1] != previous and t,
                                  f"task {i + 2}")
                s.wait_for(lambda: heard.said(f": {task[1]}. Завдання {i + 2} з {n}."),
                           f"task {i + 2} announced")
        assert heard.said(f"Оцінка {grade}"), heard.events
        # The press after the last task ends the test with a modal message.
        ending = press_by_action(s, "Наступний елемент")
        message = s.wait_for(lambda: s.find("Тестування закінчено!", roles=("label",)),
                             "the end-of-test message")
        box = s.wait_for(lambda: next((a for r, name, a in s.nodes()
                                       if r in ("alert", "dialog") and name == "Елементи"), None),
                         "the end-of-test box")
        assert box.description == f"Оцінка 12. Правильних відповідей: {n} з {n}.", \
            box.description
        s.wait_keyboard(message)
    finally:
        heard.stop()
    s.key("Return")
    ending.join(30)
    time.sleep(0.5)
    press_by_action(s, "Вийти")
    assert s.wait_exit() == 0
    assert not os.path.exists(os.path.join(s.folder, "DATA~"))

    _, rows = harness.results_csv(s.build_dir, os.path.join(s.folder, "Results.sum"))
    assert len(rows) == 1, rows
    assert tuple(rows[0][1:4]) == PUPIL, rows[0]
    assert rows[0][5:8] == [str(n), str(n), "12"], rows[0]


def pupil_composited(s):
    """A pupil's test on a desktop with a compositor, where the fades are drawn."""
    s.launch_hook = lambda: shows_program_icon(s, SIGN_IN)
    pupil(s)
    fades_seen_step_by_step(s)


pupil_composited.desktop = "composited"


def shows_program_icon(s, title):
    """The window's icon is the program's own picture, not the toolkit's."""
    png = os.path.join(s.source_dir, "resources", "desktop", "chemarin.png")
    with open(png, "rb") as f:
        header = f.read(24)
    size = int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")
    rgba = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    icon = s.wait_for(lambda: s.watcher.icon_pixels(title), f"an icon on '{title}'")
    assert icon[:2] == size, f"icon of {icon[0]}x{icon[1]}, the program's is {size[0]}x{size[1]}"
    diff = 0
    for i, argb in enumerate(icon[2]):
        r, g, b, a = rgba[4 * i:4 * i + 4]
        if a == 0 and argb >> 24 == 0:
            continue  # fully transparent: the colour does not matter
        theirs = (argb >> 16 & 255, argb >> 8 & 255, argb & 255, argb >> 24)
        diff += sum(abs(x - y) for x, y in zip(theirs, (r, g, b, a)))
    assert diff / len(icon[2]) < 4, f"the icon differs from the program's by {diff / len(icon[2])}"


def pupil_loaded(s):
    """A pupil's start under openbox on a machine busy with other work, from the
    sign-in to the first task; the test itself is taken by the runs without load.

    The window manager may then map the splash too late or not at all, and the
    steps' timing is the machine's, so what is checked is what the program
    controls: every fade step it sends, in the order the X server carried them
    out."""
    s.write_settings(SMALL_SELECTION)
    load = subprocess.Popen(["stress-ng", "--cpu", "8", "--timeout", "120"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        s.launch()
        sign_in(s, *PUPIL)
        s.wait_window(MAIN, timeout=90)
        s.wait_for(lambda: current_task(s), "the first task", timeout=90)
        splash_fades_in_and_out(s)
        main_window_fades_in(s)
    finally:
        load.terminate()
        load.wait()
    # Ending is the unloaded runs' business: the window manager may not have taken
    # the main window yet, and then has no focus to give it for Alt+F4.


pupil_loaded.desktop = "watched"


def fades_seen_step_by_step(s):
    """Both fades as the program sent them; how many splash steps reached the
    server while the window manager had the splash on the screen is the
    machine's timing, printed."""
    splash_fades_in_and_out(s)
    main_window_fades_in(s)
    history = s.watcher.history("Chemarin")
    mapped_at = next((i for i, e in enumerate(history) if e[2] == "map"), None)
    shown = [] if mapped_at is None else [e for e in history[mapped_at:] if e[2] == "opacity"]
    print(f"splash: {len(shown)} steps at {len({e[0] for e in shown})} server times "
          "while on the screen")


def no_opacity_warnings(output):
    flood = [l for l in output.splitlines() if "opacity" in l.lower()]
    assert not flood, f"{len(flood)} opacity warnings, e.g. {flood[0]}"


def splash_frames(s, seconds=4.0):
    """Pictures of the whole screen, as raw RGB, taken one after another while
    the splash comes and goes."""
    frames = []
    end = time.time() + seconds
    while time.time() < end:
        path = os.path.join(s.tmp, f"splash-{len(frames):02d}.rgb")
        subprocess.run(["import", "-window", "root", "-depth", "8", f"rgb:{path}"], env=s.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if os.path.exists(path):
            frames.append(path)
    return frames


def letters_seen(path, width=1280, height=1024):
    """Whether a picture shows the splash's letters: blue-green gradient pixels
    (no red) over half the screen's width, in runs no longer than a few letters.
    A plain rectangle, or the main window's gradient, gives runs across it all."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < width * height * 3:
        return False
    count, left, right, longest = 0, width, -1, 0
    for y in range(0, height, 2):
        row, run = y * width * 3, 0
        for x in range(0, width, 2):
            i = row + x * 3
            r, g, b = data[i], data[i + 1], data[i + 2]
            if r < 40 and g >= 60 and g + b > 220:
                count += 1
                left, right = min(left, x), max(right, x)
                run += 2
                longest = max(longest, run)
            else:
                run = 0
    # The letters span half the screen; the sign-in banner's picture is far smaller.
    return count >= 2000 and right - left >= width // 3 and longest < (right - left) // 4


def pupil_weston(s):
    """A pupil's test with the program on Wayland (weston), typed through weston's keyboard.

    xdotool cannot give weston characters its keymap lacks, so the pupil signs in
    with Latin letters; the answers go by key position as on any desktop. The
    splash shows as its gradient letters, not as a plain rectangle."""
    seen = []
    s.signed_in_hook = lambda: seen.extend(splash_frames(s))
    pupil(s, ("7-A", "Petrenko", "Olena"), leave_by_ending_the_program)
    no_opacity_warnings(s.output())
    assert seen, "no pictures of the screen were taken"
    assert sum(letters_seen(p) for p in seen) > 0, f"no splash letters in {len(seen)} pictures"


def leave_by_ending_the_program(s):
    """Weston keeps Alt+F4 from the program and xdotool's pointer does not reach
    it through the nested weston, so the run ends here, its records written."""
    s.program.terminate()
    s.wait_exit()


pupil_weston.desktop = "weston"


def startup_weston_headless(s):
    """The program starts and keeps running on a compositor with no keyboard seat."""
    s.launch()
    s.wait_window(SIGN_IN, timeout=60)
    time.sleep(2)  # the text fields' cursors blink and draw meanwhile
    assert s.program.poll() is None, f"the program ended: {s.program.returncode}"
    s.program.terminate()
    s.program.wait(10)
    no_opacity_warnings(s.output())


startup_weston_headless.desktop = "weston-headless"

SCENARIOS = {"pupil": pupil, "administrator": administrator, "cancel": cancel,
             "incomplete": incomplete, "pupil_composited": pupil_composited,
             "pupil_loaded": pupil_loaded, "pupil_screen_reader": pupil_screen_reader,
             "pupil_weston": pupil_weston, "startup_weston_headless": startup_weston_headless}

if __name__ == "__main__":
    sys.exit(harness.main(SCENARIOS))
