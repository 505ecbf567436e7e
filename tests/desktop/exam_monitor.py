#!/usr/bin/python3
"""The exam monitor at a real desktop: two stations take attempts, the administrator adds time
to one and ends the other, and a station in exam mode refuses Alt+F4.

Two station processes run side by side as two computers would (each with its own settings and
temporary folder) on the demonstration database. Anna starts at the first station and Ben at
the second. In `quorinth` the page "Exam Monitor" lists both attempts; 10 minutes are added to
Anna's (her station shows "10 minutes added" and ten more minutes within 5 s) and Ben's is
ended (his station shows the result window within 5 s). The stored actions are read back with
sqlite3. Then Ben's station goes back to the wizard, exam mode is switched on in its settings
(behind its administrator password), Chloé starts there, the testing window fills the screen, Alt+F4 leaves
it open, and Stop with its confirmation ends the attempt.

Usage: exam_monitor.py --bin BUILD/bin --work FOLDER
Exit code 0 when everything was as expected.
"""
import os
import shutil
import sys
import time

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import driver_main, expect, find_in_any_window, log_in_as_admin, message_box, quorinthctl, run_drive, sqlite  # noqa: E402
from station_student import Student, seconds_of  # noqa: E402

TITLE = 'exam monitor desktop'
REACTION = 5   # seconds a station may take to act on the monitor
SLACK = 3      # the driver's own delay in seeing it (accessibility bus, polling)
STATION_PASSWORD = '907'  # the station's shipped administrator password, until changed
ESSAYS = {'Explain in a few sentences': 'Add both parallel sides and halve them',
          'Write a short paragraph': 'We walked along the river every morning'}


class Station:
    """One station process, as one computer: its own settings and temporary folder."""

    def __init__(self, d, bin_dir, name, env):
        self.d, self.bin_dir, self.name, self.env = d, bin_dir, name, env
        self.proc = None

    def start(self):
        saved, self.d.env = self.d.env, self.env
        try:
            self.proc = self.d.launch([os.path.join(self.bin_dir, 'tester')], self.name)
        finally:
            self.d.env = saved
        self.focus()

    def focus(self):
        """Makes this station the program the driver looks at, its window in front."""
        self.d.application('tester', pid=self.proc.pid)
        bring_to_front(self.d, self.proc.pid)


def bring_to_front(d, pid):
    """Activates the process's newest visible window, waiting for one to be mapped: the stations'
    windows overlap, and a click must reach the one the student sits at."""
    def visible():
        return d._run(['xdotool', 'search', '--onlyvisible', '--pid', str(pid)], check=False).stdout.split()
    windows = d.wait_for(visible, f'a visible window of process {pid}')
    d._run(['xdotool', 'windowactivate', '--sync', windows[-1]], check=False)
    d.pause(0.3)


def second_computer(d, home):
    """The environment of a second station: the first one's settings copied, its own folders."""
    root = os.path.join(home, 'second-station')
    config, tmp = os.path.join(root, '.config'), os.path.join(root, 'tmp')
    shutil.copytree(d.env['XDG_CONFIG_HOME'], config)
    os.makedirs(tmp)
    env = dict(d.env)
    env.update(XDG_CONFIG_HOME=config, TMPDIR=tmp)
    return env


def clock(window):
    bar = next(c for c in window if c is not None and c.getRoleName() == 'status bar')
    text = next((c.name for c in bar if c is not None and (c.name or '').startswith('Time remains: ')), '')
    expect(text, 'the testing window shows no attempt clock')
    return seconds_of(text)


def monitor_row(d, table, first_name):
    """A cell of the student's row (the student column holds the name)."""
    def lookup():
        return next((c for c in d.find_all(table, 'table cell') if first_name in (c.name or '')), None)
    return d.wait_for(lookup, f"{first_name}'s attempt in the monitor", timeout=10)


def attempt_of(db, first_name):
    rows = sqlite(db, f"SELECT ID FROM results_students WHERE result_first_name = '{first_name}'")
    expect(len(rows) == 1, f'{len(rows)} attempts of {first_name}, expected 1')
    return int(rows[0][0])


def add_ten_minutes(d, quorinth_pid, table, anna, station):
    station.focus()
    before, read_at = clock(d.wait_for(anna.testing_window, "Anna's testing window")), time.monotonic()
    d.application('quorinth')
    bring_to_front(d, quorinth_pid)
    admin = d.window('Test Admin')
    d.click(monitor_row(d, table, 'Anna'))
    d.click(d.find(admin, 'push button', 'Add Time...'))
    dialog = d.window('Add Time')
    d.find(dialog, 'spin button', 'Minutes')  # 10 unless changed
    d.click(d.find(dialog, 'text', 'Reason'))
    d.type_text('fire alarm at 10:20')
    d.screenshot('add-time')
    d.key('Return')  # OK is the default button
    asked = time.monotonic()
    d.wait_for(lambda: not any(name == 'Add Time' for _, name, _ in d.windows()), 'the Add Time window to close')
    station.focus()
    window = d.wait_for(anna.testing_window, "Anna's testing window")
    d.find(window, 'label', '10 minutes added', timeout=REACTION + SLACK)
    seen = time.monotonic() - asked
    d.pause(1.2)  # the clock pane follows within a second
    after = clock(window)
    d.screenshot('time-added')
    expected = before - (time.monotonic() - read_at) + 600
    expect(abs(after - expected) <= 4, f'the station clock shows {after} s left after 10 minutes were added, '
                                       f'expected about {expected:.0f} s')
    print(f'   Anna\'s station: "10 minutes added" after {seen:.1f} s, {after} s left', flush=True)


def end_ben(d, quorinth_pid, table, ben, station):
    d.application('quorinth')
    bring_to_front(d, quorinth_pid)
    admin = d.window('Test Admin')
    d.click(monitor_row(d, table, 'Ben'))
    d.click(d.find(admin, 'push button', 'End Attempt...'))
    box, _ = message_box(d)
    d.click(d.find(box, 'push button', 'Yes'))
    asked = time.monotonic()
    station.focus()
    d.wait_for(lambda: any(name == 'Result' for _, name, _ in d.windows()), "Ben's result window",
               timeout=REACTION + SLACK)
    seen = time.monotonic() - asked
    d.screenshot('ended')
    print(f"   Ben's station: the result window after {seen:.1f} s", flush=True)


def switch_on_exam_mode(d, station):
    """File > Program Settings..., the station's administrator password (the shipped default
    in a new installation), then the setting."""
    station.focus()
    wizard = d.wait_for(lambda: next((w for role, name, w in d.windows() if role == 'frame' and name == 'Tester'), None),
                        'the wizard')
    d.click(d.find(d.find(wizard, 'menu bar'), None, 'File'))
    d.click(find_in_any_window(d, 'menu item', 'Program Settings...'))
    login = d.window('Login')
    d.type_text(STATION_PASSWORD)
    d.key('Return')
    d.wait_for(lambda: not d.showing(login), 'the password window to close')
    settings = d.window('Tester Settings')
    box = d.find(settings, 'check box', 'Exam mode')
    if not box.getState().contains(d.pyatspi.STATE_CHECKED):
        d.click(box)
    d.wait_for(lambda: box.getState().contains(d.pyatspi.STATE_CHECKED), 'Exam mode to be checked', timeout=3)
    d.screenshot('exam-mode-setting')
    d.click(d.find(settings, 'push button', 'OK'))
    d.wait_for(lambda: not any(name == 'Tester Settings' for _, name, _ in d.windows()), 'the settings to close')


def check_exam_mode(d, student, station):
    student.start_attempt()
    window = d.wait_for(student.testing_window, "Chloé's testing window")
    screen = d._run(['xdotool', 'getdisplaygeometry']).stdout.split()
    width, height = int(screen[0]), int(screen[1])
    d.wait_for(lambda: (d.extents(window).width, d.extents(window).height) == (width, height),
               'the testing window to fill the screen', timeout=5)
    d.screenshot('exam-mode')
    bring_to_front(d, station.proc.pid)
    d.key('alt+F4')
    d.pause(1.5)
    expect(station.proc.poll() is None, 'Alt+F4 ended the station in exam mode')
    expect(student.testing_window() is not None, 'Alt+F4 closed the testing window in exam mode')
    print('   exam mode: the testing window fills the screen and stays after Alt+F4', flush=True)
    d.click(d.find(window, 'push button', 'Stop'))
    # The confirmation must come above the full-screen window that stays on top.
    box = d.wait_for(lambda: student.dialog('Tester'), 'the confirmation of Stop')
    d.click(d.find(box, 'push button', 'OK'))
    d.wait_for(lambda: any(name == 'Result' for _, name, _ in d.windows()), "Chloé's result window")


def check_stored(db):
    anna, ben = attempt_of(db, 'Anna'), attempt_of(db, 'Ben')
    actions = sqlite(db, 'SELECT action_result_id, action_kind, action_minutes, action_account, action_reason '
                         'FROM attempt_actions ORDER BY action_id')
    expected = [[str(anna), '1', '10', 'admin', 'fire alarm at 10:20'], [str(ben), '2', '0', 'admin', '']]
    expect(actions == expected, f'attempt_actions holds {actions!r}, expected {expected!r}')
    open_anna = sqlite(db, f'SELECT count(*) FROM results_students WHERE ID = {anna} AND result_finish_time IS NULL')
    ended_ben = sqlite(db, f'SELECT count(*) FROM results_students WHERE ID = {ben} AND result_finish_time IS NOT NULL')
    expect(open_anna == [['1']] and ended_ben == [['1']], "Anna's attempt should run on and Ben's be finished")


def run(args):
    def drive(d, home, _logs):
        started = time.monotonic()
        db_folder = os.path.join(args.work, 'db')
        db = os.path.join(db_folder, 'Quorinth.mdb')
        ctl = os.path.join(args.bin, 'quorinthctl')
        for command in ('demo', 'admin-db', 'station-db'):
            quorinthctl(d, ctl, command, db_folder)
        d.start()
        first = Station(d, args.bin, 'tester-first', dict(d.env))
        second = Station(d, args.bin, 'tester-second', second_computer(d, home))

        print('-- Anna and Ben start at two stations', flush=True)
        anna = Student(d, 'mouse', wrong={}, essay_words=ESSAYS, first_name='Anna')
        ben = Student(d, 'mouse', wrong={}, essay_words=ESSAYS, first_name='Ben')
        # Each stops at the first test (one without an introduction, whose window would stay
        # over the other station's).
        first.start()
        anna.start_attempt()
        anna.take_attempt(answer=0)
        second.start()
        ben.start_attempt()
        ben.take_attempt(answer=0)

        print('-- the monitor shows both; time is added to Anna, Ben is ended', flush=True)
        admin = log_in_as_admin(d, args.bin)
        quorinth_pid = d.program.pid
        d.click(d.find(admin, 'list item', 'Exam Monitor'))
        table = d.find(admin, 'table', 'Exam monitor')
        monitor_row(d, table, 'Anna')
        monitor_row(d, table, 'Ben')
        d.screenshot('monitor')
        add_ten_minutes(d, quorinth_pid, table, anna, first)
        end_ben(d, quorinth_pid, table, ben, second)
        check_stored(db)

        print('-- exam mode at the second station', flush=True)
        second.focus()
        result = next(w for _, name, w in d.windows() if name == 'Result')
        d.click(d.find(result, 'push button', 'Choose new test'))
        d.wait_for(ben.wizard, 'the wizard after the result')
        switch_on_exam_mode(d, second)
        chloe = Student(d, 'mouse', wrong={}, essay_words=ESSAYS, first_name='Chloé')
        check_exam_mode(d, chloe, second)
        print(f'{TITLE}: monitor, added time, ended attempt and exam mode as expected '
              f'({time.monotonic() - started:.0f} s)', flush=True)

    return run_drive(TITLE, args.work, drive)


def main():
    def arguments(parser):
        parser.add_argument('--bin', required=True, help='folder with quorinth, tester and quorinthctl')
    return driver_main(__doc__, TITLE, arguments, run)


if __name__ == '__main__':
    sys.exit(main())
