#!/usr/bin/python3
"""A student at a real desktop takes two attempts at the testing station.

The first attempt is answered with the mouse (order boxes through their drop-down lists), the
second with the keyboard alone (Tab, arrows, Space, Enter, and typing for the essays). After each
attempt the stored rows are read back with the sqlite3 tool. The fixture is the demonstration
database that `quorinthctl demo` creates; the answer key below mirrors its content.

Usage: station_student.py --bin BUILD/bin --work FOLDER
Exit code 0 when everything was as expected; otherwise 1 with the reason, the screenshot taken
at the failure and the folder with the program's output.
"""
import collections
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Failure, database_text, driver_main, expect, quorinthctl, run_drive, sqlite  # noqa: E402

GROUP = 'Geometry and grammar quiz'
TESTS_IN_GROUP = 8
TITLE = 'station desktop'

# The demonstration content (tools/DemoDatabase.cpp) of GROUP, by the start of each question:
# its type, points, answer key (the right answers' texts, or each answer's position), and
# whether it has an introduction (the group shows it when the test comes up).
Demo = collections.namedtuple('Demo', 'kind points key introduction')
DEMO_TESTS = {
    'How many degrees': Demo('single', 2, {'180'}, False),
    'The picture shows a right triangle': Demo('multiple', 3, {'It has one right angle',
                                                               'Its two other angles add up to 90 degrees'}, True),
    'Order the shapes': Demo('ordered', 2, {'Triangle': 1, 'Square': 2, 'Pentagon': 3, 'Hexagon': 4}, False),
    'Explain in a few sentences': Demo('essay', 5, None, False),
    'Choose the past tense': Demo('single', 1, {'went'}, False),
    'Which words are verbs': Demo('multiple', 2, {'run', 'think'}, False),
    'Put the words in order': Demo('ordered', 1, {'Are': 1, 'you': 2, 'ready?': 3}, False),
    'Write a short paragraph': Demo('essay', 4, None, False),
}


class Student:
    """Answers the tests on screen with one kind of input: 'mouse' or 'keyboard'."""

    def __init__(self, d, hand, wrong, essay_words, first_name, group=GROUP, tests=TESTS_IN_GROUP,
                 content=None):
        self.d = d
        self.content = content or DEMO_TESTS  # question start -> Demo, for every test it may show
        self.group = group              # the test group chosen in the wizard
        self.tests = tests              # how many tests it asks
        self.hand = hand
        self.wrong = wrong              # question -> the (wrong) answer this student gives instead
        self.essay_words = essay_words  # question -> text typed into the essay
        self.first_name = first_name
        self.judged = []                # (question, correct) per answered choice or ordered test
        self.essays = []                # (question, typed text)

    # ---- windows --------------------------------------------------------------------

    def testing_window(self):
        return next((w for role, name, w in self.d.windows()
                     if role == 'frame' and name == 'Tester' and self.d.find_now(w, 'tool bar', 'Tests')), None)

    def wizard(self):
        return next((w for role, name, w in self.d.windows()
                     if role == 'frame' and name == 'Tester' and self.d.find_now(w, 'push button', 'Next >', False)),
                    None)

    def dialog(self, name):
        return next((w for role, n, w in self.d.windows() if role == 'dialog' and n == name), None)

    def message(self, dialog):
        return ' '.join(label.name for label in self.d.find_all(dialog, 'label') if label.name)

    # ---- input ------------------------------------------------------------------------

    def tab_to(self, obj, limit=25):
        """Tab (forward) until the control has the keyboard focus."""
        for _ in range(limit):
            if self.d.focused(obj):
                return
            self.d.key('Tab')
        raise Failure(f'Tab never reached {obj.getRoleName()} {obj.name!r}')

    def activate(self, button):
        if self.hand == 'mouse':
            self.d.click(button)
        else:
            self.tab_to(button)
            self.d.key('space')

    def dismiss(self, window, button='OK'):
        """Closes a message or viewer window: its button with the mouse, Enter on the keyboard."""
        title = window.name
        if self.hand == 'mouse':
            self.d.click(self.d.find(window, 'push button', button))
        else:
            self.d.key('Return')
        # The station reuses its viewer: the explanation's window may come back at once as the
        # next test's introduction, under another title.
        self.d.wait_for(lambda: not self.d.showing(window) or window.name != title, f'the window {title!r} to close')

    # ---- the wizard -------------------------------------------------------------------

    def start_attempt(self):
        wizard = self.d.wait_for(self.wizard, 'the wizard')
        if self.hand == 'mouse':
            self.d.click(self.d.find(wizard, 'table cell', self.group))
            self.d.click(self.d.find(wizard, 'push button', 'Next >'))
            self.d.click(self.d.find(wizard, 'table cell', self.first_name))
            self.d.click(self.d.find(wizard, 'push button', 'Start Testing'))
        else:
            self.select_row_by_keyboard(wizard, 'Test Groups', self.group)
            self.d.key('Return')  # Next
            self.select_row_by_keyboard(wizard, 'Students', self.first_name)
            self.d.key('Return')  # Start Testing
        ready = self.d.wait_for(lambda: self.dialog('Tester'), '"Are you ready to begin testing?"')
        expect(self.message(ready) == 'Are you ready to begin testing?', f'unexpected question: {self.message(ready)!r}')
        self.dismiss(ready)

    def select_row_by_keyboard(self, window, table_name, cell_text):
        self.tab_to(self.d.find(window, 'table', table_name))
        cell = self.d.find(window, 'table cell', cell_text)
        self.d.key('Home')
        for _ in range(10):
            if cell.getState().contains(self.d.pyatspi.STATE_SELECTED):
                return
            self.d.key('Down')
        raise Failure(f'the arrow keys never selected {cell_text!r} in {table_name!r}')

    # ---- one attempt ------------------------------------------------------------------

    def take_attempt(self, answer=None):
        """Answers the tests as they come until the result window shows, or only `answer` tests,
        returning with the next one on screen. A test answered before is never asked again."""
        shown = 0
        while True:
            state = self.d.wait_for(self._settled, 'the next test or the result window')
            if state == 'result':
                expect(answer is None or shown == answer, f'the result window came after {shown} tests, '
                                                          f'expected {answer} and then another test')
                return
            if shown == answer:
                return
            shown += 1
            expect(shown <= self.tests, 'more tests shown than the group holds')
            window = state
            question = self.d.text(self.d.find(window, 'label', 'Question')).strip()
            key = next((k for k in self.content if question.startswith(k)), None)
            expect(key is not None, f'a question the content does not hold: {question!r}')
            expect(key not in self.answered(), f'{key!r} is asked again after it was answered')
            kind, _, answer_key, introduction = self.content[key]
            viewer = self.dialog('Question Instruction')
            if introduction:
                viewer = self.d.wait_for(lambda: self.dialog('Question Instruction'), 'the introduction')
                self.d.screenshot('introduction')
            expect(introduction == (viewer is not None), f'the introduction of {key!r} shows: {viewer is not None}')
            if viewer:
                self.dismiss(viewer, 'Close')
            given = self.wrong.get(key, answer_key)
            counter = self.counter(window)
            if kind == 'single' or kind == 'multiple':
                self.choose(window, given)
            elif kind == 'ordered':
                self.order(window, given)
            else:
                self.write_essay(window, self.essay_words[key])
                self.essays.append((key, self.essay_words[key]))
            self.activate(self.d.find(window, 'push button', 'Answer'))
            if kind != 'essay':
                self.judged.append((key, given == answer_key))
            self.after_answer(window, counter, None if kind == 'essay' else given == answer_key)

    def answered(self):
        """The tests this student has answered, by the start of their question."""
        return [key for key, _ in self.judged] + [key for key, _ in self.essays]

    def _settled(self):
        """The result window, or the testing window with no other window over it."""
        for role, name, w in self.d.windows():
            if name == 'Result':
                return 'result'
            if role == 'dialog' and name == 'Tester':
                raise Failure(f'unexpected message: {self.message(w)!r}')
        return self.testing_window()

    def counter(self, window):
        """The status line's "Test: N from M"."""
        bar = next((c for c in window if c is not None and c.getRoleName() == 'status bar'), None)
        expect(bar is not None, 'the testing window has no status line')
        return next((c.name for c in bar if c is not None and c.name.startswith('Test: ')), '')

    def after_answer(self, window, counter, correct):
        """Feedback and explanation windows after Answer, until the next test or the result."""
        feedback_seen = False
        while True:
            def changed():
                for role, name, w in self.d.windows():
                    if role == 'dialog' and name in ('Tester', 'Question Explanation'):
                        return w
                    if name == 'Result':
                        return 'result'
                return 'next' if self.counter(window) != counter else None
            what = self.d.wait_for(changed, 'an answer to be taken')
            if what in ('result', 'next'):
                expect(correct is None or feedback_seen, 'no feedback after the answer')
                return
            text = self.message(what)
            if what.name == 'Tester':
                expect(text != 'Please select the answer.',
                       'the station refused the answer with "Please select the answer.": a choice made on screen '
                       'did not stay')
                expected = 'Your answer is correct.' if correct else 'Your answer is not correct.'
                expect(correct is not None and text.startswith(expected),
                       f'feedback {text!r}, expected it to start with {expected!r}')
                feedback_seen = True
                self.dismiss(what)
            else:
                self.dismiss(what, 'Close')

    # ---- answering ----------------------------------------------------------------------

    def rows(self, window):
        """The answer texts shown, by row number (1-based)."""
        texts = {}
        for label in self.d.find_all(window, 'label'):
            if label.name.startswith('Answer '):
                texts[int(label.name.split()[1])] = self.d.text(label).strip()
        return texts

    def choose(self, window, right):
        rows = self.rows(window)
        expect(set(right) <= set(rows.values()), f'answers {sorted(right)} not among the rows shown: {rows}')
        for number, text in sorted(rows.items()):
            if text in right:
                selector = self.d.find(window, 'check box', f'Answer {number}')
                if self.hand == 'mouse':
                    self.d.click(selector)
                else:
                    self.tab_to(selector)
                    self.d.key('space')
                self.d.wait_for(lambda: selector.getState().contains(self.d.pyatspi.STATE_CHECKED),
                                f'row {number} ({text!r}) to be marked after choosing it', timeout=3)

    def order(self, window, positions):
        rows = self.rows(window)
        expect(set(positions) == set(rows.values()), f'the rows {rows} are not the answers {sorted(positions)}')
        count = len(rows)
        held = {}
        for number, text in sorted(rows.items()):
            box = self.d.find(window, 'combo box', f'Answer {number}')
            target = str(positions[text])
            free = [''] + [str(n) for n in range(1, count + 1) if str(n) not in held.values()]
            if self.hand == 'mouse':
                offered, _ = self.open_list(box, lambda: self.d.click(box))
                expect(offered == free, f'box {number} offers {offered}, expected {free}')
                self.d.screenshot(f'order-box-{number}-open')
                self.click_entry(box, target)
            else:
                self.tab_to(box)
                if number % 2:
                    # Closed box: the arrow keys step through the offer.
                    for _ in range(free.index(target)):
                        self.d.key('Down')
                else:
                    # Space opens the list; arrows and Enter pick.
                    offered, _ = self.open_list(box, lambda: self.d.key('space'))
                    expect(offered == free, f'box {number} offers {offered}, expected {free}')
                    self.d.screenshot(f'order-box-{number}-open')
                    for _ in range(free.index(target)):
                        self.d.key('Down')
                    self.d.key('Return')
            self.d.wait_for(lambda: not self.expanded(box), f'the list of box {number} to close')
            held[number] = target
            self.check_box_shows(box, number, target, free)

    def check_box_shows(self, box, number, target, free):
        """Opens the list again: the pick is the selected entry. Closed with the same pick."""
        if self.hand == 'mouse':
            offered, selected = self.open_list(box, lambda: self.d.click(box))
        else:
            offered, selected = self.open_list(box, lambda: self.d.key('alt+Down'))
        expect(offered == free, f'box {number} offers {offered} after the pick, expected {free}')
        expect(selected == target, f'box {number} shows {selected!r} after {target!r} was picked ({self.hand})')
        if self.hand == 'mouse':
            self.click_entry(box, target)
        else:
            self.d.key('Escape')
        self.d.wait_for(lambda: not self.expanded(box), f'the list of box {number} to close')

    def expanded(self, box):
        return box.getState().contains(self.d.pyatspi.STATE_EXPANDED)

    def open_list(self, box, opener):
        """Opens the box's list; returns the entries offered and the selected one."""
        opener()
        self.d.wait_for(lambda: self.expanded(box), f'the list of {box.name!r} to open')
        items = self.d.wait_for(lambda: [i for i in box[0] if i is not None and self.d.showing(i)],
                                f'the entries of {box.name!r}')
        selected = [i.name for i in items if i.getState().contains(self.d.pyatspi.STATE_SELECTED)]
        return [i.name for i in items], (selected[0] if selected else None)

    def click_entry(self, box, text):
        """Clicks an entry of the open list. An entry's area may reach past the list's narrow
        window, so the click goes where the two overlap, as a person would aim."""
        entry = self.d.wait_for(lambda: next((i for i in box[0] if i is not None and i.name == text
                                              and self.d.showing(i)), None), f'the entry {text!r} of {box.name!r}')
        # A release that comes within a double-click time of the press that opened the list
        # counts as part of that press and is ignored; a person's next click comes later.
        self.d.pause(0.5)
        e, area = self.d.extents(entry), self.d.extents(box[0])
        left, right = max(e.x, area.x), min(e.x + e.width, area.x + area.width)
        expect(left < right, f'the entry {text!r} of {box.name!r} lies outside its list')
        self.d.click_at((left + right) // 2, e.y + e.height // 2)

    def write_essay(self, window, words):
        editor = self.d.find(window, 'text', 'Answer')
        if self.hand == 'mouse':
            self.d.click(editor)
        else:
            self.tab_to(editor)
        expect(self.d.focused(editor), 'the essay editor does not have the focus')
        self.d.type_text(words)
        expect(words in self.d.text(editor), f'the essay editor shows {self.d.text(editor)!r}')

    # ---- the end ----------------------------------------------------------------------

    def check_result_window(self):
        result = next(w for _, name, w in self.d.windows() if name == 'Result')
        right = sum(1 for _, ok in self.judged if ok)
        shown = [label.name for label in self.d.find_all(result, 'label')]
        line = f'Correct answers: {right} from {self.tests}'
        expect(line in shown, f'the result window does not show {line!r}: {shown}')
        return result


CLOCK_GROUP = 'Clock check'


def add_clock_group(db):
    """A typed-mode copy of GROUP with a whole-attempt limit of 30 minutes and Bypass allowed."""
    sqlite(db, f"""
        INSERT INTO test_groups (test_group_active, test_group_name, test_group_act_date_from,
            test_group_act_date_to, time_limit, test_group_time_limit, test_time_limit,
            test_group_time_limit_value, test_time_limit_value, shuffle_questions, shuffle_answers,
            show_all_tests, max_tests, notify_correct_answer, show_correct_answer, bypass_questions,
            show_explanation, show_mistakes, show_points, fill_students, test_group_limit_retakes,
            show_question_introduction, show_question_explanation)
        SELECT 1, '{CLOCK_GROUP}', test_group_act_date_from, test_group_act_date_to, 1, 1, 0, '30', '40',
            0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0 FROM test_groups WHERE test_group_name = '{GROUP}';
        INSERT INTO test_group_tests (No_ID, test_group_test_ID)
        SELECT (SELECT ID FROM test_groups WHERE test_group_name = '{CLOCK_GROUP}'), test_group_test_ID
        FROM test_group_tests WHERE No_ID = (SELECT ID FROM test_groups WHERE test_group_name = '{GROUP}');""")


def seconds_of(pane_text):
    """'Time remains: 00:29:58' -> 1798."""
    expect(pane_text.startswith('Time remains: '), f'the attempt clock shows {pane_text!r}')
    h, m, sec = (int(part) for part in pane_text[len('Time remains: '):].split(':'))
    return h * 3600 + m * 60 + sec


def check_clock_while_bypassing(d, student, db):
    """A student who keeps pressing Bypass cannot hold the whole-attempt clock still: after
    about five seconds of Bypass every 0.4 s the clock shows about five seconds less. The
    attempt is then stopped and the wizard comes back."""
    wizard = d.wait_for(student.wizard, 'the wizard')
    d.click(d.find(wizard, 'table cell', CLOCK_GROUP))
    d.click(d.find(wizard, 'push button', 'Next >'))
    fields = d.wait_for(lambda: [f for f in d.find_all(wizard, 'text') if d.showing(f)][:2] or None,
                        'the fields of a typed-in student')
    for field, text in zip(fields, ('Clara', 'Clock')):
        d.click(field)
        d.type_text(text)
    d.click(d.find(wizard, 'push button', 'Start Testing'))
    ready = d.wait_for(lambda: student.dialog('Tester'), '"Are you ready to begin testing?"')
    student.dismiss(ready)
    window = d.wait_for(student.testing_window, 'the testing window')

    def clock():
        bar = next(c for c in window if c is not None and c.getRoleName() == 'status bar')
        return next((c.name for c in bar if c is not None and (c.name or '').startswith('Time remains: ')), '')
    d.wait_for(lambda: clock().startswith('Time remains: '), 'the attempt clock')
    e = d.extents(d.find(window, 'push button', 'Bypass'))  # the button stays where it is
    before, started = seconds_of(clock()), time.monotonic()
    d.click_at(e.x + e.width // 2, e.y + e.height // 2)
    presses = 1
    while time.monotonic() - started < 5:
        d.click_again()
        presses += 1
        d.pause(0.25)
    after, elapsed = seconds_of(clock()), time.monotonic() - started
    print(f'   clock while bypassing: {presses} presses in {elapsed:.1f} s, the clock went from {before} to '
          f'{after} s', flush=True)
    expect(before - after >= int(elapsed) - 2,
           f'the attempt clock moved {before - after} s in {elapsed:.1f} s of Bypass: Bypass holds the clock')

    d.click(d.find(window, 'push button', 'Stop'))
    confirm = d.wait_for(lambda: student.dialog('Tester'), '"Testing is not completed. You wish to quit?"')
    student.dismiss(confirm)
    result = d.window('Result')
    d.click(d.find(result, 'push button', 'Choose new test'))
    rows = sqlite(db, "SELECT max(ID) FROM results_students WHERE result_first_name = 'Clara'")
    return int(rows[0][0])


class StoredRows:
    def __init__(self, db, ctl):
        self.db = db
        self.ctl = ctl

    def plain_text(self, table, column, row_id):
        """A rich text column as the student read it (quorinthctl rtf-text)."""
        rtf = database_text(self.db, f'SELECT {column} FROM {table} WHERE ID = {row_id}')
        out = subprocess.run([self.ctl, 'rtf-text', '-'], input=rtf, capture_output=True, text=True, timeout=30)
        if out.returncode != 0:
            raise Failure(f'quorinthctl rtf-text failed on {table}.{column} of row {row_id}: {out.stderr.strip()}')
        return ' '.join(out.stdout.split())

    def check(self, student, attempt_before):
        """The rows of the attempt just taken; returns its ID."""
        attempts = sqlite(self.db, f'SELECT ID, result_first_name, result_test_finished, result_tests_count, '
                                   f'result_correct_tests, result_earned_points FROM results_students '
                                   f'WHERE ID > {attempt_before}')
        expect(len(attempts) == 1, f'{len(attempts)} new results_students rows, expected 1')
        attempt, first_name, finished, count, correct, points = attempts[0]
        right = [key for key, ok in student.judged if ok]
        expect(first_name == student.first_name, f'attempt stored for {first_name!r}, not {student.first_name!r}')
        expect(finished == '1', f'result_test_finished = {finished!r}, expected 1')
        expect(count == str(student.tests), f'result_tests_count = {count}, expected {student.tests}')
        expect(correct == str(len(right)), f'result_correct_tests = {correct}, expected {len(right)}')
        earned = sum(student.content[key].points for key in right)
        expect(points == str(earned), f'result_earned_points = {points}, expected {earned}')

        tests = sqlite(self.db, f'SELECT ID, result_correct FROM results_tests WHERE No_ID = {attempt} ORDER BY ID')
        expect(len(tests) == len(student.judged), f'{len(tests)} results_tests rows, expected {len(student.judged)}')
        for (row_id, stored), (key, ok) in zip(tests, student.judged):
            name = self.plain_text('results_tests', 'result_test_name', row_id)
            expect(name.startswith(key), f'results_tests row {row_id} should be {key!r}, holds {name[:60]!r}')
            expect(stored == ('1' if ok else '0'), f'result_correct = {stored} for {key!r}, expected {int(ok)}')

        essays = sqlite(self.db, f'SELECT ID FROM results_essay WHERE No_ID = {attempt} ORDER BY ID')
        expect(len(essays) == len(student.essays), f'{len(essays)} results_essay rows, expected {len(student.essays)}')
        for (row_id,), (key, words) in zip(essays, student.essays):
            question = self.plain_text('results_essay', 'result_essay_question', row_id)
            expect(question.startswith(key), f'results_essay row {row_id} should be {key!r}, holds {question[:60]!r}')
            answer = self.plain_text('results_essay', 'result_essay_answer', row_id)
            expect(answer == words, f'results_essay row {row_id} holds the answer {answer!r}, typed was {words!r}')
        return int(attempt)


def run(args):
    def drive(d, _home, _logs):
        db_folder = os.path.join(args.work, 'db')
        db = os.path.join(db_folder, 'Quorinth.mdb')
        ctl = os.path.join(args.bin, 'quorinthctl')
        quorinthctl(d, ctl, 'demo', db_folder)
        if args.server:
            # The same demonstration database, moved to an empty database on the server.
            quorinthctl(d, ctl, 'migrate', db_folder, args.server)
            db = args.server
        quorinthctl(d, ctl, 'station-db', db if args.server else db_folder)
        add_clock_group(db)
        d.start()
        d.launch([os.path.join(args.bin, 'tester')], 'tester')
        d.application('tester')
        stored = StoredRows(db, ctl)

        mouse = Student(d, 'mouse', wrong={'Choose the past tense': {'gone'}}, first_name='Anna',
                        essay_words={'Explain in a few sentences': 'Add the parallel sides, halve, times height',
                                     'Write a short paragraph': 'We visited the lakes and swam daily'})
        keyboard = Student(d, 'keyboard', wrong={'Put the words in order': {'Are': 2, 'you': 1, 'ready?': 3}},
                           first_name='Ben',
                           essay_words={'Explain in a few sentences': 'Average the parallel sides then multiply',
                                        'Write a short paragraph': 'Last summer I climbed a mountain'})
        print('-- the attempt clock while Bypass is pressed', flush=True)
        attempt = check_clock_while_bypassing(d, mouse, db)
        for student in [s for s in (mouse, keyboard) if s.hand in args.hands]:
            started = time.monotonic()
            print(f'-- attempt with the {student.hand} ({student.first_name})', flush=True)
            student.start_attempt()
            student.take_attempt()
            result = student.check_result_window()
            d.screenshot(f'result-{student.hand}')
            attempt = stored.check(student, attempt)
            print(f'   stored: attempt {attempt}, {len(student.judged)} judged tests, {len(student.essays)} essays '
                  f'({time.monotonic() - started:.0f} s)', flush=True)
            if student is mouse:
                student.activate(d.find(result, 'push button', 'Choose new test'))
            else:
                expect(d.focused(d.find(result, 'push button', 'Close')), 'Close is not the focused button')
                d.key('Return', settle=False)
                code = d.wait_for_exit(15)
                expect(code == 0, f'the station ended with exit code {code}')
        print(f'{TITLE}: both attempts stored as answered', flush=True)

    return run_drive(TITLE, args.work, drive)


def main():
    def arguments(parser):
        parser.add_argument('--bin', required=True, help='folder with tester and quorinthctl')
        parser.add_argument('--hands', default='mouse,keyboard', type=lambda text: text.split(','),
                            help='the attempts to take, in this order (default: mouse,keyboard)')
        parser.add_argument('--server', help='URL of an empty server database to take the exams on (default: a file)')
    return driver_main(__doc__, TITLE, arguments, run)


if __name__ == '__main__':
    sys.exit(main())
