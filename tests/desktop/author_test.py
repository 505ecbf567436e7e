#!/usr/bin/python3
"""An author at a real desktop writes a test in Quorinth's test editor and a student takes it.

In `quorinth` (logged in as "admin"): the mode switch to "Test Editor"; a new test bank in the
Test Banks window, selected; a Single Choice test whose question has a bold word, typed with the
keyboard (Ctrl+B), its two answers, the right one marked with the mouse, an introduction and
explanations (Extended mode) written in their own windows, saved with Ctrl+S; then, with the keyboard, an unmarked test refused and
cancelled, Enter in the list editing, and Ctrl+Del asking before it deletes. The rows are read back
with sqlite3. A second bank written into the file beside the program (a Single Choice, an Essay
and a Multiple Choice test) is selected: browsing shows the right-answer marks of the first test
and of the choice test after the essay; the first test is edited, the editor minimised and
restored, and an introduction change answered "No" goes back to the stored introduction. Then a test group of that bank is composed and enabled on the
administration pages, and a student of the demonstration content takes it in `tester`.

Usage: author_test.py --bin BUILD/bin --work FOLDER
Exit code 0 when everything was as expected.
"""
import os
import re
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import (menu_item, driver_main, expect, find_in_any_window, log_in_as_admin, message_box, quorinthctl,  # noqa: E402
                     run_drive, sqlite, window_showing)  # noqa: E402
from exam_day import compose_exam  # noqa: E402
from station_student import Demo, StoredRows, Student  # noqa: E402

BANK = 'Astronomy'
QUESTION = 'Which planet is red?'
RIGHT, WRONG = 'Mars', 'Venus'
INTRODUCTION = 'Think of the night sky.'
RIGHT_EXPLANATION = 'Iron oxide makes it red.'
WRONG_EXPLANATION = 'Venus is yellowish white.'
SHELF = 'Solar System'  # the second bank, written with sqlite3
SHELF_INTRODUCTION = 'Moons orbit planets.'
EXAM = 'Planets'
CLASS = 'Class 7A'  # of the demonstration content
TITLE = 'test editor desktop'


def create_bank(d, editor, db):
    d.key('ctrl+t')
    banks = d.window('Test Banks')
    d.click(d.find(banks, 'push button', 'Add Test Bank'))
    dialog = d.window('Add Test Bank')
    expect(d.focused(d.find(dialog, 'text', 'Name:')), 'the bank name field does not have the focus')
    d.type_text(BANK)
    d.key('Return')  # Ok is the default button
    d.wait_for(lambda: not window_showing(d, 'Add Test Bank'), 'the bank dialog to close')
    d.find(banks, 'table cell', BANK)
    d.screenshot('test-banks')
    d.click(d.find(banks, 'push button', 'Select Test Bank'))
    d.wait_for(lambda: not window_showing(d, 'Test Banks'), 'the Test Banks window to close')
    d.wait_for(lambda: editor.name == f'Test Editor - [{BANK}]', f'the editor to open {BANK!r}')
    rows = sqlite(db, f"SELECT order_no FROM test_banks WHERE test_bank_name = '{BANK}'")
    expect(len(rows) == 1, f'test_banks holds {rows!r} for {BANK!r}')


def write_test(d, editor, db, ctl):
    d.key('ctrl+n')
    question = d.find(editor, 'text', 'Question')
    expect(d.focused(question), 'the question editor does not have the focus after New Test')
    word, rest = QUESTION.rsplit(' ', 1)
    d.type_text(word + ' ')
    d.key('ctrl+b')
    d.type_text(rest[:-1])
    d.key('ctrl+b')
    d.type_text(rest[-1])
    for number, text in ((1, RIGHT), (2, WRONG)):
        d.click(d.find(editor, 'text', f'Answer {number}'))
        d.type_text(text)
    # Each marker stands alone (the form keeps them exclusive), so it reads as a check box.
    d.click(d.find(editor, 'check box', 'Right Answer 1'))
    d.screenshot('writing')

    # The introduction in its own window: typed, then "Save and Close" with Ctrl+S.
    menu_item(d, editor, 'Tests', 'Question Introduction...')
    window = d.window('Question Introduction')
    expect(d.focused(d.find(window, 'text', 'Question Introduction')), 'the introduction editor does not have the focus')
    d.type_text(INTRODUCTION)
    d.screenshot('introduction')
    d.key('ctrl+s')
    d.wait_for(lambda: not window_showing(d, 'Question Introduction'), 'the introduction window to close')

    # Explanations in Extended mode (chosen in the View menu): one for each outcome.
    menu_item(d, editor, 'Tests', 'Question Explanation...')
    window = d.window('Question Explanation')
    expect(d.focused(d.find(window, 'text', 'On right answer:')), 'the right-answer editor does not have the focus')
    d.type_text(RIGHT_EXPLANATION)
    menu_item(d, window, 'View', 'Extended Mode')
    d.click(d.find(window, 'text', 'On wrong answer:'))
    d.type_text(WRONG_EXPLANATION)
    d.screenshot('explanation')
    d.key('ctrl+s')
    d.wait_for(lambda: not window_showing(d, 'Question Explanation'), 'the explanation window to close')
    d.key('ctrl+s')
    d.wait_for(lambda: d.find_now(editor, 'label', 'Browse') is not None, 'the editor to be browsing again')
    d.find(editor, 'table cell', QUESTION)
    d.screenshot('saved')
    tests = sqlite(db, f"SELECT t.ID, t.test_type, t.test_point, t.order_no, instr(t.test_name, '\\b ') > 0 "
                       f"FROM tests t JOIN test_banks b ON b.ID = t.No_ID WHERE b.test_bank_name = '{BANK}'")
    expect(len(tests) == 1, f'{len(tests)} tests stored in {BANK!r}, expected 1')
    test_id, kind, points, order_no, bold = tests[0]
    expect((kind, points, order_no) == ('1', '1', '1'), f'type, points, position stored as {(kind, points, order_no)}')
    expect(bold == '1', 'the question is stored without a bold run')
    name = StoredRows(db, ctl).plain_text('tests', 'test_name', test_id)
    expect(name == QUESTION, f'the question is stored as {name!r}')
    introduction = StoredRows(db, ctl).plain_text('tests', 'test_introduction', test_id)
    expect(introduction == INTRODUCTION, f'the introduction is stored as {introduction!r}')
    explanations = [StoredRows(db, ctl).plain_text('tests', column, test_id)
                    for column in ('test_explanation_right', 'test_explanation_wrong')]
    expect(explanations == [RIGHT_EXPLANATION, WRONG_EXPLANATION], f'the explanations are stored as {explanations!r}')
    mode = sqlite(db, f'SELECT test_explanation_mode FROM tests WHERE ID = {test_id}')
    expect(mode == [['2']], f'the explanation mode is stored as {mode!r}, expected 2 (Extended)')
    answers = sqlite(db, f'SELECT correct FROM answers WHERE No_ID = {test_id} ORDER BY ID')
    expect(answers == [['1'], ['0']], f'the answers are stored as {answers!r}')


def keyboard_refusals(d, editor, db):
    """With the keyboard: an unmarked new test is refused and cancelled; Enter in the list edits;
    Ctrl+Del asks with the question and Escape keeps the test."""
    d.key('ctrl+n')
    d.type_text('Draft question')
    d.key('ctrl+s')
    box, text = message_box(d)
    expect(text == 'Select the right answer(s).', f'saving an unmarked test says {text!r}')
    d.key('Return')
    d.wait_for(lambda: not window_showing(d, 'Quorinth'), 'the message to close')
    expect(d.find_now(editor, 'label', 'Insert') is not None, 'the editor left Insert after a refused save')
    d.click(d.find(editor, 'push button', 'Cancel'))
    grid = d.find(editor, 'table', 'Tests')
    d.wait_for(lambda: d.focused(grid), 'the list to have the focus after Cancel')
    d.key('Return')
    d.find(editor, 'label', 'Edit')
    d.click(d.find(editor, 'push button', 'Cancel'))
    d.wait_for(lambda: d.focused(grid), 'the list to have the focus after Cancel')
    d.key('ctrl+Delete')
    box, text = message_box(d)
    expect(text.split() == f'Delete this Test? {QUESTION}'.split(), f'deleting asks {text!r}')
    d.screenshot('delete-question')
    d.key('Escape')
    d.wait_for(lambda: not window_showing(d, 'Quorinth'), 'the question to close')
    rows = sqlite(db, 'SELECT count(*) FROM tests t JOIN test_banks b ON b.ID = t.No_ID '
                      f"WHERE b.test_bank_name = '{BANK}'")
    expect(rows == [['1']], f'the bank holds {rows[0][0]} tests after the refusals, expected 1')


def add_shelf(db):
    """The second bank with three tests, written beside the running program (plain texts read as
    text); returns the ID of its first test."""
    sqlite(db, "INSERT INTO test_banks (order_no, test_bank_name) "
               f"VALUES ((SELECT max(order_no) + 1 FROM test_banks), '{SHELF}')")
    bank = sqlite(db, f"SELECT ID FROM test_banks WHERE test_bank_name = '{SHELF}'")[0][0]
    ids = []
    for order, kind, name, introduction, answers in (
            (1, 1, 'Which moon is largest?', SHELF_INTRODUCTION, (('Titan', 0), ('Ganymede', 1))),
            (2, 3, 'Describe Saturn.', None, ()),
            (3, 2, 'Which are gas giants?', None, (('Jupiter', 1), ('Mars', 0), ('Saturn', 1)))):
        intro = 'NULL' if introduction is None else f"'{introduction}'"
        sqlite(db, 'INSERT INTO tests (order_no, No_ID, test_name, test_type, test_point, test_hidden, '
                   f"test_introduction, test_explanation_mode) VALUES ({order}, {bank}, '{name}', {kind}, 1, 0, "
                   f'{intro}, 0)')
        test = sqlite(db, f'SELECT max(ID) FROM tests WHERE No_ID = {bank}')[0][0]
        ids.append(test)
        for text, right in answers:
            sqlite(db, f"INSERT INTO answers (No_ID, answer, correct) VALUES ({test}, '{text}', {right})")
    return ids[0]


def marks(d, editor, count):
    """The checked state of the right-answer markers 1..count as AT-SPI reports it."""
    return [d.find(editor, None, f'Right Answer {n}').getState().contains(d.pyatspi.STATE_CHECKED)
            for n in range(1, count + 1)]


def expect_marks(d, editor, expected, what):
    try:
        d.wait_for(lambda: marks(d, editor, len(expected)) == expected, f'the marks of {what}', timeout=5)
    except Exception:
        pass
    shown = marks(d, editor, len(expected))
    expect(shown == expected, f'{what} shows the marks {shown}, expected {expected}')


def x_window(d, title):
    out = d._run(['xdotool', 'search', '--onlyvisible', '--name', '^' + re.sub(r'([][.*+?(){}|^$\\])', r'\\\1', title) + '$'], check=False)
    ids = out.stdout.split()
    expect(ids, f'no X window titled {title!r}')
    return ids[0]


def wm_state(d, window):
    return d._run(['xprop', '-id', window, 'WM_STATE'], check=False).stdout


def browse_marks_and_restore(d, editor, db, ctl):
    first = add_shelf(db)
    d.key('ctrl+t')
    banks = d.window('Test Banks')
    d.click(d.find(banks, 'table cell', SHELF))
    d.click(d.find(banks, 'push button', 'Select Test Bank'))
    d.wait_for(lambda: not window_showing(d, 'Test Banks'), 'the Test Banks window to close')
    title = f'Test Editor - [{SHELF}]'
    d.wait_for(lambda: editor.name == title, f'the editor to open {SHELF!r}')

    # Browsing: the first test after choosing the bank, then a choice test after an essay.
    d.find(editor, 'table cell', 'Which moon is largest?')
    expect_marks(d, editor, [False, True], 'the first test after choosing the bank')
    d.screenshot('browse-first')
    d.click(d.find(editor, 'push button', 'Next Test'))
    d.wait_for(lambda: d.find_now(editor, 'label', 'Essay') is not None, 'the essay to show')
    d.click(d.find(editor, 'push button', 'Next Test'))
    d.wait_for(lambda: d.find_now(editor, 'label', 'Multiple Choice') is not None, 'the multiple choice test to show')
    expect_marks(d, editor, [True, False, True], 'the multiple choice test after the essay')
    d.screenshot('browse-after-essay')

    # Editing the first test, the editor minimised and restored; a "No" on leaving the
    # introduction goes back to the stored text.
    d.click(d.find(editor, 'table cell', 'Which moon is largest?'))
    expect_marks(d, editor, [False, True], 'the first test shown again')
    d.key('ctrl+e')
    d.find(editor, 'label', 'Edit')
    window = x_window(d, title)
    d._run(['xdotool', 'windowminimize', '--sync', window])
    d.wait_for(lambda: 'Iconic' in wm_state(d, window), 'the editor to be minimised')
    d.pause(0.5)
    d._run(['xdotool', 'windowactivate', '--sync', window])
    d.wait_for(lambda: 'Normal' in wm_state(d, window), 'the editor to be restored')
    d.wait_for(lambda: d.showing(editor), 'the editor to show again')
    d.pause(0.5)
    expect(d.find_now(editor, 'label', 'Edit') is not None, 'the editor left Edit when it was restored')
    menu_item(d, editor, 'Tests', 'Question Introduction...')
    intro = d.window('Question Introduction')
    text = d.find(intro, 'text', 'Question Introduction')
    shown = d.text(text).strip()
    expect(shown == SHELF_INTRODUCTION, f'the introduction window shows {shown!r}')
    d.key('ctrl+End')
    d.type_text(' Dropped.')
    menu_item(d, intro, 'File', 'Close')
    box, question = message_box(d)
    expect(question == 'Apply changes?', f'leaving the introduction asks {question!r}')
    d.click(d.find(box, 'push button', 'No'))
    d.wait_for(lambda: not window_showing(d, 'Question Introduction'), 'the introduction window to close')
    # The editor takes the keyboard back once the introduction window is gone.
    active = lambda: d._run(['xdotool', 'getactivewindow'], check=False).stdout.strip()
    d.wait_for(lambda: active() == window, 'the editor to be the active window again')
    d.key('ctrl+s')
    d.wait_for(lambda: d.find_now(editor, 'label', 'Browse') is not None, 'the editor to be browsing again')
    stored = StoredRows(db, ctl).plain_text('tests', 'test_introduction', first)
    expect(stored == SHELF_INTRODUCTION, f'the introduction is stored as {stored!r} after the restore')
    expect_marks(d, editor, [False, True], 'the saved test')


def run(args):
    def drive(d, _home, _logs):
        db_folder = os.path.join(args.work, 'db')
        db = os.path.join(db_folder, 'Quorinth.mdb')
        ctl = os.path.join(args.bin, 'quorinthctl')
        for command in ('demo', 'admin-db', 'station-db'):
            quorinthctl(d, ctl, command, db_folder)
        d.start()
        admin = log_in_as_admin(d, args.bin)
        menu_item(d, admin, 'Application Mode', 'Test Editor')
        editor = d.window('Test Editor')

        print('-- a new test bank', flush=True)
        create_bank(d, editor, db)
        print('-- a Single Choice test with a bold word', flush=True)
        write_test(d, editor, db, ctl)
        print('-- refusals with the keyboard', flush=True)
        keyboard_refusals(d, editor, db)
        print('-- browsing marks; minimised and restored while editing', flush=True)
        browse_marks_and_restore(d, editor, db, ctl)

        print('-- a test group of the bank, taken at the station', flush=True)
        menu_item(d, editor, 'Application Mode', 'Test Admin')
        admin = d.window('Test Admin')
        compose_exam(d, admin, db, exam=EXAM, bank=BANK, group=CLASS, more_options=['Show question introduction', 'Show question explanation'])
        d.launch([os.path.join(args.bin, 'tester')], 'tester')
        d.application('tester')
        attempts = sqlite(db, 'SELECT coalesce(max(ID), 0) FROM results_students')
        student = Student(d, 'keyboard', wrong={}, essay_words={}, first_name='Anna', group=EXAM, tests=1,
                          content={QUESTION: Demo('single', 1, {RIGHT}, True)})
        student.start_attempt()
        student.take_attempt()
        student.check_result_window()
        d.screenshot('result')
        attempt = StoredRows(db, ctl).check(student, int(attempts[0][0]))
        print(f'{TITLE}: {BANK!r} created, {QUESTION!r} written and saved, answered at the station '
              f'(attempt {attempt})', flush=True)

    return run_drive(TITLE, args.work, drive)


def main():
    def arguments(parser):
        parser.add_argument('--bin', required=True, help='folder with quorinth, tester and quorinthctl')
    return driver_main(__doc__, TITLE, arguments, run)


if __name__ == '__main__':
    sys.exit(main())
