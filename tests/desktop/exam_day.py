#!/usr/bin/python3
"""Exam day at a real desktop: an administrator prepares an exam in Quorinth and a student takes it
at the testing station.

In `quorinth` (logged in as "admin"): a new student group and a student in it on the students
page; a test group composed from the demonstration bank "English grammar" for that group, with
feedback after each answer; the test group enabled. Then the student takes it in `tester`, and
the rows of both programs are read back with sqlite3.

Usage: exam_day.py --bin BUILD/bin --work FOLDER
Exit code 0 when everything was as expected.
"""
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import (driver_main, expect, find_in_any_window, log_in_as_admin, quorinthctl, run_drive,  # noqa: E402
                     sqlite, window_showing)  # noqa: E402
from station_student import StoredRows, Student  # noqa: E402

CLASS = 'Class 8C'
FIRST, LAST = 'Greta', 'Hansen'
EXAM = 'Grammar check'
BANK = 'English grammar'
BANK_TESTS = 4
TITLE = 'exam day desktop'


def check_item(d, window, name):
    """Checks an entry of a check list with the keyboard, as the list's own check box."""
    item = d.find(window, 'list item', name)
    d.click(item)
    if not item.getState().contains(d.pyatspi.STATE_CHECKED):
        d.key('space')
    d.wait_for(lambda: item.getState().contains(d.pyatspi.STATE_CHECKED), f'{name!r} to be checked', timeout=3)


def add_group_and_student(d, admin, db):
    d.click(d.find(admin, 'list item', 'Students'))
    d.click(d.find(admin, 'push button', 'Groups'))
    groups = d.window('Groups')
    d.click(d.find(groups, 'push button', 'Add Group'))
    editor = d.window('Add Group')
    expect(d.focused(d.find(editor, 'text', 'Group:')), 'the group name field does not have the focus')
    d.type_text(CLASS)
    d.key('Return')  # OK is the default button
    d.wait_for(lambda: not window_showing(d, 'Add Group'), 'the group editor to close')
    d.find(groups, 'table cell', CLASS)
    d.key('Escape')  # closes the Groups window
    d.wait_for(lambda: not window_showing(d, 'Groups'), 'the Groups window to close')

    # The filter on the new group: the student editor preselects it.
    combo = d.find(admin, 'combo box', '- All Groups -')  # a drop-down list is named by what it shows
    d.click(combo)
    d.pause(0.5)
    d.click(find_in_any_window(d, 'list item', CLASS))
    d.click(d.find(admin, 'push button', 'Add Student'))
    editor = d.window('Add Student')
    expect(d.focused(d.find(editor, 'text', 'First Name:')), 'the first name field does not have the focus')
    d.type_text(FIRST)
    d.click(d.find(editor, 'text', 'Last Name:'))
    d.type_text(LAST)
    d.find(editor, 'combo box', CLASS)  # preselected
    d.screenshot('add-student')
    d.click(d.find(editor, 'push button', 'OK'))
    d.wait_for(lambda: not window_showing(d, 'Add Student'), 'the student editor to close')
    d.find(admin, 'table cell', FIRST)
    rows = sqlite(db, f"SELECT g.group_name FROM students s JOIN student_groups g ON g.ID = s.No_ID "
                      f"WHERE s.student_first_name = '{FIRST}' AND s.student_last_name = '{LAST}'")
    expect(rows == [[CLASS]], f'the student is stored in {rows!r}, not in {CLASS!r}')

    # Extra time for the selected student, by keyboard: the kind first, then the number, Enter.
    d.click(d.find(admin, 'table cell', FIRST))
    d.click(d.find(admin, 'push button', 'Extra Time...'))
    dialog = d.window('Extra Time')
    kind = d.find(dialog, 'combo box', 'None')  # a drop-down list is named by what it shows
    expect(d.focused(kind), 'the kind of extra time does not have the focus')
    d.key('Down')  # "Percentage"
    d.key('Tab')
    d.type_text('50')
    d.key('Return')  # OK is the default button
    d.wait_for(lambda: not window_showing(d, 'Extra Time'), 'the extra time window to close')
    # The list shows it (in its last column, scrolled out of sight here).
    d.wait_for(lambda: d.find_now(admin, 'table cell', '50 %', showing=False), 'the extra time in the student list')
    rows = sqlite(db, f"SELECT e.extra_kind, e.extra_value FROM student_extra_time e JOIN students s "
                      f"ON s.ID = e.extra_student_id WHERE s.student_first_name = '{FIRST}'")
    expect(rows == [['1', '50']], f'the extra time is stored as {rows!r}, not as 50 %')


def compose_exam(d, admin, db, exam=EXAM, bank=BANK, group=CLASS, more_options=()):
    """A test group of one bank for one student group, with feedback after each answer (and the
    check boxes `more_options` of its Options page), enabled."""
    d.click(d.find(admin, 'list item', 'Test Groups'))
    d.click(d.find(admin, 'push button', 'Add Test Group'))
    editor = d.window('Add Test Group')
    expect(d.focused(d.find(editor, 'text', 'Test Group:')), 'the test group name does not have the focus')
    d.type_text(exam)

    d.click(d.find(editor, 'page tab', 'Test Banks'))
    d.click(d.find(editor, 'push button', 'Change'))
    chooser = d.window('Test Banks')
    check_item(d, chooser, bank)
    d.click(d.find(chooser, 'push button', 'Apply'))
    d.wait_for(lambda: not window_showing(d, 'Test Banks'), 'the bank chooser to close')
    d.find(editor, 'list item', bank)

    d.click(d.find(editor, 'page tab', 'Student Groups'))
    d.click(d.find(editor, 'push button', 'Change'))
    chooser = d.window('Student Groups')
    check_item(d, chooser, group)
    d.key('Return')  # Apply is the default button
    d.wait_for(lambda: not window_showing(d, 'Student Groups'), 'the group chooser to close')
    d.find(editor, 'list item', group)

    d.click(d.find(editor, 'page tab', 'Options'))
    d.click(d.find(editor, 'check box', 'Notify whether answer is correct/incorrect'))
    d.click(d.find(editor, 'check box', 'Show mistakes'))
    for option in more_options:
        d.click(d.find(editor, 'check box', option))
    d.screenshot('test-group-options')
    d.click(d.find(editor, 'push button', 'Ok'))
    d.wait_for(lambda: not window_showing(d, 'Add Test Group'), 'the test group editor to close')

    # New test groups start disabled; Enable on its row, confirmed.
    d.click(d.find(admin, 'table cell', exam))
    d.click(d.find(admin, 'push button', 'Enable Test Group'))
    confirm = d.wait_for(lambda: next((w for role, name, w in d.windows() if role == 'dialog' and name == 'Quorinth'),
                                      None), '"Enable this Test Group?"')
    d.click(d.find(confirm, 'push button', 'OK'))
    d.find(admin, 'push button', 'Disable Test Group')
    d.screenshot('test-groups')
    rows = sqlite(db, f"SELECT t.test_group_active, t.fill_students, t.notify_correct_answer, t.show_mistakes, "
                      f"(SELECT group_concat(test_group_test) FROM test_group_tests WHERE No_ID = t.ID), "
                      f"(SELECT group_concat(test_group_student_group) FROM test_group_students WHERE No_ID = t.ID) "
                      f"FROM test_groups t WHERE t.test_group_name = '{exam}'")
    expect(rows == [['1', '1', '1', '1', bank, group]], f'test_groups holds {rows!r} for {exam!r}')


def run(args):
    def drive(d, _home, _logs):
        db_folder = os.path.join(args.work, 'db')
        db = os.path.join(db_folder, 'Quorinth.mdb')
        ctl = os.path.join(args.bin, 'quorinthctl')
        for command in ('demo', 'admin-db', 'station-db'):
            quorinthctl(d, ctl, command, db_folder)
        d.start()
        admin = log_in_as_admin(d, args.bin)

        print('-- a student group and a student', flush=True)
        add_group_and_student(d, admin, db)
        print('-- a test group from the demonstration bank, enabled', flush=True)
        compose_exam(d, admin, db)

        print('-- the student takes it at the station', flush=True)
        d.launch([os.path.join(args.bin, 'tester')], 'tester')
        d.application('tester')
        attempts = sqlite(db, 'SELECT coalesce(max(ID), 0) FROM results_students')
        student = Student(d, 'mouse', wrong={'Which words are verbs': {'run'}}, first_name=FIRST,
                          essay_words={'Write a short paragraph': 'We sailed to the island on Sunday'},
                          group=EXAM, tests=BANK_TESTS)
        student.start_attempt()
        student.take_attempt()
        student.check_result_window()
        d.screenshot('result')
        attempt = StoredRows(db, ctl).check(student, int(attempts[0][0]))
        rows = sqlite(db, f'SELECT result_group, result_test_group_name FROM results_students WHERE ID = {attempt}')
        expect(rows == [[CLASS, EXAM]], f'the attempt is stored as {rows!r}')
        print(f'{TITLE}: {CLASS} and {FIRST} {LAST} added, {EXAM!r} composed and enabled, '
              f'taken at the station (attempt {attempt})', flush=True)

    return run_drive(TITLE, args.work, drive)


def main():
    def arguments(parser):
        parser.add_argument('--bin', required=True, help='folder with quorinth, tester and quorinthctl')
    return driver_main(__doc__, TITLE, arguments, run)


if __name__ == '__main__':
    sys.exit(main())
