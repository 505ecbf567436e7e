#!/usr/bin/python3
"""An author at a real desktop previews the printout of a test bank from Quorinth's test editor.

In `quorinth` (logged in as "admin", demonstration database): the mode switch to "Test Editor";
a bank chosen in the bank selector; File > Print... opens the "Export" wizard on its first page
with the current bank chosen; Next with the mouse, Next with the keyboard, a custom title typed,
"Preview" shows the "Print Preview" window. Closing it closes the wizard; the title is kept in
the settings and shown when the wizard is opened again.

Any message while the preview shows is a failure.

Usage: printout_test.py --bin BUILD/bin --work FOLDER [--shots FOLDER]
Exit code 0 when everything was as expected.
"""
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import (menu_item, driver_main, expect, find_in_any_window, log_in_as_admin, quorinthctl,  # noqa: E402
                     run_drive, window_showing)  # noqa: E402

BANK = 'Geometry basics'  # of the demonstration content
CUSTOM_TITLE = 'Geometry revision sheet'
TITLE = 'printout desktop'


def checked(d, obj):
    return obj.getState().contains(d.pyatspi.STATE_CHECKED)


def choose_bank(d, editor, bank=BANK):
    # On X11 a combo box is named by its current text.
    d.click(d.find(editor, 'combo box', '-- none --'))
    d.pause(0.3)
    d.click(find_in_any_window(d, None, bank))
    d.wait_for(lambda: editor.name == f'Test Editor - [{bank}]', f'the editor to open {bank!r}')


def open_wizard(d, editor):
    menu_item(d, editor, 'File', 'Print...')
    return d.window('Export')


def walk_the_wizard(d, wizard):
    d.find(wizard, None, 'Choose those Test Banks you want to print')
    current = d.find(wizard, 'radio button', 'Print the current Test Bank')
    expect(checked(d, current), 'the current bank is not chosen when the wizard opens')
    d.screenshot('wizard-banks')
    d.click(d.find(wizard, 'push button', 'Next >'))
    d.find(wizard, 'check box', 'Question Text')
    d.find(wizard, None, 'Customize Fields')
    d.screenshot('wizard-fields')
    d.key('alt+n')
    title = d.find(wizard, 'text', 'Custom title:')
    expect(d.text(title) == 'Custom Report', f'the title field shows {d.text(title)!r} at first use')
    d.click(title)
    d.key('ctrl+a')
    d.type_text(CUSTOM_TITLE)
    d.screenshot('wizard-title')
    d.click(d.find(wizard, 'push button', 'Preview'))


def check_preview(d):
    preview = d.window('Print Preview', timeout=30)
    d.pause(2)
    expect(not window_showing(d, 'Quorinth'), 'a message appeared over the preview: ' + d.describe_windows())
    expect(d.showing(preview), 'the preview is not showing')
    d.screenshot('preview')
    # The preview's toolbar counts the pages as "/ N".
    counts = [label.name for label in d.find_all(preview, 'label') if (label.name or '').startswith('/ ')]
    expect(len(counts) == 1 and counts[0][2:].isdigit(), f'no page count in the preview toolbar: {counts!r}')
    pages = int(counts[0][2:])
    print(f'-- the preview shows {pages} page(s)', flush=True)
    expect(pages >= 1, 'the preview shows no page')
    return preview


def stored_title(home):
    """The title in the settings file of the fresh home (under the hidden .config)."""
    for folder, _dirs, files in os.walk(home):
        for name in files:
            if not name.endswith('.conf'):
                continue
            with open(os.path.join(folder, name), encoding='utf-8', errors='replace') as f:
                for line in f:
                    if line.startswith('editorCustomTitle='):
                        return line.split('=', 1)[1].strip()
    return None


def run(args):
    def drive(d, home, _logs):
        db_folder = os.path.join(args.work, 'db')
        ctl = os.path.join(args.bin, 'quorinthctl')
        for command in ('demo', 'admin-db'):
            quorinthctl(d, ctl, command, db_folder)
        d.start()
        admin = log_in_as_admin(d, args.bin)
        menu_item(d, admin, 'Application Mode', 'Test Editor')
        editor = d.window('Test Editor')
        choose_bank(d, editor)

        print('-- the Export wizard', flush=True)
        walk_the_wizard(d, open_wizard(d, editor))
        print('-- the preview', flush=True)
        preview = check_preview(d)
        d.click(preview)  # the focus into the preview, for its Escape
        d.key('Escape')
        d.wait_for(lambda: not window_showing(d, 'Print Preview'), 'the preview to close')
        d.wait_for(lambda: not window_showing(d, 'Export'), 'the wizard to close with the preview')

        print('-- the title kept', flush=True)
        stored = stored_title(home)
        expect(stored == CUSTOM_TITLE, f'the settings hold the title {stored!r}')
        wizard = open_wizard(d, editor)
        d.click(d.find(wizard, 'push button', 'To Last Page'))
        title = d.find(wizard, 'text', 'Custom title:')
        expect(d.text(title) == CUSTOM_TITLE, f'the reopened wizard shows the title {d.text(title)!r}')
        d.click(d.find(wizard, 'push button', 'Cancel'))
        d.wait_for(lambda: not window_showing(d, 'Export'), 'the wizard to close on Cancel')
        print(f'{TITLE}: {BANK!r} previewed with the title {CUSTOM_TITLE!r}', flush=True)

    return run_drive(TITLE, args.work, drive, args.shots)


def main():
    def arguments(parser):
        parser.add_argument('--bin', required=True, help='folder with quorinth and quorinthctl')
        parser.add_argument('--shots', help='a folder to copy the screenshots into')
    return driver_main(__doc__, TITLE, arguments, run)


if __name__ == '__main__':
    sys.exit(main())
