"""The desktop's notification and taskbar progress against python3-dbusmock on a private session
bus: its notification daemon template records the Notify call (application, icon, summary,
body, urgency), and dbus-monitor records the com.canonical.Unity.LauncherEntry signal with the
progress. Without a notification daemon, or without a session bus, nothing is said and nothing
fails.

Exits 77 (ctest: skipped) only where dbusmock cannot start: python3-dbusmock or dbus-daemon is
missing (scripts/install-deps installs both), or the private bus or the mock does not come up.

Usage: desktop-notifications.py PROBE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from dbustest import check, finish, require_dbusmock, silent_bus, skip

APP = 'Velmora Firmware update'
ICON = 'velmora-firmware-update'
ENTRY = 'application://velmora-firmware-update.desktop'

probe_path = sys.argv[1]
dbus, dbusmock = require_dbusmock('dbus-daemon', 'dbus-monitor')

Bus = dbusmock.DBusTestCase
try:
    Bus.start_session_bus()
    mock, daemon = Bus.spawn_server_template('notification_daemon', {},
                                            stdout=subprocess.DEVNULL)
except Exception as error:  # pylint: disable=broad-except
    Bus.tearDownClass()
    skip(f'dbusmock does not start a private session bus with a notification daemon: {error!r}')
address = os.environ['DBUS_SESSION_BUS_ADDRESS']
print(f'private session bus: {address}')


def run_probe(lines, bus_address):
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus_address)
    probe = subprocess.run([probe_path], input='\n'.join(lines + ['quit']) + '\n', env=env,
                           capture_output=True, text=True, timeout=60)
    return probe.returncode, probe.stdout, probe.stderr


def until(predicate, seconds):
    deadline = time.monotonic() + seconds
    while not predicate() and time.monotonic() < deadline:
        time.sleep(0.05)
    return predicate()


monitor = None
try:
    work = tempfile.mkdtemp(prefix='velmora-notify-')
    monitor_log = open(os.path.join(work, 'monitor.log'), 'w+', encoding='utf-8')
    monitor = subprocess.Popen(
        ['dbus-monitor', '--address', address,
         "type='signal',interface='com.canonical.Unity.LauncherEntry'"],
        stdout=monitor_log, stderr=subprocess.STDOUT, text=True)
    time.sleep(0.5)  # the monitor's match rule is in place

    print('-- a notification and the taskbar progress')
    status, out, err = run_probe(['notify failure Failure!|1 updated, 1 did not take',
                                  'notify success Success!|2 updated',
                                  'progress 1 0.5', 'progress 0 1'], address)
    check('the probe ends well, saying nothing', status == 0 and err == '', (status, err))
    check('every message was sent', out.split() == ['sent'] * 4, out)

    def notify_calls():
        return [call for call in daemon.GetCalls(dbus_interface='org.freedesktop.DBus.Mock')
                if call[1] == 'Notify']

    check('the daemon received both notifications', until(lambda: len(notify_calls()) == 2, 10),
          notify_calls())
    calls = notify_calls()
    if len(calls) == 2:
        app, replaces, icon, summary, body, actions, hints, timeout = calls[0][2]
        check('application, icon, no replacement, no actions, the default time-out',
              (str(app), int(replaces), str(icon), list(actions), int(timeout))
              == (APP, 0, ICON, [], -1), calls[0][2])
        check('the outcome and the count of devices per verdict',
              (str(summary), str(body)) == ('Failure!', '1 updated, 1 did not take'),
              (summary, body))
        check('a failure is urgent (critical), a success normal',
              int(hints['urgency']) == 2 and int(calls[1][2][6]['urgency']) == 1, hints)
        check('the desktop entry is named', str(hints['desktop-entry']) == ICON, hints)

    def monitored():
        monitor_log.flush()
        monitor_log.seek(0)
        return monitor_log.read()

    check('the LauncherEntry signal was recorded, twice',
          until(lambda: monitored().count('member=Update') == 2, 10), monitored())
    text = monitored()
    first = text[:text.rfind('member=Update')]
    check('it names the desktop entry', ENTRY in first, text)
    check('progress 0.5, shown', 'double 0.5' in first and 'boolean true' in first, first)
    check('then taken away', 'boolean false' in text[len(first):], text[len(first):])

    print('-- no notification daemon')
    mock.terminate()
    mock.wait(timeout=30)
    status, out, err = run_probe(['notify success Success!|1 updated', 'progress 1 0.2'],
                                 address)
    check('nothing is said, nothing fails', status == 0 and err == '' and
          out.split() == ['sent'] * 2, (status, out, err))

    print('-- no session bus at all')
    status, out, err = run_probe(['notify failure Failure!|1 failed', 'progress 1 0.2'],
                                 f'unix:path={work}/no-such-bus-socket')
    check('nothing is said, nothing fails', status == 0 and err == '' and
          out.split() == ['sent'] * 2, (status, out, err))

    print('-- a session bus that accepts and never speaks')
    silent = silent_bus(os.path.join(work, 'silent-bus'))
    started = time.monotonic()
    status, out, err = run_probe(['notify failure Failure!|1 failed', 'progress 1 0.2',
                                  'progress 1 0.4'], f'unix:path={work}/silent-bus')
    took = time.monotonic() - started
    silent.close()
    check('the probe ends within the limit, every message given up',
          status == 0 and out.split() == ['sent'] * 3 and took < 15, (status, out, took))
    check('one line says so, naming the bus',
          err.count('\n') == 1 and err.startswith('The desktop is not told of the run: the '
                                                  'session bus did not answer within 3 s')
          and 'silent-bus' in err, err)
finally:
    if monitor is not None:
        monitor.terminate()
        monitor.wait(timeout=30)
    if mock.poll() is None:
        mock.terminate()
        mock.wait(timeout=30)
    Bus.tearDownClass()
    shutil.rmtree(work, ignore_errors=True)

finish('desktop-notifications')
