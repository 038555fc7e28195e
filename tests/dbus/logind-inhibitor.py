"""The shutdown inhibitor against python3-dbusmock's logind on a private system bus.

logind's list (ListInhibitors) shows the lock while a real CLI update programs a slow device
of the demo bench, and no more once the run is over; the inhibitor itself releases the lock
when told to, while its process goes on. Without logind, or without a system bus, the run goes
on and says so in one line.

Exits 77 (ctest: skipped) only where dbusmock cannot start: python3-dbusmock or dbus-daemon is
missing (scripts/install-deps installs both), or the private bus or the mock does not come up.

Usage: logind-inhibitor.py PROBE CLI DEMO_PACKAGE DEMO_BENCH
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from dbustest import check, finish, require_dbusmock, silent_bus, skip

LOGIND = 'org.freedesktop.login1'
MANAGER = 'org.freedesktop.login1.Manager'
WHO = 'Velmora Firmware Update'
NOT_HELD = 'Shutdown and sleep are not held off during this run: '

probe_path, cli, demo_package, demo_bench = sys.argv[1:5]
dbus, dbusmock = require_dbusmock('dbus-daemon')

Bus = dbusmock.DBusTestCase
try:
    Bus.start_system_bus()
    mock, logind = Bus.spawn_server_template('logind', {}, stdout=subprocess.DEVNULL)
except Exception as error:  # pylint: disable=broad-except
    Bus.tearDownClass()
    skip(f'dbusmock does not start a private system bus with logind: {error!r}')
address = os.environ['DBUS_SYSTEM_BUS_ADDRESS']
print(f'private system bus: {address}')


def inhibitors():
    """logind's list: (what, who, why, mode) of each lock."""
    return [tuple(str(field) for field in entry[:4])
            for entry in logind.ListInhibitors(dbus_interface=MANAGER)]


def until(predicate, seconds):
    """Waits until predicate() is true (the mock sees a closed lock a moment later)."""
    deadline = time.monotonic() + seconds
    while not predicate() and time.monotonic() < deadline:
        time.sleep(0.05)
    return predicate()


def scratch(work, name, program_ms):
    """A copy of the demo package and bench; every device takes program_ms to program."""
    folder = os.path.join(work, name)
    shutil.copytree(demo_package, os.path.join(folder, 'package'))
    with open(demo_bench, encoding='utf-8') as source:
        bench = re.sub(r'program_ms=\d+', f'program_ms={program_ms}', source.read())
    with open(os.path.join(folder, 'bench.ini'), 'w', encoding='utf-8') as target:
        target.write(bench)
    os.makedirs(os.path.join(folder, 'state'))
    return folder


def start_update(folder, bus_address):
    env = {'PATH': '/usr/bin:/bin', 'HOME': folder,
           'VELMORA_BENCH': os.path.join(folder, 'bench.ini'),
           'XDG_STATE_HOME': os.path.join(folder, 'state'),
           'DBUS_SYSTEM_BUS_ADDRESS': bus_address}
    return subprocess.Popen([cli, 'update', '10231', '--yes'], cwd=os.path.join(folder, 'package'),
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def run_update(folder, bus_address, during=None):
    """Runs the update; during() is called while it runs. Another run on the machine holding
    the run lock (exit 3) is waited out a few times."""
    for _ in range(5):
        update = start_update(folder, bus_address)
        seen = during(update) if during else None
        stdout, stderr = update.communicate(timeout=120)
        if update.returncode != 3:
            return update.returncode, stderr, seen
        print('  (another run on this machine holds the run lock; trying again)')
        time.sleep(5)
    return update.returncode, stderr, seen


try:
    work = tempfile.mkdtemp(prefix='velmora-logind-')

    print('-- the inhibitor on its own: taken, released while its process goes on, dropped at exit')
    probe = subprocess.Popen([probe_path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             text=True, env=dict(os.environ))

    def ask(line):
        probe.stdin.write(line + '\n')
        probe.stdin.flush()
        return probe.stdout.readline().strip()

    answer = ask('take 3')
    check('it is held', answer == 'held', answer)
    check('logind lists it: shutdown:sleep, who, why with the number of devices, block',
          inhibitors() == [('shutdown:sleep', WHO, 'Programming 3 devices', 'block')],
          inhibitors())
    answer = ask('release')
    check('released', answer == 'released', answer)
    check('logind lists it no more, while the process goes on',
          until(lambda: not inhibitors(), 5) and probe.poll() is None, inhibitors())
    answer = ask('take 1')
    check('held again, for one device', answer == 'held'
          and inhibitors() == [('shutdown:sleep', WHO, 'Programming 1 device', 'block')],
          (answer, inhibitors()))
    probe.stdin.write('quit\n')
    probe.stdin.close()
    check('the process ends', probe.wait(timeout=30) == 0)
    check('its end drops the lock', until(lambda: not inhibitors(), 5), inhibitors())

    print('-- a CLI update of a slow device (3 s)')
    folder = scratch(work, 'held', 3000)

    def watch(update):
        """logind's list while the CLI still runs."""
        listed = []
        deadline = time.monotonic() + 60
        while update.poll() is None and time.monotonic() < deadline:
            now = inhibitors()
            if now and update.poll() is None:
                listed = now
                break
            time.sleep(0.05)
        return listed

    status, stderr, listed = run_update(folder, address, watch)
    check('it succeeds', status == 0, stderr)
    check('during the run logind lists its lock',
          listed == [('shutdown:sleep', WHO, 'Programming 1 device', 'block')], listed)
    check('after the run logind lists none', until(lambda: not inhibitors(), 5), inhibitors())
    check('the log says nothing of it', NOT_HELD not in stderr, stderr)

    print('-- a CLI update without logind')
    mock.terminate()
    mock.wait(timeout=30)
    status, stderr, _ = run_update(scratch(work, 'no-logind', 50), address)
    check('it succeeds', status == 0, stderr)
    lines = [line for line in stderr.splitlines() if line.startswith(NOT_HELD)]
    check('the log says so in one line, naming logind',
          len(lines) == 1 and 'systemd-logind did not take the lock' in lines[0], stderr)

    print('-- a CLI update without a system bus')
    status, stderr, _ = run_update(scratch(work, 'no-bus', 50),
                                   f'unix:path={work}/no-such-bus-socket')
    check('it succeeds', status == 0, stderr)
    lines = [line for line in stderr.splitlines() if line.startswith(NOT_HELD)]
    check('the log says so in one line, naming the bus',
          len(lines) == 1 and 'there is no system bus' in lines[0], stderr)

    print('-- a CLI update over a system bus that accepts and never speaks')
    silent = silent_bus(os.path.join(work, 'silent-bus-socket'))
    started = time.monotonic()
    status, stderr, _ = run_update(scratch(work, 'silent-bus', 50),
                                   f'unix:path={work}/silent-bus-socket')
    check('it succeeds within the limit', status == 0 and time.monotonic() - started < 30,
          (status, stderr))
    lines = [line for line in stderr.splitlines() if line.startswith(NOT_HELD)]
    check('the log says so in one line, naming the bus',
          len(lines) == 1 and 'the system bus did not answer within 3 s' in lines[0], stderr)

    print('-- ... and a SIGTERM while the bus is asked')
    update = start_update(scratch(work, 'silent-bus-term', 50),
                          f'unix:path={work}/silent-bus-socket')
    time.sleep(1)
    update.send_signal(signal.SIGTERM)
    _, stderr = update.communicate(timeout=60)
    if update.returncode == 3:
        print('  (another run on this machine holds the run lock; not tried)')
    else:
        check('the run stops at once, programming nothing, and ends as the signal asked',
              update.returncode == 143 and 'The run was asked to stop (SIGTERM)' in stderr
              and 'not programmed: the run was stopped' in stderr, (update.returncode, stderr))
    silent.close()
finally:
    if mock.poll() is None:
        mock.terminate()
        mock.wait(timeout=30)
    Bus.tearDownClass()
    shutil.rmtree(work, ignore_errors=True)

finish('logind-inhibitor')
