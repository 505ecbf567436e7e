#!/usr/bin/python3
"""After an exam, at a real desktop: a student's attempt with essays is found on Quorinth's results
page, an essay is scored and the results are exported to a spreadsheet.

A student of the demonstration content takes "Geometry and grammar quiz" (two essays) in `tester`
with the mouse. In `quorinth` (logged in as "admin"): the "Test Results" page, "Apply" with both
dates empty lists the attempt; its answered tests show on the "Tests" tab and its essays on the
"Essay" tab; "Score Essay" opens the first essay, where the administrator types a remark into the
student's answer (stored bold and red), a score and a comment, saves with Ctrl+S and closes; then
"Export..." writes an XLSX file through the file dialog. The rows and the workbook are read back.

Usage: results_day.py --bin BUILD/bin --work FOLDER
Exit code 0 when everything was as expected.
"""
import os
import re
import sys
import zipfile

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import (driver_main, expect, log_in_as_admin, message_box, quorinthctl, run_drive, sqlite,  # noqa: E402
                     window_showing)  # noqa: E402
from station_student import StoredRows, Student  # noqa: E402

FIRST = 'Anna'
ESSAYS = {'Explain in a few sentences': 'Add the parallel sides, halve, times height',
          'Write a short paragraph': 'We visited the lakes and swam daily'}
REMARK = 'Good start'
COMMENT = 'Show the formula'
SCORE = '4'
TITLE = 'results desktop'


def take_attempt(d, args, db, ctl):
    d.launch([os.path.join(args.bin, 'tester')], 'tester')
    d.application('tester')
    student = Student(d, 'mouse', wrong={}, first_name=FIRST, essay_words=ESSAYS)
    student.start_attempt()
    student.take_attempt()
    result = student.check_result_window()
    attempt = StoredRows(db, ctl).check(student, 0)
    d.click(d.find(result, 'push button', 'Close'), settle=False)  # ends the station
    code = d.wait_for_exit(15)
    expect(code == 0, f'the station ended with exit code {code}')
    return attempt


def find_with_apply(d, admin, attempt):
    d.click(d.find(admin, 'list item', 'Test Results'))
    d.click(d.find(admin, 'push button', 'Apply'))
    d.find(admin, 'label', 'Record 1 from 1')
    d.find(admin, 'table cell', FIRST)
    tests = sqlite(attempt.db, f'SELECT count(*) FROM results_tests WHERE No_ID = {attempt.id}')[0][0]
    expect(int(tests) == 6, f'the attempt has {tests} answered tests stored')
    d.find(admin, 'table cell', 'Which words are verbs?')  # an answered test on the Tests tab
    d.click(d.find(admin, 'page tab', 'Essay'))
    d.find(admin, 'table cell', 'Explain in a few sentences how to find the area of a trapezoid.')
    d.screenshot('results-page')


def score_essay(d, admin, db, attempt_id):
    d.click(d.find(admin, 'push button', 'Score Essay'))
    window = d.window('Score Essay')
    answer = d.find(window, None, 'Answer')
    d.click(answer)
    d.key('ctrl+End')
    d.type_text(' ' + REMARK)
    score = d.find(window, 'text', 'Score:')
    d.click(score)
    d.key('ctrl+a')
    d.type_text(SCORE)
    d.click(d.find(window, None, 'Comments'))
    d.type_text(COMMENT)
    d.screenshot('score-essay')
    d.click(d.find(window, 'push button', 'Count Words'))
    count = d.window('Count Words')
    d.find(count, 'label', 'There are 9 words.')  # the student's seven and the remark's two
    d.key('Return')
    d.wait_for(lambda: not window_showing(d, 'Count Words'), 'the word count to close')
    d.key('ctrl+s')
    box, text = message_box(d)
    expect(text == 'Save changes?', f'unexpected question: {text!r}')
    d.click(d.find(box, 'push button', 'OK'))
    d.wait_for(lambda: not window_showing(d, 'Quorinth'), 'the question to close')
    essay = sqlite(db, "SELECT result_essay_score, result_essay_checkedup, "
                       f"instr(result_essay_answer, '{REMARK}') > 0, "
                       "instr(result_essay_answer, '\\red255\\green0\\blue0') > 0, "
                       f"instr(result_essay_comments, '{COMMENT}') > 0 "
                       f"FROM results_essay WHERE No_ID = {attempt_id} ORDER BY ID LIMIT 1")[0]
    expect(essay[:2] == [SCORE, '1'], f'the essay is stored with score {essay[0]!r}, checked up {essay[1]!r}')
    expect(essay[2:] == ['1', '1', '1'], f'remark in the answer, red in its colours, comment stored: {essay[2:]!r}')
    totals = sqlite(db, f'SELECT result_earned_points FROM results_students WHERE ID = {attempt_id}')
    d.click(d.find(window, 'push button', 'Close'))
    d.wait_for(lambda: not window_showing(d, 'Score Essay'), 'the Score Essay window to close')
    return totals


def export(d, admin, work):
    target = os.path.join(work, 'results.xlsx')
    d.click(d.find(admin, 'push button', 'Export...'))
    d.window('Export Results')
    d.pause(0.5)
    d.key('ctrl+a')
    d.type_text(target)
    d.key('Return')
    box, text = message_box(d)
    expect(text.startswith('Attempts exported: 1') and 'results.xlsx' in text, f'unexpected message: {text!r}')
    d.screenshot('exported')
    d.key('Return')
    d.wait_for(lambda: not window_showing(d, 'Quorinth'), 'the message to close')
    expect(os.path.exists(target), f'{target} was not written')
    with zipfile.ZipFile(target) as book:
        names = book.namelist()
        workbook = book.read('xl/workbook.xml').decode('utf-8')
        sheets = re.findall(r'<sheet name="([^"]+)"', workbook)
        expect(sheets == ['Attempts', 'Answers'], f'the workbook has the sheets {sheets!r}')
        text = ' '.join(book.read(n).decode('utf-8', 'replace') for n in names if n.endswith('.xml'))
    for expected in (FIRST, 'Write a short paragraph', 'Geometry and grammar quiz'):
        expect(expected in text, f'{expected!r} is not in the workbook')
    return target


class Attempt:
    def __init__(self, db, attempt_id):
        self.db, self.id = db, attempt_id


def run(args):
    def drive(d, _home, _logs):
        db_folder = os.path.join(args.work, 'db')
        db = os.path.join(db_folder, 'Quorinth.mdb')
        ctl = os.path.join(args.bin, 'quorinthctl')
        for command in ('demo', 'admin-db', 'station-db'):
            quorinthctl(d, ctl, command, db_folder)
        d.start()
        print('-- an attempt with two essays at the station', flush=True)
        attempt_id = take_attempt(d, args, db, ctl)
        totals_before = sqlite(db, f'SELECT result_earned_points FROM results_students WHERE ID = {attempt_id}')

        admin = log_in_as_admin(d, args.bin)
        print('-- found with Apply', flush=True)
        find_with_apply(d, admin, Attempt(db, attempt_id))
        print('-- an essay scored', flush=True)
        totals_after = score_essay(d, admin, db, attempt_id)
        expect(totals_after == totals_before, f'the attempt totals changed: {totals_before} -> {totals_after}')
        print('-- exported to XLSX', flush=True)
        target = export(d, admin, args.work)
        print(f'{TITLE}: attempt {attempt_id} found, its first essay scored {SCORE}, exported to {target}', flush=True)

    return run_drive(TITLE, args.work, drive)


def main():
    def arguments(parser):
        parser.add_argument('--bin', required=True, help='folder with quorinth, tester and quorinthctl')
    return driver_main(__doc__, TITLE, arguments, run)


if __name__ == '__main__':
    sys.exit(main())
