#!/usr/bin/python3
"""A teacher at a real desktop imports a Moodle XML file through Quorinth's test editor, and a
student takes one of the imported tests at the station.

The file (written here) holds a category, a single choice question with a bold word and two
points, a multiple choice question, and a matching question, which the import must skip. In the
test editor: "Tests > Import Tests...", the path typed into Qt's file dialog, the preview checked
(what each question becomes and why the matching one is skipped), "Import" clicked with the mouse.
The rows are read back with sqlite3; the new bank is opened from the editor's list and exported as
a QTI 3.0 package (the format picked from its drop-down list, the file named in the save dialog);
then a test group of the new bank is composed and a student of the demonstration content answers
the imported tests in `tester`.

Usage: question_import.py --bin BUILD/bin --work FOLDER
Exit code 0 when everything was as expected.
"""
import os
import sys
import zipfile

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import (menu_item, driver_main, expect, find_in_any_window, log_in_as_admin, message_box, quorinthctl,  # noqa: E402
                     run_drive, sqlite, window_showing)  # noqa: E402
from exam_day import compose_exam  # noqa: E402
from printout_test import choose_bank  # noqa: E402
from station_student import Demo, StoredRows, Student  # noqa: E402

BANK = 'Rivers of Europe'
SINGLE = 'Which river flows through Paris?'
MULTIPLE = 'Which rivers flow into the North Sea?'
SKIPPED = 'Match the rivers with their cities.'
EXAM = 'Rivers quiz'
CLASS = 'Class 7A'  # of the demonstration content
TITLE = 'question import desktop'

MOODLE_XML = f"""<?xml version="1.0" encoding="UTF-8"?>
<quiz>
  <question type="category"><category><text>$course$/top/{BANK}</text></category></question>
  <question type="multichoice">
    <name><text>Paris</text></name>
    <questiontext format="html"><text><![CDATA[<p>Which river flows through <b>Paris</b>?</p>]]></text></questiontext>
    <generalfeedback format="html"><text><![CDATA[<p>The Seine.</p>]]></text></generalfeedback>
    <defaultgrade>2.0000000</defaultgrade>
    <single>true</single>
    <answer fraction="100" format="html"><text>Seine</text></answer>
    <answer fraction="0" format="html"><text>Thames</text></answer>
    <answer fraction="0" format="html"><text>Danube</text></answer>
  </question>
  <question type="multichoice">
    <name><text>North Sea</text></name>
    <questiontext format="html"><text>&lt;p&gt;{MULTIPLE}&lt;/p&gt;</text></questiontext>
    <defaultgrade>1</defaultgrade>
    <single>false</single>
    <answer fraction="50"><text>Rhine</text></answer>
    <answer fraction="-100"><text>Tiber</text></answer>
    <answer fraction="50"><text>Elbe</text></answer>
  </question>
  <question type="matching">
    <name><text>Cities</text></name>
    <questiontext format="html"><text>{SKIPPED}</text></questiontext>
    <subquestion><text>Seine</text><answer><text>Paris</text></answer></subquestion>
    <subquestion><text>Thames</text><answer><text>London</text></answer></subquestion>
  </question>
</quiz>
"""


def import_file(d, editor, path):
    menu_item(d, editor, 'Tests', 'Import Tests...')
    chooser = d.window('Import Tests')
    # Qt's own file dialog: the file name box has the focus; a full path and Enter open it.
    d.pause(0.5)
    d.type_text(path)
    d.key('Return')
    d.wait_for(lambda: any(name == 'Import Tests' and w is not chooser for _, name, w in d.windows()) or
               d.find_now(d.window('Import Tests'), 'table', 'Preview') is not None, 'the preview to open')
    preview = d.window('Import Tests')
    table = d.find(preview, 'table', 'Preview')
    d.find(table, 'table cell', SINGLE)
    d.find(table, 'table cell', MULTIPLE)
    d.find(table, 'table cell', 'Single Choice')
    d.find(table, 'table cell', 'Multiple Choice')
    d.find(table, 'table cell', SKIPPED)
    d.find(table, 'table cell', 'skipped')
    summary = [label.name for label in d.find_all(preview, 'label') if 'will be imported' in (label.name or '')]
    expect(summary == ['2 tests will be imported into 1 bank. 1 question will be skipped.'],
           f'the preview says {summary!r}')
    d.screenshot('preview')
    d.click(d.find(preview, 'push button', 'Import'))
    box, text = message_box(d)
    expect(text.split() == '2 tests were imported. 1 test bank was created.'.split(), f'the import says {text!r}')
    d.screenshot('imported')
    d.key('Return')
    d.wait_for(lambda: not window_showing(d, 'Import Tests'), 'the preview to close')


def export_bank(d, editor, work):
    """The open bank exported as a QTI 3.0 package: the format picked from its drop-down list with
    the mouse, the file named in Qt's save dialog."""
    target = os.path.join(work, 'rivers-qti30.zip')
    menu_item(d, editor, 'Tests', 'Export Tests...')
    window = d.window('Export Tests')
    banks = d.find(window, 'list', 'Test Banks')
    checked = [item.name for item in d.find_all(banks, 'list item')
               if item.getState().contains(d.pyatspi.STATE_CHECKED)]
    expect(checked == [BANK], f'the export offers {checked!r} checked, expected the open bank alone')
    d.click(d.find(window, 'combo box', 'Moodle XML'))  # a drop-down list is named by what it shows
    d.pause(0.3)
    d.click(find_in_any_window(d, None, 'QTI 3.0'))
    d.find(window, 'combo box', 'QTI 3.0')
    d.screenshot('export')
    d.click(d.find(window, 'push button', 'Export...'))
    d.wait_for(lambda: sum(1 for _, name, _ in d.windows() if name == 'Export Tests') == 2, 'the save dialog')
    d.pause(0.5)
    d.key('ctrl+a')
    d.type_text(target)
    d.key('Return')
    box, text = message_box(d)
    expect(text.split() == f'2 tests were exported to {target}'.split(), f'the export says {text!r}')
    d.key('Return')
    d.wait_for(lambda: not window_showing(d, 'Export Tests'), 'the export window to close')
    with zipfile.ZipFile(target) as package:
        names = package.namelist()
    items = [n for n in names if n.startswith('items/') and n.endswith('.xml')]
    expect('imsmanifest.xml' in names and len(items) == 2, f'the package holds {names!r}')


def check_rows(db):
    tests = sqlite(db, 'SELECT t.test_type, t.test_point, t.order_no, instr(t.test_name, \'\\b\') > 0, '
                       't.test_explanation_mode, (SELECT group_concat(correct, \'\') FROM '
                       '(SELECT correct FROM answers WHERE No_ID = t.ID ORDER BY ID)) '
                       f"FROM tests t JOIN test_banks b ON b.ID = t.No_ID WHERE b.test_bank_name = '{BANK}' "
                       'ORDER BY t.order_no')
    expected = [['1', '2', '1', '1', '1', '100'], ['2', '1', '2', '0', '0', '101']]
    expect(tests == expected, f'the imported tests are stored as {tests!r}, expected {expected!r}')


def run(args):
    def drive(d, _home, _logs):
        db_folder = os.path.join(args.work, 'db')
        db = os.path.join(db_folder, 'Quorinth.mdb')
        ctl = os.path.join(args.bin, 'quorinthctl')
        for command in ('demo', 'admin-db', 'station-db'):
            quorinthctl(d, ctl, command, db_folder)
        source = os.path.join(args.work, 'rivers.xml')
        with open(source, 'w', encoding='utf-8') as f:
            f.write(MOODLE_XML)
        d.start()
        admin = log_in_as_admin(d, args.bin)
        menu_item(d, admin, 'Application Mode', 'Test Editor')
        editor = d.window('Test Editor')

        print('-- a Moodle XML file imported through the preview', flush=True)
        import_file(d, editor, source)
        check_rows(db)
        # The new bank is offered in the editor's list at once, and opens with its tests.
        choose_bank(d, editor, BANK)
        d.find(editor, 'table cell', SINGLE)
        d.screenshot('imported-bank')

        print('-- the imported bank exported as a QTI 3.0 package', flush=True)
        export_bank(d, editor, args.work)

        print('-- a test group of the imported bank, taken at the station', flush=True)
        menu_item(d, editor, 'Application Mode', 'Test Admin')
        admin = d.window('Test Admin')
        compose_exam(d, admin, db, exam=EXAM, bank=BANK, group=CLASS)
        d.launch([os.path.join(args.bin, 'tester')], 'tester')
        d.application('tester')
        attempts = sqlite(db, 'SELECT coalesce(max(ID), 0) FROM results_students')
        student = Student(d, 'mouse', wrong={}, essay_words={}, first_name='Anna', group=EXAM, tests=2,
                          content={'Which river flows through': Demo('single', 2, {'Seine'}, False),
                                   MULTIPLE: Demo('multiple', 1, {'Rhine', 'Elbe'}, False)})
        student.start_attempt()
        student.take_attempt()
        student.check_result_window()
        d.screenshot('result')
        attempt = StoredRows(db, ctl).check(student, int(attempts[0][0]))
        print(f'{TITLE}: {BANK!r} imported with its preview, answered at the station (attempt {attempt})', flush=True)

    return run_drive(TITLE, args.work, drive)


def main():
    def arguments(parser):
        parser.add_argument('--bin', required=True, help='folder with quorinth, tester and quorinthctl')
    return driver_main(__doc__, TITLE, arguments, run)


if __name__ == '__main__':
    sys.exit(main())
