#!/usr/bin/python3
"""The programs as the Debian packages installed them: /usr/bin/quorinthctl makes a demonstration
database for a fresh user and points both programs at it, then /usr/bin/quorinth and /usr/bin/tester
each start once on a real desktop, show their first window with the program's icon, say the
packages' version in their About window, and end through their Exit command.

Usage: installed_programs.py --work FOLDER --version 2.5.0.1 [--bin /usr/bin]
Exit code 0 when everything was as expected.
"""
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import driver_main, expect, find_in_any_window, menu_item, quorinthctl, run_drive, window_showing  # noqa: E402

TITLE = 'installed programs'


def check_window_icon(d, title):
    """The window manager was given an icon for the window (the program's SVG, drawn by Qt's SVG
    icon engine, which the packages depend on)."""
    found = d._run(['xdotool', 'search', '--onlyvisible', '--name', f'^{title}$'], check=False).stdout.split()
    expect(found, f'no X window titled {title!r}')
    icon = d._run(['xprop', '-id', found[0], '_NET_WM_ICON'], check=False).stdout
    expect('CARDINAL' in icon and len(icon) > 1000, f'the window {title!r} has no icon: {icon[:200]!r}')


def check_about(d, window, item, version):
    major, minor, patch, build = version.split('.')
    menu_item(d, window, 'Help', item)
    about = d.window('About')
    d.find(about, 'label', f'Version: {major}.{minor}.{patch} (build {build})')
    d.screenshot(f'about-{d.program_name}')
    d.key('Escape')
    d.wait_for(lambda: not window_showing(d, 'About'), 'the About window to close')


def exit_program(d, window):
    """File > Exit with the mouse; the program then ends with exit code 0."""
    d.click(d.find(d.find(window, 'menu bar'), None, 'File'))
    d.pause(0.3)
    d.click(find_in_any_window(d, None, 'Exit'), settle=False)
    code = d.wait_for_exit(15)
    expect(code == 0, f'{d.program_name} ended with exit code {code}')


def run(args):
    def drive(d, home, _logs):
        ctl = os.path.join(args.bin, 'quorinthctl')
        db = os.path.join(home, 'School')
        quorinthctl(d, ctl, 'demo', db)
        quorinthctl(d, ctl, 'admin-db', db)
        quorinthctl(d, ctl, 'station-db', db)
        d.start()

        d.launch([os.path.join(args.bin, 'quorinth')], 'quorinth')
        d.application('quorinth')
        d.window('Login', timeout=30)
        check_window_icon(d, 'Login')
        d.screenshot('login')
        d.key('ctrl+a')
        d.type_text('admin')
        d.key('Return')
        admin = d.window('Test Admin', timeout=20)
        check_about(d, admin, 'About...', args.version)
        exit_program(d, admin)

        d.launch([os.path.join(args.bin, 'tester')], 'tester')
        d.application('tester')
        wizard = d.window('Tester', timeout=30)
        check_window_icon(d, 'Tester')
        d.find(wizard, 'table cell', 'Geometry and grammar quiz')  # a demonstration test group listed
        d.screenshot('station')
        check_about(d, wizard, 'About', args.version)
        exit_program(d, wizard)
        print(f'{TITLE}: quorinthctl, quorinth and tester from {args.bin} started, showed version {args.version}, '
              'and ended', flush=True)

    return run_drive(TITLE, args.work, drive, shots=args.shots)


def main():
    def arguments(parser):
        parser.add_argument('--bin', default='/usr/bin', help='the folder the packages installed the programs in')
        parser.add_argument('--version', required=True, help='the version the packages carry')
        parser.add_argument('--shots', help='a folder to copy the screenshots into')
    return driver_main(__doc__, TITLE, arguments, run)


if __name__ == '__main__':
    sys.exit(main())
