#!/usr/bin/python3
"""A fresh user starts Quorinth on a real desktop with no database set: instead of a login that
could only fail, the first-run window offers the ways to a database. With the keyboard and the
mouse the user creates a new database in a folder of his choosing, logs in as "admin" without a
password, and leaves.

Usage: first_run.py --bin BUILD/bin --work FOLDER
Exit code 0 when everything was as expected.
"""
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import driver_main, expect, run_drive, sqlite, window_showing  # noqa: E402

TITLE = 'first-run desktop'


def run(args):
    def drive(d, home, _logs):
        d.start()
        d.launch([os.path.join(args.bin, 'quorinth')], 'quorinth')
        d.application('quorinth')
        welcome = d.window('Welcome to Quorinth', timeout=30)
        expect(not window_showing(d, 'Login'), 'the login shows beside the first-run window')
        create = d.find(welcome, 'radio button', 'Create a new database in a folder')
        expect(create.getState().contains(d.pyatspi.STATE_CHECKED), 'creating a new database is not the first choice')
        folder = d.find(welcome, 'text', 'Folder')
        suggested = d.text(folder)
        expect(suggested == os.path.join(home, 'Quorinth'), f'the folder offered is {suggested!r}')
        d.find(welcome, 'radio button', 'Open the demonstration database (a new one with sample tests, students '
                                        'and test groups)')
        d.screenshot('first-run')

        # The server choice enables the address and disables the folder; back with the arrow key.
        d.click(d.find(welcome, 'radio button', 'Connect to a database server'))
        server = d.find(welcome, 'text', 'Server address')
        expect(server.getState().contains(d.pyatspi.STATE_ENABLED), 'the server address cannot be typed')
        expect(not folder.getState().contains(d.pyatspi.STATE_ENABLED), 'the folder stays enabled for a server')
        d.click(create)
        expect(folder.getState().contains(d.pyatspi.STATE_ENABLED), 'the folder is not enabled again')

        chosen = os.path.join(home, 'School', 'Exams')
        d.click(folder)
        d.key('ctrl+a')
        d.type_text(chosen)
        d.screenshot('first-run-folder')
        d.key('Return')  # Continue is the default button
        login = d.window('Login', timeout=30)
        d.wait_for(lambda: not window_showing(d, 'Welcome to Quorinth'), 'the first-run window to close')
        db = os.path.join(chosen, 'Quorinth.mdb')
        expect(os.path.isfile(db), f'no database made in {chosen}')
        rows = sqlite(db, "SELECT user_login_name FROM users_admin")
        expect(rows == [['admin']], f'the new database holds the accounts {rows!r}')
        with open(os.path.join(home, '.config', 'Corvane', 'Quorinth.conf')) as f:
            settings = f.read()
        expect(f'DBPath={chosen}' in settings, f'DBPath is not the new folder: {settings!r}')
        d.screenshot('login')

        d.find(login, 'text', 'User name')
        d.key('ctrl+a')
        d.type_text('admin')
        d.key('Return')
        main = d.wait_for(lambda: next((w for _, n, w in d.windows() if n in ('Test Admin', 'Test Editor')), None),
                          'the administration window or the test editor', timeout=20)
        d.screenshot('logged-in')
        d.click(d.find(d.find(main, 'menu bar'), None, 'File'))
        d.pause(0.3)
        exit_item = next((w for w in [d.find_now(win, None, 'Exit') for _, _, win in d.windows()] if w), None)
        expect(exit_item is not None, 'no Exit in the File menu')
        d.click(exit_item, settle=False)
        code = d.wait_for_exit(15)
        expect(code == 0, f'quorinth ended with exit code {code}')
        print(f'{TITLE}: new database made through the first-run window, logged in as admin', flush=True)

    return run_drive(TITLE, args.work, drive, shots=args.shots)


def main():
    def arguments(parser):
        parser.add_argument('--bin', required=True, help='folder with quorinth')
        parser.add_argument('--shots', help='a folder to copy the screenshots into')
    return driver_main(__doc__, TITLE, arguments, run)


if __name__ == '__main__':
    sys.exit(main())
