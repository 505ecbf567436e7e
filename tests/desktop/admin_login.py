#!/usr/bin/python3
"""An administrator at a real desktop starts Quorinth with the README's run command, logs in as
"admin", sees the administration window, switches user back to the login, and leaves.

Usage: admin_login.py --root PROJECT --work FOLDER
The run command builds (a no-op when the build is current), creates the demonstration database
for this fresh user and starts `quorinth`. Exit code 0 when everything was as expected.
"""
import argparse
import os
import signal
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, DesktopError, report_failure, require_tools  # noqa: E402


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def window_showing(d, title):
    return any(name == title for _, name, _ in d.windows())


def find_in_any_window(d, role, name):
    """A control in whichever window shows it (a menu's list is a window of its own)."""
    def lookup():
        for _, _, window in d.windows():
            found = d.find_now(window, role, name)
            if found is not None:
                return found
        return None
    return d.wait_for(lookup, f'a showing {role} named {name!r}')


def run(args):
    try:
        require_tools()
    except DesktopError as e:
        print(f'administrator desktop FAILED: {e}', file=sys.stderr)
        return 1
    home = os.path.join(args.work, 'home')
    logs = os.path.join(args.work, 'logs')
    os.makedirs(home)
    os.makedirs(logs)
    d = Desktop(home, logs, os.path.join(args.work, 'processes'))
    try:
        d.start()
        d.launch([os.path.join(args.root, 'scripts', 'run.sh')], 'quorinth')
        d.application('quorinth', timeout=args.build_time)

        login = d.window('Login', timeout=30)
        user = d.find(login, 'text', 'User name')
        expect(d.text(user) == 'admin', f'the first start fills in "admin", not {d.text(user)!r}')
        expect(d.focused(user), 'the user name field does not have the focus')
        d.screenshot('login')
        # An empty password: Tab to it, Enter logs in.
        d.key('ctrl+a')
        d.type_text('ADMIN')
        d.key('Tab')
        d.key('Return')
        admin = d.window('Test Admin', timeout=20)
        d.wait_for(lambda: not window_showing(d, 'Login'), 'the login window to hide')
        d.find(admin, 'list item', 'Students')
        d.find(admin, 'label', 'Students')  # the title line of the first page
        d.click(d.find(admin, 'list item', 'Test Groups'))  # a page opened with the mouse
        d.find(admin, 'label', 'Test Groups')
        d.screenshot('test-admin')

        d.key('alt+f')  # the File menu by its mnemonic, then its item with the mouse
        d.click(find_in_any_window(d, 'menu item', 'Switch user...'))
        login = d.window('Login', timeout=10)
        d.wait_for(lambda: not window_showing(d, 'Test Admin'), 'the administration window to hide')
        user = d.find(login, 'text', 'User name')
        expect(d.text(user) == '', 'the login fields are not emptied when it shows again')
        d.screenshot('login-again')

        d.click(d.find(login, 'push button', 'Cancel'), settle=False)
        code = d.wait_for_exit(15)
        expect(code == 0, f'quorinth ended with exit code {code}')
        print('administrator desktop: run command, login as admin, administration window, switch user: as expected',
              flush=True)
        return 0
    except Exception as e:
        report_failure(d, e, 'administrator desktop', logs, expected=(Failure,))
        return 1
    finally:
        d.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', required=True, help='the project folder (its scripts/run.sh is started)')
    parser.add_argument('--work', required=True, help='an empty folder for the fresh home, logs and screenshots')
    parser.add_argument('--build-time', type=int, default=900,
                        help='seconds the run command may take to build before the program shows')
    args = parser.parse_args()

    def stop(signum, _frame):
        raise SystemExit(f'administrator desktop: stopped by signal {signum}')
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    return run(args)


if __name__ == '__main__':
    sys.exit(main())
