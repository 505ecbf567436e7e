"""A private desktop for driving a real Qt program the way a person does.

Xvfb gives the display, openbox the window manager (focus, stacking and popups behave as on a
desktop), a private D-Bus session carries the AT-SPI bus, and the program runs with Qt's
accessibility bridge on. Controls are found through AT-SPI by role and accessible name; input
goes through xdotool as real X events (XTest), never through calls into the widgets.

Every process started here is ended by its process group in close(), whatever happened.
Every wait checks the program under test first: when it has exited, ProgramExited is raised at
once instead of waiting for a time-out.
"""
import argparse
import ctypes
import glob
import os
import select
import shutil
import signal
import subprocess
import sys
import time
import traceback


class DesktopError(Exception):
    """Something on screen is not as expected."""


class ProgramExited(DesktopError):
    """The program under test is gone."""


def require_tools():
    """Every tool the desktop needs; a missing one is an error, never a reason to skip."""
    missing = [tool for tool in ('Xvfb', 'openbox', 'xdotool', 'dbus-daemon', 'dbus-send', 'xprop', 'import',
                                 'sqlite3') if not _which(tool)]
    if not os.access(AT_SPI_LAUNCHER, os.X_OK):
        missing.append(AT_SPI_LAUNCHER + ' (at-spi2-core)')
    try:
        import pyatspi  # noqa: F401  (imported for real once the buses are up)
    except ImportError:
        missing.append('pyatspi (python3-pyatspi)')
    if missing:
        raise DesktopError('missing tools: ' + ', '.join(missing) + ' (scripts/install-deps.sh --test installs them)')


AT_SPI_LAUNCHER = '/usr/libexec/at-spi-bus-launcher'
PR_SET_CHILD_SUBREAPER = 36


def _which(tool):
    return any(os.access(os.path.join(d, tool), os.X_OK) for d in os.environ.get('PATH', '').split(os.pathsep))


class Desktop:
    def __init__(self, home, log_dir, process_list):
        """process_list: a file that names the process groups still running, one id a line, so
        that whoever started this driver can end them should the driver itself be killed."""
        self.home = home
        self.process_list = process_list
        self.log_dir = log_dir
        self.program = None
        self.program_name = ''
        self._daemons = []  # started in their own process groups, ended in reverse order
        self._earlier = []  # programs under test launched before the current one, still running
        self._shots = 0
        self.env = dict(os.environ)
        for name in ('QT_QPA_PLATFORM', 'WAYLAND_DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'AT_SPI_BUS_ADDRESS',
                     'SESSION_MANAGER', 'XAUTHORITY'):
            self.env.pop(name, None)
        runtime = os.path.join(home, 'runtime')
        tmp = os.path.join(home, 'tmp')
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        os.makedirs(tmp, exist_ok=True)
        self.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, '.config'), XDG_RUNTIME_DIR=runtime,
                        TMPDIR=tmp, LANG='C.UTF-8', LC_ALL='C.UTF-8', QT_ACCESSIBILITY='1',
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', NO_AT_BRIDGE='0')

    # ---- the session -----------------------------------------------------------------

    def start(self):
        # Daemons whose parent exits are handed to us instead of to init, and reaped in close().
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        self._start_display()
        self._start_daemon('openbox', ['openbox', '--sm-disable'])
        self._wait_for(lambda: self._run(['xprop', '-root', '_NET_SUPPORTING_WM_CHECK'], check=False)
                       .stdout.find('window id') >= 0, 15, 'openbox to manage the display', watch=False)
        bus = self._start_daemon('dbus', ['dbus-daemon', '--session', '--nofork', '--print-address=1'],
                                 stdout=subprocess.PIPE)
        address = self._read_line(bus, 10, 'the D-Bus session address')
        self.env['DBUS_SESSION_BUS_ADDRESS'] = address
        # The first request for the AT-SPI bus has the session bus start its launcher (a service
        # file of at-spi2-core), as on a desktop; the launcher, the accessibility bus and its
        # registry then belong to the session bus's process group.
        self._wait_for(lambda: self._run(['dbus-send', '--session', '--print-reply', '--dest=org.a11y.Bus',
                                          '/org/a11y/bus', 'org.a11y.Bus.GetAddress'], check=False).returncode == 0,
                       15, 'the AT-SPI bus', watch=False)
        # pyatspi finds the buses through the process environment when it is first imported.
        os.environ.update({k: self.env[k] for k in ('DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR')})
        import pyatspi
        self.pyatspi = pyatspi

    def _start_display(self):
        read_end, write_end = os.pipe()
        xvfb = self._start_daemon('Xvfb', ['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1280x1024x24',
                                           '-nolisten', 'tcp'],
                                  pass_fds=(write_end,))
        os.close(write_end)
        number = self._read_line(xvfb, 15, 'Xvfb to open a display', fd=read_end)
        os.close(read_end)
        self.env['DISPLAY'] = ':' + number

    def _start_daemon(self, name, argv, stdout=None, pass_fds=()):
        with open(os.path.join(self.log_dir, name + '.log'), 'wb') as log:
            proc = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=stdout or log, stderr=log,
                                    start_new_session=True, pass_fds=pass_fds)
        self._daemons.append((name, proc))
        self._write_process_list()
        return proc

    def _write_process_list(self):
        procs = self._daemons + self._earlier + ([(self.program_name, self.program)] if self.program else [])
        with open(self.process_list, 'w') as f:
            f.writelines(f'{proc.pid} {name}\n' for name, proc in procs)

    def _read_line(self, proc, timeout, what, fd=None):
        fd = proc.stdout.fileno() if fd is None else fd
        end = time.monotonic() + timeout
        data = b''
        while b'\n' not in data:
            if proc.poll() is not None:
                raise DesktopError(f'{what}: {proc.args[0]} exited with {proc.returncode}')
            left = end - time.monotonic()
            if left <= 0:
                raise DesktopError(f'gave up waiting for {what}')
            ready, _, _ = select.select([fd], [], [], min(left, 0.2))
            if ready:
                chunk = os.read(fd, 256)
                if not chunk:
                    raise DesktopError(f'{what}: {proc.args[0]} closed its output')
                data += chunk
        return data.decode().strip()

    def launch(self, argv, name):
        """Starts the program under test; its output goes to NAME.log in the log folder. A program
        launched before keeps running (two programs on one database) and is ended in close()."""
        if self.program is not None:
            self._earlier.append((self.program_name, self.program))
        self.program_name = name
        self.program_log = os.path.join(self.log_dir, name + '.log')
        with open(self.program_log, 'wb') as log:
            self.program = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            start_new_session=True)
        self._write_process_list()
        return self.program

    def close(self):
        procs = ([(self.program_name, self.program)] if self.program else []) + list(reversed(self._earlier)) + \
            list(reversed(self._daemons))
        for _, proc in procs:
            _end_group(proc)
        self.program = None
        self._earlier = []
        self._daemons = []
        self._write_process_list()
        deadline = time.monotonic() + 3  # what was killed above is gone within moments
        while time.monotonic() < deadline:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                break  # no children left
            if pid == 0:
                time.sleep(0.05)

    # ---- the program under test ------------------------------------------------------

    def check_alive(self):
        if self.program is not None and self.program.poll() is not None:
            code = self.program.returncode
            how = f'was killed by signal {-code}' if code < 0 else f'exited with code {code}'
            raise ProgramExited(f'{self.program_name} {how}; its output is in {self.program_log}')

    def wait_for_exit(self, timeout):
        end = time.monotonic() + timeout
        while self.program.poll() is None:
            if time.monotonic() > end:
                raise DesktopError(f'{self.program_name} did not exit within {timeout} s')
            time.sleep(0.1)
        return self.program.returncode

    def pause(self, seconds):
        """Lets the program react, watching it all the while."""
        end = time.monotonic() + seconds
        while True:
            self.check_alive()
            left = end - time.monotonic()
            if left <= 0:
                return
            time.sleep(min(left, 0.05))

    def _wait_for(self, condition, timeout, what, watch=True):
        end = time.monotonic() + timeout
        while True:
            if watch:
                self.check_alive()
            try:
                result = condition()
            except Exception:  # the tree changes under us while windows open and close
                if watch:
                    self.check_alive()
                result = None
            if result:
                return result
            if time.monotonic() > end:
                raise DesktopError(f'gave up waiting for {what} ({timeout} s)')
            time.sleep(0.1)

    def wait_for(self, condition, what, timeout=10):
        return self._wait_for(condition, timeout, what)

    # ---- finding controls ------------------------------------------------------------

    def application(self, name, timeout=30, pid=None):
        """The program on the accessibility bus by its name; with `pid`, the one of that process
        (a program killed a moment ago may still be listed under the same name)."""
        def lookup():
            for app in self.pyatspi.Registry.getDesktop(0):
                if app is not None and (app.name or '').lower() == name.lower() and \
                        (pid is None or app.get_process_id() == pid):
                    return app
            return None
        self.app = self.wait_for(lookup, f'{name} on the accessibility bus', timeout)
        return self.app

    def windows(self):
        """The program's showing top-level windows and dialogs, as (role, name, object)."""
        out = []
        for w in self.app:
            try:
                if w is not None and self.showing(w):
                    out.append((w.getRoleName(), w.name or '', w))
            except Exception:
                pass
        return out

    def window(self, name, timeout=10):
        """The showing top-level window with this title."""
        return self.wait_for(lambda: next((w for _, n, w in self.windows() if n == name), None),
                             f'a window titled {name!r}; showing: {self.describe_windows()}', timeout)

    def describe_windows(self):
        return ', '.join(f'{role} {name!r}' for role, name, _ in self.windows()) or 'none'

    def showing(self, obj):
        return obj.getState().contains(self.pyatspi.STATE_SHOWING)

    def focused(self, obj):
        return obj.getState().contains(self.pyatspi.STATE_FOCUSED)

    def find_now(self, root, role=None, name=None, showing=True):
        """Depth first; when only showing controls count, hidden subtrees are passed over (each
        look at a control is a round trip to the program, and most rows are hidden)."""
        for child in root:
            if child is None:
                continue
            try:
                if showing and not self.showing(child):
                    continue
                if (role is None or child.getRoleName() == role) and (name is None or child.name == name):
                    return child
            except Exception:
                continue
            found = self.find_now(child, role, name, showing)
            if found is not None:
                return found
        return None

    def find(self, root, role=None, name=None, timeout=10):
        return self.wait_for(lambda: self.find_now(root, role, name),
                             f'a showing {role or "control"} named {name!r}', timeout)

    def find_all(self, root, role, showing=True):
        out = []

        def walk(obj):
            for child in obj:
                if child is None:
                    continue
                try:
                    if showing and not self.showing(child):
                        continue
                    if child.getRoleName() == role:
                        out.append(child)
                except Exception:
                    continue
                walk(child)
        walk(root)
        return out

    def text(self, obj):
        try:
            return obj.queryText().getText(0, -1)
        except Exception:
            return obj.name or ''

    def extents(self, obj):
        e = obj.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        if e.width <= 0 or e.height <= 0:
            raise DesktopError(f'{obj.getRoleName()} {obj.name!r} has no area on screen')
        return e

    def dump(self, root=None, limit=400):
        lines = []

        def walk(obj, depth):
            for child in obj:
                if child is None or len(lines) > limit:
                    continue
                try:
                    state = ' showing' if self.showing(child) else ''
                    state += ' focused' if self.focused(child) else ''
                    lines.append('  ' * depth + f'{child.getRoleName()} {child.name!r}{state}')
                except Exception:
                    continue
                walk(child, depth + 1)
        walk(root if root is not None else self.app, 0)
        return '\n'.join(lines)

    # ---- real input --------------------------------------------------------------------

    def _run(self, argv, check=True):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=20)
        if check and result.returncode != 0:
            raise DesktopError(f'{" ".join(argv)} failed: {result.stderr.strip()}')
        return result

    def click_at(self, x, y, settle=True):
        self.check_alive()
        self._run(['xdotool', 'mousemove', '--sync', str(x), str(y), 'click', '1'])
        if settle:
            self.pause(0.15)

    def click_again(self):
        """A left click where the pointer is (moving it to where it already is would wait for a
        motion that never comes)."""
        self.check_alive()
        self._run(['xdotool', 'click', '1'])
        self.pause(0.15)

    def click(self, obj, settle=True):
        """A left click in the middle of the control, where a person aims. Without settle,
        returns at once (for a click that may end the program)."""
        e = self.extents(obj)
        self.click_at(e.x + e.width // 2, e.y + e.height // 2, settle)

    def key(self, *keys, settle=True):
        """Key strokes as xdotool names them: 'Tab', 'space', 'Return', 'alt+Down'. Without
        settle, returns at once (for a key that may end the program)."""
        self.check_alive()
        self._run(['xdotool', 'key', '--delay', '50'] + list(keys))
        if settle:
            self.pause(0.12)

    def type_text(self, text):
        self.check_alive()
        self._run(['xdotool', 'type', '--delay', '20', text])
        self.pause(0.2)

    def screenshot(self, label):
        self._shots += 1
        path = os.path.join(self.log_dir, f'{self._shots:02d}-{label}.png')
        self._run(['import', '-window', 'root', path], check=False)
        return path


class Failure(Exception):
    """What a driver saw differs from what a user expects (the message says it all)."""


def expect(condition, message):
    if not condition:
        raise Failure(message)


def sqlite(db, query):
    """Rows of single-line values, read with the sqlite3 tool."""
    return [line.split('|') for line in database_text(db, query).splitlines()]


def database_text(db, query):
    """What `query` prints, values separated by "|": the sqlite3 tool on a database file, psql on a
    server URL (its password from PGPASSWORD, as for the programs)."""
    if db.startswith('postgresql://'):
        command = ['psql', db, '-X', '-q', '-At', '-F', '|', '-v', 'ON_ERROR_STOP=1', '-c', query]
    else:
        command = ['sqlite3', '-batch', '-noheader', '-separator', '|', db, query]
    out = subprocess.run(command, capture_output=True, text=True, timeout=30)
    if out.returncode != 0:
        raise Failure(f'{command[0]} failed on {query!r}: {out.stderr.strip()}')
    return out.stdout


def quorinthctl(d, ctl, *args):
    """Runs a quorinthctl command in the desktop's environment (its fresh home); it must succeed."""
    out = subprocess.run([ctl, *args], env=d.env, capture_output=True, text=True, timeout=60)
    expect(out.returncode == 0, f'quorinthctl {" ".join(args)} failed: {out.stdout}{out.stderr}')


def window_showing(d, title):
    return any(name == title for _, name, _ in d.windows())


def message_box(d):
    """The program's message dialog ("Quorinth") and its text."""
    box = d.wait_for(lambda: next((w for role, name, w in d.windows() if role == 'dialog' and name == 'Quorinth'),
                                  None), 'a message dialog')
    return box, ' '.join(label.name for label in d.find_all(box, 'label') if label.name)


def log_in_as_admin(d, bin_dir):
    """Starts quorinth and logs in as "admin" (no password) with the keyboard; returns the
    administration window."""
    d.launch([os.path.join(bin_dir, 'quorinth')], 'quorinth')
    d.application('quorinth')
    login = d.window('Login', timeout=30)
    d.find(login, 'text', 'User name')
    d.key('ctrl+a')
    d.type_text('admin')
    d.key('Return')
    return d.window('Test Admin', timeout=20)


def menu_item(d, window, menu, item):
    """Opens `menu` of the window's menu bar with the mouse and clicks `item` in it."""
    d.click(d.find(d.find(window, 'menu bar'), None, menu))
    d.pause(0.3)
    d.click(find_in_any_window(d, None, item))


def find_in_any_window(d, role, name):
    """A control in whichever window shows it (a menu's list is a window of its own)."""
    def lookup():
        for _, _, window in d.windows():
            found = d.find_now(window, role, name)
            if found is not None:
                return found
        return None
    return d.wait_for(lookup, f'a showing {role} named {name!r}')


def report_failure(d, error, title, logs, expected=()):
    """Prints why a drive failed: the reason (an accessibility call that failed because the
    program is gone says so plainly), a screenshot, the windows showing and the log folder.
    `expected`: exception types whose message says it all (no traceback)."""
    if not isinstance(error, (DesktopError,) + tuple(expected)):
        try:
            d.check_alive()
        except ProgramExited as gone:
            error = gone
        else:
            traceback.print_exc()
    shot = d.screenshot('failure') if d.env.get('DISPLAY') else None
    print(f'{title} FAILED: {error}', file=sys.stderr)
    if shot and os.path.exists(shot):
        print(f'  screenshot: {shot}', file=sys.stderr)
    if not isinstance(error, ProgramExited) and getattr(d, 'app', None) is not None:
        try:
            print('  windows showing: ' + d.describe_windows(), file=sys.stderr)
        except Exception:
            pass
    print(f'  logs: {logs}', file=sys.stderr)


def _end_group(proc):
    """Ends a process we started together with whatever it started (its own process group)."""
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(3)
        except subprocess.TimeoutExpired:
            pass
    # Children of a process that already exited may still hold the group.
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        proc.wait(3)
    except subprocess.TimeoutExpired:
        pass


def run_drive(title, work, drive, shots=None):
    """The frame of every driver: a fresh home and log folder under `work`, a desktop, then
    drive(d, home, logs), which raises on anything unexpected. Prints why a drive failed and
    returns the exit code (0 when everything was as expected). With `shots`, the screenshots
    taken are copied into that folder, whatever the outcome."""
    try:
        require_tools()
    except DesktopError as e:
        print(f'{title} FAILED: {e}', file=sys.stderr)
        return 1
    home = os.path.join(work, 'home')
    logs = os.path.join(work, 'logs')
    os.makedirs(home)
    os.makedirs(logs)
    d = Desktop(home, logs, os.path.join(work, 'processes'))
    try:
        drive(d, home, logs)
        return 0
    except Exception as e:
        report_failure(d, e, title, logs, expected=(Failure,))
        return 1
    finally:
        d.close()
        if shots:
            os.makedirs(shots, exist_ok=True)
            for shot in glob.glob(os.path.join(logs, '*.png')):
                shutil.copy(shot, shots)


def driver_main(doc, title, add_arguments, run):
    """Parses the command line (`add_arguments` adds the driver's own options to --work), makes
    SIGTERM and SIGINT end the drive through its clean-up, and returns run(args)."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument('--work', required=True, help='an empty folder for the fresh home, logs and screenshots')
    add_arguments(parser)
    args = parser.parse_args()

    def stop(signum, _frame):
        raise SystemExit(f'{title}: stopped by signal {signum}')
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    return run(args)
