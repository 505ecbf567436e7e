#!/usr/bin/python3
"""A station dies in the middle of an attempt and the student continues it at a new one.

On the demonstration database (which has the additions),
a listed student starts the demonstration quiz and answers three tests with the mouse. The
station is then killed with SIGKILL, as a power cut would end it, and the rows it left are
checked with sqlite3. A new station process is started; while the attempt's heartbeat is fresh
it says the attempt is in progress there; once it is stale, choosing the same test group and
student offers "Continue the unfinished attempt started at HH:MM?", and Yes (with the mouse)
continues it: the remaining tests, never one answered before, then the result window. The
stored attempt is then checked as one attempt with one answer row per drawn test.

Usage: station_resume.py --bin BUILD/bin --work FOLDER
Exit code 0 when everything was as expected; otherwise 1 with the reason, the screenshot taken
at the failure and the folder with the programs' output.
"""
import datetime
import os
import signal
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import driver_main, expect, quorinthctl, run_drive, sqlite  # noqa: E402
from station_student import TESTS_IN_GROUP, StoredRows, Student, seconds_of  # noqa: E402

TITLE = 'station resume desktop'
FIRST_NAME = 'Ben'  # listed in the group the wizard shows first
ANSWERED_BEFORE_FAILURE = 3
STALE_AFTER = 30          # seconds without a heartbeat after which the station counts as lost
GROUP_LIMIT = 20 * 60     # the demonstration quiz's whole-attempt limit


def expect_additions(db):
    """Resuming needs the additions, which quorinthctl demo makes with the file."""
    rows = sqlite(db, 'SELECT additions_version FROM schema_additions')
    expect(len(rows) == 1 and int(rows[0][0]) >= 1, f'schema_additions holds {rows!r} in the demonstration file')


def start_station(d, bin_dir, log_name):
    """A station process; its output goes to LOG_NAME.log, so the killed one's log stays."""
    proc = d.launch([os.path.join(bin_dir, 'tester')], log_name)
    d.application('tester', pid=proc.pid)
    return proc


def choose(d, student):
    """The test group and the student, chosen with the mouse; returns the wizard, whose Start
    Testing (its Finish) the caller presses."""
    wizard = d.wait_for(student.wizard, 'the wizard')
    d.click(d.find(wizard, 'table cell', student.group))
    d.click(d.find(wizard, 'push button', 'Next >'))
    d.click(d.find(wizard, 'table cell', student.first_name))
    return wizard


def station_message(d, student, what):
    box = d.wait_for(lambda: student.dialog('Tester'), what)
    return box, student.message(box)


def status_pane(window, prefix):
    bar = next(c for c in window if c is not None and c.getRoleName() == 'status bar')
    return next((c.name for c in bar if c is not None and (c.name or '').startswith(prefix)), '')


class Attempt:
    """The attempt's rows as the stations left them."""

    def __init__(self, db):
        self.db = db
        rows = sqlite(db, f"SELECT ID FROM results_students WHERE result_first_name = '{FIRST_NAME}'")
        expect(len(rows) == 1, f'{len(rows)} results_students rows for {FIRST_NAME}, expected 1')
        self.id = int(rows[0][0])

    def value(self, query):
        rows = sqlite(self.db, query.format(id=self.id))
        expect(len(rows) == 1, f'{query!r} gave {rows!r}')
        return rows[0]

    def answer_rows(self):
        return int(self.value('SELECT (SELECT count(*) FROM results_tests WHERE No_ID = {id}) + '
                              '(SELECT count(*) FROM results_essay WHERE No_ID = {id})')[0])

    def run(self):
        """station, started at, last heartbeat (both seconds since the epoch), resumes, closed."""
        station, started, beat, resumes, closed = self.value(
            'SELECT run_station, run_started_at, run_beat_at, run_resumes, run_closed FROM attempt_runs '
            'WHERE run_result_id = {id}')
        return station, int(started), int(beat), int(resumes), int(closed)

    def heartbeat_age(self):
        return time.time() - self.run()[2]


def check_left_by_killed_station(attempt):
    finish, finished = attempt.value('SELECT result_finish_time, result_test_finished FROM results_students '
                                     'WHERE ID = {id}')
    expect(finish == '', f'the attempt of the killed station has the finish time {finish!r}')
    expect(finished != '1', 'the attempt of the killed station is marked finished')
    answers = attempt.answer_rows()
    expect(answers == ANSWERED_BEFORE_FAILURE, f'{answers} answer rows after the station died, expected '
                                               f'{ANSWERED_BEFORE_FAILURE}')
    drawn, marked = (int(v) for v in attempt.value('SELECT count(*), coalesce(sum(draw_answered), 0) '
                                                   'FROM attempt_draws WHERE draw_result_id = {id}'))
    expect((drawn, marked) == (TESTS_IN_GROUP, ANSWERED_BEFORE_FAILURE),
           f'attempt_draws holds {drawn} tests, {marked} answered; expected {TESTS_IN_GROUP} and '
           f'{ANSWERED_BEFORE_FAILURE}')
    station, _, _, resumes, closed = attempt.run()
    expect((resumes, closed) == (0, 0), f'the run of the killed station shows {resumes} resumes, closed {closed}')
    return station


def offer_to_continue(d, student, attempt, station):
    """Start Testing at the new station until the heartbeat is stale; returns the question."""
    wizard = choose(d, student)
    start = d.find(wizard, 'push button', 'Start Testing')
    age = attempt.heartbeat_age()
    if age < STALE_AFTER - 5:
        # The killed station beat moments ago: for all the new one knows, it is still testing.
        d.click(start)
        box, text = station_message(d, student, '"This attempt is in progress on ..."')
        expected = f'This attempt is in progress on {station}.'
        expect(text == expected, f'with a heartbeat {age:.0f} s old the station says {text!r}, expected {expected!r}')
        print(f'   heartbeat {age:.0f} s old: {text!r}', flush=True)
        d.click(d.find(box, 'push button', 'OK'))
        d.wait_for(lambda: not d.showing(box), 'the message to close')
    else:
        print(f'   heartbeat already {age:.0f} s old when the wizard was ready', flush=True)
    d.wait_for(lambda: attempt.heartbeat_age() >= STALE_AFTER + 2, 'the heartbeat to go stale',
               timeout=STALE_AFTER + 10)
    d.click(start)
    return station_message(d, student, '"Continue the unfinished attempt started at HH:MM?"')


def check_resumed_window(d, student, attempt):
    window = d.wait_for(student.testing_window, 'the testing window of the resumed attempt')
    d.screenshot('resumed-testing-window')
    counter = student.counter(window)
    expected = f'Test: {ANSWERED_BEFORE_FAILURE + 1} from {TESTS_IN_GROUP}'
    expect(counter == expected, f'the resumed attempt shows {counter!r}, expected {expected!r}')
    # The whole-attempt limit counts from the start, the time the station was dead included
    # (the demonstration quiz does not give it back).
    clock = d.wait_for(lambda: status_pane(window, 'Time remains: '), 'the attempt clock')
    left = seconds_of(clock)
    expected_left = GROUP_LIMIT - (time.time() - attempt.run()[1])
    expect(abs(left - expected_left) <= 5, f'the resumed attempt clock shows {clock!r}, expected about '
                                           f'{expected_left:.0f} s left')
    print(f'   resumed at {counter!r}, {clock!r}', flush=True)


def check_result_counts(d, student):
    """Correct answers and points over the whole attempt, both stations' answers together."""
    result = student.check_result_window()
    earned = sum(student.content[key].points for key, ok in student.judged if ok)
    maximum = sum(test.points for test in student.content.values())  # the quiz draws every test
    shown = [label.name for label in d.find_all(result, 'label')]
    line = f'Points earned: {earned} from {maximum}'
    expect(line in shown, f'the result window does not show {line!r}: {shown}')


def check_stored(attempt, student, ctl):
    StoredRows(attempt.db, ctl).check(student, 0)
    drawn = int(attempt.value('SELECT count(*) FROM attempt_draws WHERE draw_result_id = {id}')[0])
    answers = attempt.answer_rows()
    expect(drawn == TESTS_IN_GROUP and answers == drawn, f'{answers} answer rows for {drawn} drawn tests')
    names = int(attempt.value('SELECT count(DISTINCT result_test_name) FROM results_tests WHERE No_ID = {id}')[0]) + \
        int(attempt.value('SELECT count(DISTINCT result_essay_question) FROM results_essay WHERE No_ID = {id}')[0])
    expect(names == answers, f'{answers - names} tests answered twice')
    count, correct, earned, maximum = attempt.value(
        'SELECT result_tests_count, result_correct_tests, result_earned_points, result_max_points '
        'FROM results_students WHERE ID = {id}')
    rows = attempt.value(
        'SELECT (SELECT count(*) FROM results_tests WHERE No_ID = {id}) + '
        '(SELECT count(*) FROM results_essay WHERE No_ID = {id}), '
        '(SELECT count(*) FROM results_tests WHERE No_ID = {id} AND result_correct = 1), '
        '(SELECT coalesce(sum(result_point), 0) FROM results_tests WHERE No_ID = {id} AND result_correct = 1), '
        '(SELECT coalesce(sum(result_point), 0) FROM results_tests WHERE No_ID = {id}) + '
        '(SELECT coalesce(sum(result_essay_points), 0) FROM results_essay WHERE No_ID = {id})')
    expect([count, correct, earned, maximum] == rows,
           f'the attempt totals (tests, correct, earned, maximum) {[count, correct, earned, maximum]} differ from its '
           f'answer rows {rows}')
    _, _, _, resumes, closed = attempt.run()
    expect((resumes, closed) == (1, 1), f'attempt_runs shows {resumes} resumes and closed {closed}, expected 1 and 1')


def run(args):
    def drive(d, _home, _logs):
        started = time.monotonic()
        db_folder = os.path.join(args.work, 'db')
        db = os.path.join(db_folder, 'Quorinth.mdb')
        ctl = os.path.join(args.bin, 'quorinthctl')
        for command in ('demo', 'admin-db', 'station-db'):
            quorinthctl(d, ctl, command, db_folder)
        d.start()
        expect_additions(db)
        student = Student(d, 'mouse', first_name=FIRST_NAME,
                          wrong={'How many degrees': {'90'}, 'Which words are verbs': {'run'}},
                          essay_words={'Explain in a few sentences': 'Add both parallel sides and halve them',
                                       'Write a short paragraph': 'We walked along the river every morning'})

        print(f'-- {FIRST_NAME} answers {ANSWERED_BEFORE_FAILURE} tests, then the station is killed', flush=True)
        station = start_station(d, args.bin, 'tester-killed')
        student.start_attempt()
        student.take_attempt(answer=ANSWERED_BEFORE_FAILURE)
        os.kill(station.pid, signal.SIGKILL)
        station.wait(10)
        attempt = Attempt(db)
        station_name = check_left_by_killed_station(attempt)
        print(f'   attempt {attempt.id} left open by station {station_name!r} with {ANSWERED_BEFORE_FAILURE} answers',
              flush=True)

        print('-- a new station continues it', flush=True)
        start_station(d, args.bin, 'tester')
        box, question = offer_to_continue(d, student, attempt, station_name)
        start_time = attempt.value('SELECT result_start_time FROM results_students WHERE ID = {id}')[0]
        at = datetime.datetime.fromtimestamp(attempt.run()[1]).strftime('%H:%M')
        d.screenshot('continue-question')
        expected = f'Continue the unfinished attempt started at {at}?'
        expect(question == expected, f'the station asks {question!r}, expected {expected!r} '
                                     f'(result_start_time {start_time})')
        d.click(d.find(box, 'push button', 'Yes'))
        check_resumed_window(d, student, attempt)
        student.take_attempt()
        check_result_counts(d, student)
        d.screenshot('result')
        check_stored(attempt, student, ctl)
        print(f'{TITLE}: attempt {attempt.id} continued after the station was killed and stored once, '
              f'{len(student.answered())} tests answered ({time.monotonic() - started:.0f} s)', flush=True)

    return run_drive(TITLE, args.work, drive)


def main():
    def arguments(parser):
        parser.add_argument('--bin', required=True, help='folder with tester and quorinthctl')
    return driver_main(__doc__, TITLE, arguments, run)


if __name__ == '__main__':
    sys.exit(main())
