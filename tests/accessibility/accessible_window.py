#!/usr/bin/env python3
"""The window as a screen reader meets it, over AT-SPI (Qt's bridge, pyatspi).

Walks the accessible tree of every page and asserts names, roles and states: every control is
named, each device row reads as its device, serial, firmware and offered firmware, and its check
box reports checkable and checked. Then, only through AT-SPI actions, as a screen-reader user
would, it checks two devices, goes on to the update page, starts the run and reads the outcome
from the tree: the status text (heard as changes of its name), the log, and the run table, whose
rows read as their device and state, each step of a device and each new line under the table
heard as a change of name, and each row reading its verdict at the end.

Run under an X server (DISPLAY) and a private session bus (dbus-run-session), with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. Usage: accessible_window.py PROGRAM PACKAGE BENCH
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

PROGRAM, PACKAGE, BENCH = sys.argv[1:4]
APP_NAME = "velmora-firmware-update"
ROW_NAME = re.compile(
    r"^.+, serial -?\d+, firmware \d+\.\d+\.\d+, (offered \S+|no new firmware in the package)$")
RUN_ROW_NAME = re.compile(r"^(?P<device>.+), serial -?\d+, firmware \S+ \u2192 .+, (?P<state>[^,]+)$")
RUN_TABLE = "Devices of the run"
RUN_LINE = "Progress of the run"

failures = []


def check(condition, what):
    if condition:
        print("ok:", what)
    else:
        print("FAIL:", what)
        failures.append(what)
    return condition


def pump(seconds=0.0):
    """Lets events arrive (the bridge's and pyatspi's) for a while."""
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(predicate, what, seconds=30.0):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = predicate()
        except Exception:  # the tree changes under the walk: try again
            value = None
        if value:
            return value
        pump(0.1)
    check(False, "in time: " + what)
    return None


def states(node):
    return node.getState()


def has(node, state):
    return states(node).contains(state)


def walk(node, showing_only=True):
    """Every node under node (itself included), skipping what is not showing."""
    if node is None:
        return
    if showing_only and node.getRole() != pyatspi.ROLE_APPLICATION and not has(
            node, pyatspi.STATE_SHOWING):
        return
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        yield from walk(child, showing_only)


def find_all(root, role=None, name=None):
    return [n for n in walk(root)
            if (role is None or n.getRole() == role) and (name is None or n.name == name)]


def find(root, role=None, name=None):
    found = find_all(root, role, name)
    return found[0] if found else None


def do_action(node, *names):
    """Performs the first of the named actions the node offers (names compared in lower case)."""
    action = node.queryAction()
    offered = [action.getName(i).lower() for i in range(action.nActions)]
    for wanted in names:
        if wanted in offered:
            return action.doAction(offered.index(wanted))
    raise AssertionError("%s %r offers none of %s, only %s"
                         % (node.getRoleName(), node.name, names, offered))


def dump(root):
    for node in walk(root):
        depth = 0
        parent = node.parent
        while parent is not None and depth < 30:
            depth += 1
            parent = parent.parent
        print("  " * depth + "%s %r %r" % (node.getRoleName(), node.name, node.description))


# Controls a person can act on or must hear: each is named.
NAMED_ROLES = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE,
               pyatspi.ROLE_TABLE, pyatspi.ROLE_LABEL, pyatspi.ROLE_CHECK_BOX,
               pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_PAGE_TAB,
               pyatspi.ROLE_FRAME}


def every_control_named(frame, page):
    unnamed = [(n.getRoleName(), n.description) for n in walk(frame)
               if n.getRole() in NAMED_ROLES and not n.name.strip()
               # a cell of the hidden card number column, and empty cells of a row, say nothing
               and n.getRole() not in (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM)]
    check(not unnamed, "%s: every control is named (unnamed: %s)" % (page, unnamed))


def button(frame, name):
    found = find(frame, pyatspi.ROLE_PUSH_BUTTON, name)
    check(found is not None, "a button named %r" % name)
    return found


def device_rows(table):
    """The check-box cells of the device rows: the first cell of each row."""
    rows = []
    iface = table.queryTable()
    for row in range(iface.nRows):
        cell = iface.getAccessibleAt(row, 0)
        if cell is not None:
            rows.append(cell)
    return rows


def main():
    work = tempfile.mkdtemp()
    bench = os.path.join(work, "bench.ini")
    shutil.copy(BENCH, bench)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               VELMORA_BENCH=bench, VELMORA_TRACE=os.path.join(work, "trace"),
               XDG_STATE_HOME=os.path.join(work, "state"), LANGUAGE="en", LANG="C.UTF-8")
    env.pop("LC_ALL", None)
    # The registry is up before the program starts, so that the program's bridge finds it to
    # register with: a bridge that came first was at times never listed.
    if wait_for(lambda: pyatspi.Registry.getDesktop(0).childCount >= 0,
                "the accessibility registry") is None:
        return 1
    program = subprocess.Popen([PROGRAM], cwd=PACKAGE, env=env)
    status_names = []
    line_names = []
    row_names = []

    def name_changed(event):
        try:
            source = event.source
            if source is None:
                return
            if source.description == "Status":
                status_names.append(source.name)
                return
            # The event names its source only: the name read here is the source's name when the
            # event is handled, by which time the row may have moved on.
            name = source.name
            if source.description == RUN_LINE:
                line_names.append(name)
            elif source.getRole() == pyatspi.ROLE_TABLE_CELL and RUN_ROW_NAME.match(name):
                row_names.append(name)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(name_changed, "object:property-change:accessible-name")
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        app = wait_for(lambda: next((a for a in desktop if a is not None and a.name == APP_NAME),
                                    None), "the program on the accessibility bus")
        if app is None:
            print("listed there:", [a.name for a in desktop if a is not None])
            return 1
        frame = wait_for(lambda: app.getChildAtIndex(0), "its window")
        if frame is None:
            return 1
        check(frame.getRole() == pyatspi.ROLE_FRAME and frame.name == "Velmora Firmware update",
              "the window is a frame named by its title (%s %r)"
              % (frame.getRoleName(), frame.name))
        # The list is read once the window shows.
        wait_for(lambda: open(os.path.join(work, "trace")).read().count(
            "canInitializeLibrary()") >= 2, "the device list read")
        pump(0.5)
        if os.environ.get("VELMORA_DUMP"):
            dump(frame)

        # ---- The instructions page ----
        every_control_named(frame, "instructions")
        check(find(frame, pyatspi.ROLE_LABEL, "Firmware Update Instructions") is not None,
              "instructions: the heading")
        memo = find(frame, pyatspi.ROLE_TEXT, "Instructions")
        check(memo is not None and "readme.txt" in memo.description,
              "instructions: the text box is named and described")
        if memo is not None:
            text = memo.queryText()
            check(text.characterCount > 0, "instructions: the readme is there to read")
        back, nxt, close = button(frame, "Back"), button(frame, "Next"), button(frame, "Close")
        check(back is not None and not has(back, pyatspi.STATE_SENSITIVE),
              "instructions: Back is disabled")
        check(nxt is not None and has(nxt, pyatspi.STATE_SENSITIVE) and nxt.description,
              "instructions: Next is enabled and described")
        check(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Open Package Folder...") is None,
              "instructions: inside a package no folder is offered")

        # ---- The device page, reached by Next's action ----
        do_action(nxt, "press")
        table = wait_for(lambda: next((n for n in find_all(frame, name="Devices") if n.getRole() in (
            pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE)), None),
                         "devices: the list")
        if table is None:
            return 1
        pump(0.3)
        every_control_named(frame, "devices")
        check("Space" in table.description, "devices: the list tells how to check a device")
        for name, shortcut in (("Refresh", "F5"), ("Select All", "Ctrl+A"),
                               ("Select None", "")):
            found = button(frame, name)
            check(found is not None and found.description and shortcut in found.description,
                  "devices: %s is described" % name)
        rows = device_rows(table)
        check(len(rows) >= 2, "devices: at least two rows (%d)" % len(rows))
        for cell in rows:
            check(ROW_NAME.match(cell.name) is not None, "devices: a row reads %r" % cell.name)
            # Qt 6.4's bridge hands on "checked" but not yet "checkable": the check box shows
            # itself by its toggle action (and by the checkable state where the bridge has it).
            action = cell.queryAction()
            toggles = [action.getName(i).lower() for i in range(action.nActions)]
            check((has(cell, pyatspi.STATE_CHECKABLE) or "toggle" in toggles)
                  and not has(cell, pyatspi.STATE_CHECKED),
                  "devices: %r is checkable and not checked (the checkable state: %s)"
                  % (cell.name.split(",")[0], has(cell, pyatspi.STATE_CHECKABLE)))
        check(any(", offered " in cell.name for cell in rows),
              "devices: a row tells the firmware offered")
        check(not has(button(frame, "Next"), pyatspi.STATE_SENSITIVE),
              "devices: Next is disabled while nothing is checked")

        # Two devices checked, through the rows' own action.
        for cell in rows[:2]:
            do_action(cell, "toggle", "press", "click")
        wait_for(lambda: all(has(c, pyatspi.STATE_CHECKED) for c in rows[:2]),
                 "devices: the two rows checked")
        check(all(has(c, pyatspi.STATE_CHECKED) for c in rows[:2])
              and not any(has(c, pyatspi.STATE_CHECKED) for c in rows[2:]),
              "devices: exactly the two rows are checked")
        nxt = button(frame, "Next")
        wait_for(lambda: has(nxt, pyatspi.STATE_SENSITIVE), "devices: Next enabled")

        # ---- The update page ----
        do_action(nxt, "press")
        start = wait_for(lambda: find(frame, pyatspi.ROLE_PUSH_BUTTON, "Start Upgrade"),
                         "update: Start")
        if start is None:
            return 1
        pump(0.3)
        every_control_named(frame, "update")
        status = find(frame, pyatspi.ROLE_LABEL, "Ready to start programming...")
        check(status is not None and status.description == "Status",
              "update: the status text reads Ready to start programming...")
        log = find(frame, pyatspi.ROLE_TEXT, "Log")
        check(log is not None and log.description, "update: the log is named and described")
        check(has(start, pyatspi.STATE_SENSITIVE), "update: Start is enabled")

        # The run table: the plan of the two checked devices, each row waiting.
        run_table = find(frame, pyatspi.ROLE_TABLE, RUN_TABLE)
        check(run_table is not None and run_table.description,
              "update: the run table is named and described")
        run_line = next((n for n in find_all(frame, pyatspi.ROLE_LABEL)
                         if n.description == RUN_LINE), None)
        check(run_line is not None and run_line.name == "2 devices",
              "update: the line under the table reads %r" % (run_line and run_line.name))

        def run_rows():
            cells = []
            iface = run_table.queryTable()
            for row in range(iface.nRows):
                cells.append((iface.getAccessibleAt(row, 0), iface.getAccessibleAt(row, 4)))
            return cells

        planned = run_rows() if run_table is not None else []
        check(len(planned) == 2, "update: the run table has a row for each checked device")
        for cell, _ in planned:
            found = RUN_ROW_NAME.match(cell.name)
            check(found is not None and found.group("state") == "waiting",
                  "update: a planned row reads %r" % cell.name)
        devices = [RUN_ROW_NAME.match(cell.name).group("device") for cell, _ in planned
                   if RUN_ROW_NAME.match(cell.name)]

        # Another program's run may hold the machine's run lock (the lock is the machine's, not
        # the test's): the message box that says so is read and answered from the tree too, and
        # Start pressed again once that run is over.
        def message_boxes():
            return [app.getChildAtIndex(i) for i in range(1, app.childCount)
                    if app.getChildAtIndex(i) is not None]

        def box_text(box):
            return " ".join(n.name for n in walk(box) if n.getRole() == pyatspi.ROLE_LABEL)

        outcome = None
        for _ in range(20):
            do_action(start, "press")
            outcome = wait_for(lambda: find(frame, pyatspi.ROLE_LABEL, "Success!")
                               or find(frame, pyatspi.ROLE_LABEL, "Failure!")
                               or (message_boxes() or None), "update: the run's outcome",
                               seconds=180)
            boxes = message_boxes()
            if not boxes:
                break
            text = box_text(boxes[0])
            print("a message box:", text)
            ok = find(boxes[0], pyatspi.ROLE_PUSH_BUTTON)
            if ok is not None:
                do_action(ok, "press")
            if "Another run" not in text:
                break
            pump(5.0)
        outcome = find(frame, pyatspi.ROLE_LABEL, "Success!") or find(
            frame, pyatspi.ROLE_LABEL, "Failure!")
        pump(1.0)
        check(outcome is not None and outcome.name == "Success!", "update: the run succeeded")
        check("Success!" in status_names,
              "update: the outcome was heard as a change of the status text's name (%s)"
              % status_names)
        check(any(name.startswith("Programming") for name in status_names)
              or len(status_names) >= 2, "update: the run's steps were heard too")
        if log is not None:
            text = log.queryText().getText(0, -1)
            check("Updated" in text or "updated" in text, "update: the log tells the outcome")
        # Each row reads its verdict, as its state cell shows it; each device's steps were heard
        # as changes of its row's name, its verdict last, and each device as a new line.
        if run_table is not None:
            for cell, state in run_rows():
                check(cell.name.endswith(", " + state.name) and state.name.startswith("updated"),
                      "update: after the run a row reads its verdict (%r)" % cell.name)
        # A device goes through six steps (preparing, programming, written, restarting,
        # restarted, its verdict); its percentages move its bar and are not told as names.
        for device in devices:
            heard = [RUN_ROW_NAME.match(name).group("state") for name in row_names
                     if RUN_ROW_NAME.match(name).group("device") == device]
            check(4 <= len(heard) <= 12 and heard[-1].startswith("updated"),
                  "update: the steps of %s were heard, the verdict last (%s)" % (device, heard))
        check(any(name.startswith("Device 1 of 2") for name in line_names)
              and any(name.startswith("Device 2 of 2") for name in line_names),
              "update: each device of the run was heard on the line under the table (%s)"
              % sorted(set(line_names)))
        trace = open(os.path.join(work, "trace")).read()
        check(trace.count("DoProgram") == 2, "the two checked devices were programmed")
        close = button(frame, "Close")
        if close is not None:
            do_action(close, "press")
        try:
            program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            check(False, "the window closed by Close's action")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
