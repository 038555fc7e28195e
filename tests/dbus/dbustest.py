"""What the D-Bus tests share: their checks and the count of those that failed, a bus that never
answers, and the skip (exit 77, ctest: skipped) where python3-dbusmock cannot start."""
import shutil
import socket
import sys
import threading

SKIP = 77
failures = 0


def check(what, ok, detail=''):
    global failures
    if ok:
        print(f'  ok: {what}')
    else:
        failures += 1
        print(f'  FAILED: {what}')
        if detail:
            print('    | ' + str(detail).replace('\n', '\n    | '))


def skip(why):
    print(f'SKIPPED: {why}')
    sys.exit(SKIP)


def require_dbusmock(*tools):
    """The dbus and dbusmock modules; skips where they or the given tools are missing."""
    try:
        import dbus
        import dbusmock
    except ImportError as error:
        skip(f'python3-dbusmock cannot be imported by {sys.executable} ({error}); '
             'scripts/install-deps installs it')
    for tool in tools:
        if shutil.which(tool) is None:
            skip(f'{tool} is not installed (package dbus); scripts/install-deps installs it')
    return dbus, dbusmock


def finish(name):
    """Ends the test: exit 1 when a check failed."""
    if failures:
        print(f'{name}: {failures} check(s) FAILED')
        sys.exit(1)
    print(f'{name}: all checks passed')


def silent_bus(path):
    """A unix socket that accepts every connection and never says a word."""
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(8)
    held = []

    def accept():
        while True:
            try:
                held.append(listener.accept()[0])
            except OSError:
                return
    threading.Thread(target=accept, daemon=True).start()
    return listener
