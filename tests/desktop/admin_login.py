#!/usr/bin/python3
"""An administrator at a real desktop starts Quorinth with the README's run command, logs in as
"admin", sees the administration window, opens its pages with the mouse and the keyboard, adds an
account on the users page, switches user back to the login, and leaves.

Usage: admin_login.py --root PROJECT --work FOLDER
The run command builds (a no-op when the build is current), creates the demonstration database
for this fresh user and starts `quorinth`. Exit code 0 when everything was as expected.
"""
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import driver_main, expect, find_in_any_window, run_drive, sqlite, window_showing  # noqa: E402

TITLE = 'administrator desktop'


def add_user(d, admin, db):
    """User Management with the mouse, the user dialog with the keyboard: the account lands in
    the grid and in users_admin."""
    d.click(d.find(admin, 'list item', 'User Management'))
    d.find(admin, 'label', 'User Management')
    d.click(d.find(admin, 'push button', 'Add User'))
    dialog = d.window('Add User')
    user = d.find(dialog, 'text', 'Username:')
    expect(d.focused(user), 'the user name field of "Add User" does not have the focus')
    d.type_text('teacher2')
    d.click(d.find(dialog, 'text', 'First Name:'))
    d.type_text('Maria')
    d.key('Tab')
    d.type_text('Lopez')
    d.click(d.find(dialog, 'page tab', 'Test Admin'))
    d.screenshot('add-user')
    d.click(d.find(dialog, 'push button', 'OK'))
    d.wait_for(lambda: not window_showing(d, 'Add User'), 'the user dialog to close')
    d.find(admin, 'table cell', 'teacher2')
    rows = sqlite(db, "SELECT user_first_name, user_last_name, user_active FROM users_admin "
                      "WHERE user_login_name = 'teacher2'")
    expect(rows == [['Maria', 'Lopez', '1']], f'users_admin holds {rows!r} for the new account')
    d.screenshot('users-page')


def run(args):
    def drive(d, home, _logs):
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
        # And with the keyboard: the arrow moves to the next item, Enter opens its page (which
        # then has the focus).
        d.key('Down')
        d.key('Return')
        d.find(admin, 'label', 'User Management')
        expect(not window_showing(d, 'Edit User'), 'Enter on the navigation item reached the users page too')
        d.screenshot('test-admin')
        add_user(d, admin, os.path.join(home, 'Quorinth-demo', 'Quorinth.mdb'))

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
        print(f'{TITLE}: run command, login as admin, administration window, new account, switch user: as expected',
              flush=True)

    return run_drive(TITLE, args.work, drive)


def main():
    def arguments(parser):
        parser.add_argument('--root', required=True, help='the project folder (its scripts/run.sh is started)')
        parser.add_argument('--build-time', type=int, default=900,
                            help='seconds the run command may take to build before the program shows')
    return driver_main(__doc__, TITLE, arguments, run)


if __name__ == '__main__':
    sys.exit(main())
