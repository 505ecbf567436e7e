#!/usr/bin/python3
"""The database goes away in the middle of an attempt and comes back; no answer is lost.

On the demonstration database, a listed student starts the demonstration quiz and answers two
tests with the mouse. The database's folder is then moved away, as a file share drops: the
station cannot write there any more. The student answers three more tests with the mouse; no
error message may show, and the status bar says calmly that the answers are kept on this
computer. The folder comes back; the station sends what it kept on its own and says every
answer is stored. The student finishes the attempt, and the stored attempt is checked: every
test answered once, the totals as judged on screen.

Usage: station_outage.py --bin BUILD/bin --work FOLDER
Exit code 0 when everything was as expected; otherwise 1 with the reason, the screenshot taken
at the failure and the folder with the programs' output.
"""
import os
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import driver_main, expect, quorinthctl, run_drive, sqlite  # noqa: E402
from station_resume import status_pane  # noqa: E402
from station_student import TESTS_IN_GROUP, StoredRows, Student  # noqa: E402

TITLE = 'station outage desktop'
FIRST_NAME = 'Ben'
BEFORE_OUTAGE = 2
DURING_OUTAGE = 3
OFFLINE = 'Answers are kept on this computer and will be sent.'
BACK = 'Every answer is stored in the database.'
SEND_WITHIN = 40  # the station tries again at least every 15 s; the heartbeat and a margin


def answer_rows(db):
    rows = sqlite(db, f"SELECT (SELECT count(*) FROM results_tests t JOIN results_students s ON s.ID = t.No_ID "
                      f"WHERE s.result_first_name = '{FIRST_NAME}') + (SELECT count(*) FROM results_essay e "
                      f"JOIN results_students s ON s.ID = e.No_ID WHERE s.result_first_name = '{FIRST_NAME}')")
    return int(rows[0][0])


def run(args):
    def drive(d, _home, _logs):
        started = time.monotonic()
        db_folder = os.path.join(args.work, 'db')
        away = db_folder + '-away'
        db = os.path.join(db_folder, 'Quorinth.mdb')
        ctl = os.path.join(args.bin, 'quorinthctl')
        for command in ('demo', 'station-db'):
            quorinthctl(d, ctl, command, db_folder)
        d.start()
        student = Student(d, 'mouse', first_name=FIRST_NAME,
                          wrong={'How many degrees': {'90'}},
                          essay_words={'Explain in a few sentences': 'Add both parallel sides and halve them',
                                       'Write a short paragraph': 'We walked along the river every morning'})
        proc = d.launch([os.path.join(args.bin, 'tester')], 'tester')
        d.application('tester', pid=proc.pid)

        print(f'-- {FIRST_NAME} answers {BEFORE_OUTAGE} tests with the database there', flush=True)
        student.start_attempt()
        student.take_attempt(answer=BEFORE_OUTAGE)
        expect(answer_rows(db) == BEFORE_OUTAGE, f'{answer_rows(db)} answer rows before the outage')

        print(f'-- the folder goes away; {DURING_OUTAGE} more answers, no message', flush=True)
        os.rename(db_folder, away)
        # take_attempt fails on any message other than the answer's feedback.
        student.take_attempt(answer=DURING_OUTAGE)
        window = d.wait_for(student.testing_window, 'the testing window')
        shown = d.wait_for(lambda: status_pane(window, 'Answers are kept'), 'the offline notice in the status bar')
        expect(shown == OFFLINE, f'the status bar says {shown!r}, expected {OFFLINE!r}')
        d.screenshot('offline')
        kept = answer_rows(os.path.join(away, 'Quorinth.mdb'))
        expect(kept == BEFORE_OUTAGE, f'{kept} answer rows reached the moved file during the outage')
        print(f'   status bar: {shown!r}', flush=True)

        print('-- the folder comes back; the station sends what it kept', flush=True)
        os.rename(away, db_folder)
        back = time.monotonic()
        d.wait_for(lambda: status_pane(window, BACK), 'the station to say every answer is stored',
                   timeout=SEND_WITHIN)
        rows = answer_rows(db)
        expect(rows == BEFORE_OUTAGE + DURING_OUTAGE, f'{rows} answer rows after the return, expected '
                                                      f'{BEFORE_OUTAGE + DURING_OUTAGE}')
        print(f'   every kept answer stored {time.monotonic() - back:.0f} s after the return', flush=True)
        d.screenshot('back')

        student.take_attempt()
        student.check_result_window()
        attempt = StoredRows(db, ctl).check(student, 0)
        names = sqlite(db, f'SELECT (SELECT count(DISTINCT result_test_name) FROM results_tests WHERE No_ID = {attempt})'
                           f' + (SELECT count(DISTINCT result_essay_question) FROM results_essay WHERE No_ID = {attempt})')
        expect(int(names[0][0]) == TESTS_IN_GROUP, f'{names[0][0]} distinct tests answered, expected {TESTS_IN_GROUP}')
        print(f'{TITLE}: {DURING_OUTAGE} answers given while the database was away, all {TESTS_IN_GROUP} stored once '
              f'({time.monotonic() - started:.0f} s)', flush=True)

    return run_drive(TITLE, args.work, drive)


def main():
    def arguments(parser):
        parser.add_argument('--bin', required=True, help='folder with tester and quorinthctl')
    return driver_main(__doc__, TITLE, arguments, run)


if __name__ == '__main__':
    sys.exit(main())
