"""Reads one running program through the accessibility bus, as a screen reader does.

usage: a11y.py PROGRAM PID WINDOW_NAME CLIENT_SIZE

Checks the window is a frame named like the X window and active, its controls come in reading
order with their texts, the keyboard starts where the tab order does, a ticking text is read anew
after a tick, and what a press changes is read too.
Prints one line per check; exits 1 when one fails.
"""
import re
import sys
import time

import pyatspi

TIME = r"\d\d:\d\d:\d\d"
TODAY = "2029/8/5"  # the tests start the programs on Sunday 5 August 2029

# The roles as the bus gives them (their constants' names: the names for people differ between
# releases of the accessibility libraries, "push button" and later "button").
LABEL, BUTTON, TEXT = str(pyatspi.ROLE_LABEL), str(pyatspi.ROLE_PUSH_BUTTON), str(pyatspi.ROLE_TEXT)

# Each program's controls in reading order: (role, name, text or None). Names and texts are
# matched whole, as regular expressions.
EXPECTED = {
    "mouthclock": [
        (LABEL, "今天是：2029 年", None),
        (LABEL, "8 月", None),
        (LABEL, "5", None),
        (LABEL, "星期0", None),
        (LABEL, "现在的时间是：" + TIME, None),
    ],
    "panelclock": [
        (LABEL, "电子台历", None),
        (LABEL, "", None),
        (LABEL, "", None),
        (LABEL, "", None),
        (LABEL, "现在的时间是：" + TIME, None),
        (BUTTON, "显示日期", None),
        (BUTTON, "显示星期", None),
        (BUTTON, "结束", None),
    ],
    "burstpane": [
        (BUTTON, "开始", None),
        (LABEL, "快", None),
        (LABEL, "新", None),
        (LABEL, "年", None),
        (LABEL, "乐", None),
    ],
    "timer": [
        (LABEL, "当前时间是：", None),
        (TEXT, "当前时间是：", TIME),
        (LABEL, "当前日期是", None),
        (TEXT, "当前日期是", TODAY),
        (BUTTON, "退出", None),
    ],
    "tickboard": [
        (LABEL, "当前时间为：", None),
        (LABEL, TIME, None),
        (LABEL, "当前日期为：", None),
        (LABEL, TODAY, None),
        (BUTTON, "退出", None),
    ],
}

# The control the keyboard starts on, as the tab order says; mouthclock has none.
FOCUSED = {"mouthclock": None, "panelclock": 5, "burstpane": 0, "timer": 1, "tickboard": 4}

# The control whose reading changes every second.
TICKING = {"mouthclock": 4, "panelclock": 4, "timer": 1, "tickboard": 1}

# Buttons pressed through the accessibility bus, and what the controls read afterwards.
PRESSES = {
    "panelclock": ([5, 6], {1: "今天的日期是：2029年8月", 2: "5", 3: "星期0"}),
    "burstpane": ([0], {0: "结束"}),
}

failed = 0


def check(what, ok, detail=""):
    global failed
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok or not detail else f"\n    {detail}"))
    if not ok:
        failed += 1


def text_of(acc):
    try:
        t = acc.queryText()
    except NotImplementedError:
        return None
    return t.getText(0, t.characterCount)


def reading(frame):
    """What a screen reader walking the frame's children hears: role, name, text."""
    return [(str(pyatspi.Role(int(c.getRole()))), c.name, text_of(c)) for c in frame]


def matches(got, want):
    if len(got) != len(want):
        return False
    for (role, name, text), (wrole, wname, wtext) in zip(got, want):
        if role != wrole or not re.fullmatch(wname, name):
            return False
        if wtext is not None and (text is None or not re.fullmatch(wtext, text)):
            return False
    return True


def find_frame(pid, timeout=15):
    """The program's top-level accessible once it has registered and shows its controls."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    top = app.getChildAtIndex(0)
                    if top is not None and top.childCount > 0:
                        return app, top
            except Exception:  # an application going away as we look
                pass
        time.sleep(0.2)
    return None, None


def wait_reading(frame, want, timeout=6):
    end = time.monotonic() + timeout
    got = reading(frame)
    while not matches(got, want) and time.monotonic() < end:
        time.sleep(0.2)
        got = reading(frame)
    return got


def main():
    program, pid, window_name, client_size = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    want = EXPECTED[program]
    app, frame = find_frame(pid)
    check(f"{program} is on the accessibility bus", frame is not None)
    if frame is None:
        return
    check(f"{program} has one top-level window", app.childCount == 1, f"{app.childCount}")
    check(f"{program}'s window is a frame", frame.getRole() == pyatspi.ROLE_FRAME, frame.getRoleName())
    check(f"{program}'s frame is named by its caption", frame.name == window_name,
          f"{frame.name!r}, window {window_name!r}")
    ext = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check(f"{program}'s frame is the size of the window", f"{ext.width}x{ext.height}" == client_size,
          f"{ext.width}x{ext.height}, window {client_size}")

    got = wait_reading(frame, want)
    check(f"{program}'s controls in reading order, with their texts", matches(got, want),
          f"read {got}")

    states = frame.getState()
    check(f"{program}'s frame is the active window", states.contains(pyatspi.STATE_ACTIVE))
    focused = [i for i, c in enumerate(frame) if c.getState().contains(pyatspi.STATE_FOCUSED)]
    want_focus = [] if FOCUSED[program] is None else [FOCUSED[program]]
    check(f"{program}: the keyboard starts on the first control of the tab order", focused == want_focus,
          f"focused {focused}, expected {want_focus}")

    if program in TICKING:
        i = TICKING[program]
        first = got[i][2] if got[i][0] == TEXT else got[i][1]
        time.sleep(1.3)
        again = reading(frame)
        now = again[i][2] if again[i][0] == TEXT else again[i][1]
        check(f"{program}: the ticking control reads anew after a tick", now != first and matches(again, want),
              f"{first!r} then {now!r}")

    if program in PRESSES:
        buttons, after = PRESSES[program]
        for b in buttons:
            action = frame.getChildAtIndex(b).queryAction()
            names = [action.getName(k) for k in range(action.nActions)]
            check(f"{program}: control {b} can be pressed from the bus", "Press" in names, f"{names}")
            if "Press" in names:
                action.doAction(names.index("Press"))
                time.sleep(0.3)
        changed = [tuple(r) for r in want]
        for i, name in after.items():
            changed[i] = (changed[i][0], name, changed[i][2])
        got = wait_reading(frame, changed)
        check(f"{program}: what a press changed is read", matches(got, changed), f"read {got}")


main()
sys.exit(1 if failed else 0)
