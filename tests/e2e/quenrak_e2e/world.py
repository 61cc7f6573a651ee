"""The processes of one whole-program run: a display, a session bus with the
accessibility bus, the local test service and the program, each in the run's
own folder, started as scripts/run.sh starts them."""

import datetime
import json
import os
import re
import secrets
import shutil
import signal
import subprocess
import tempfile
import time

DEMO = "demo@quenrak.test"
# How the mail list names the calendar's row of invitations.
CALENDAR_ROW_PREFIX = "Calendar, "
BOB = "bob@quenrak.test"


# The program's rule for its recovery offer: more than RECOVERY_AFTER
# unclean ends, each counted by the start of the run that ended so, within
# RECOVERY_WINDOW seconds and after the last recovery.
RECOVERY_WINDOW = 300
RECOVERY_AFTER = 2
# How long a start may take before the program counts its crash reports:
# a prediction holds only when the count is the same over that time.
COUNTED_WITHIN = 60


# The zone of the whole run (the program, the service, the driver's own
# clock): the service seeds the demo's days and hours in UTC, and the steps
# point at those hours in the calendar's grid, on any machine.
RUN_ZONE = "Etc/UTC"


def shown_week_sunday(day=None):
    """The Sunday that starts the calendar's week holding `day` (a date;
    today when None): the program's weeks run Sunday to Saturday."""
    day = day or datetime.date.today()
    return day - datetime.timedelta(days=(day.weekday() + 1) % 7)


def demo_monday(day=None):
    """The Monday of the service's demo week on `day` (today when None), as
    the service works it out: the day after the shown week's Sunday, so that
    on a Sunday it is the next day."""
    return shown_week_sunday(day) + datetime.timedelta(days=1)


class StartError(Exception):
    pass


def unclean_ends(env):
    """The times of the unclean ends a program started with `env` counts at
    its start, read where it reads them: the crash reports in its state
    folder, the mark of a run that did not end cleanly (the start turns it
    into a report with the mark's time), and the time of the last recovery
    in its settings store."""
    crashes = os.path.join(env["XDG_STATE_HOME"], "quenrak", "crashes")
    last_recovery = 0.0
    try:
        with open(os.path.join(env["XDG_CONFIG_HOME"], "quenrak", "settings.ini"), encoding="utf-8") as f:
            for line in f:
                key, _, value = line.strip().partition("=")
                if key == "KVMCrashReporterLastRecoveryTimeStampKey":
                    last_recovery = float(value)
    except (OSError, ValueError):
        pass
    times = []
    for root, _, files in os.walk(crashes):
        for name in files:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, crashes)
            if not (relative.startswith("Quenrak") or relative == "running"):
                continue
            try:
                modified = os.stat(path).st_mtime
            except OSError:
                continue
            if modified > last_recovery:
                times.append(modified)
    return sorted(times)


def recovery_offer_due(env):
    """Whether a program started now with `env` offers the recovery, and a
    line saying why. When the count would change while the program starts
    (a report leaves the window meanwhile), this waits until it has left,
    so that the answer holds for the start that follows."""
    while True:
        now = time.time()
        times = unclean_ends(env)
        counted = [t for t in times if now - t < RECOVERY_WINDOW]
        later = [t for t in times if now + COUNTED_WITHIN - t < RECOVERY_WINDOW]
        due = len(counted) > RECOVERY_AFTER
        if due == (len(later) > RECOVERY_AFTER):
            ages = ", ".join(f"{now - t:.0f} s" for t in counted) or "none"
            return due, f"{len(counted)} unclean ends within {RECOVERY_WINDOW} s (ages {ages})"
        time.sleep(1)


def clock_time():
    """The wall-clock time to the millisecond, as the program's own log
    stamps its lines: a start in program.log is found there by it."""
    now = time.time()
    return time.strftime("%H:%M:%S", time.localtime(now)) + f".{int(now * 1000) % 1000:03d}"


def _wait_for(predicate, timeout, step=0.1):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def _state(stat_file):
    """The state letter in a /proc stat file, "" when it is gone."""
    try:
        with open(stat_file) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return ""


def _running(pid):
    """Whether any thread of process `pid` runs. A zombie no one collected
    does not; but the main thread of a killed program shows as a zombie
    while its other threads still end, and the last of them closes its
    files (its socket, its data folder's lock) only after giving back its
    memory: until then it still runs, as a parent's wait would tell."""
    if _state(f"/proc/{pid}/stat") in ("", "Z", "X"):
        try:
            tasks = os.listdir(f"/proc/{pid}/task")
        except OSError:
            return False
        return any(_state(f"/proc/{pid}/task/{task}/stat") not in ("", "Z", "X") for task in tasks)
    return True


class Relaunched:
    """A copy of the program that the program started itself (after a Sign
    Out), which the driver did not start and cannot reap: it answers as the
    Popen of a started one does. Its exit is told by its last thread ending,
    a clean one by the run's mark being gone from its crash folder (a clean
    end removes it)."""

    def __init__(self, pid, mark):
        self.pid = pid
        self.mark = mark
        self.stdin = None
        self.returncode = None
        try:
            self.pgid = os.getpgid(pid)
        except OSError:
            self.pgid = pid

    def poll(self):
        if self.returncode is None and not _running(self.pid):
            self.returncode = 1 if os.path.exists(self.mark) else 0
        return self.returncode

    def wait(self, timeout=None):
        end = None if timeout is None else time.monotonic() + timeout
        while self.poll() is None:
            if end is not None and time.monotonic() > end:
                raise subprocess.TimeoutExpired("quenrak", timeout)
            time.sleep(0.1)
        return self.returncode

    def send_signal(self, sig):
        try:
            os.kill(self.pid, sig)
        except ProcessLookupError:
            pass

    def terminate(self):
        self.send_signal(signal.SIGTERM)

    def kill(self):
        self.send_signal(signal.SIGKILL)


class World:
    """Owns every process of the run; `close()` ends them all."""

    def __init__(self, source, build, work=None, seed_mails=0, screen="1280x800x24"):
        self.source = os.path.abspath(source)
        self.build = os.path.abspath(build)
        self.program = os.path.join(self.build, "Biz", "quenrak")
        self.service_program = os.path.join(self.build, "tests", "service", "quenrak-testservice")
        for path in (self.program, self.service_program):
            if not os.access(path, os.X_OK):
                raise StartError(f"{path} is not built")
        self.work = work or tempfile.mkdtemp(prefix="quenrak-e2e-")
        os.makedirs(self.work, exist_ok=True)
        self.seed_mails = seed_mails
        self.screen = screen
        self.env = dict(os.environ)
        self.env["TZ"] = RUN_ZONE
        os.environ["TZ"] = RUN_ZONE
        time.tzset()
        self.procs = {}
        self._app = None
        self.app_log = os.path.join(self.work, "program.log")
        self.app_starts = 0
        self.peer_token = secrets.token_hex(16)
        self.password = None
        self.settings = os.path.join(self.work, "settings.json")
        self.request_log = os.path.join(self.work, "requests.jsonl")
        self.opened_log = os.path.join(self.work, "opened.txt")
        # Called after each start with whether the recovery offer is due
        # and why: the story answers the offer as a user would.
        self.after_start = None

    @property
    def app(self):
        """The running program: the one last started, or the copy it started
        in its place when it ended cleanly to start again (Sign Out does)."""
        app = self._app
        if app is not None and app.poll() == 0:
            pid = self.lock_holder()
            if pid and pid != app.pid and _running(pid):
                mark = os.path.join(self.work, "home", "state", "quenrak", "crashes", "running")
                self._app = Relaunched(pid, mark)
                self.procs["app"] = self._app
        return self._app

    @app.setter
    def app(self, value):
        self._app = value

    def lock_holder(self):
        """The pid the data folder's lock names (0: none)."""
        try:
            with open(os.path.join(self.data_folder(), "quenrak", "quenrak.lock")) as f:
                return int(f.readline().strip() or 0)
        except (OSError, ValueError):
            return 0

    def app_group(self):
        """The process group to signal for the running program."""
        return getattr(self.app, "pgid", self.app.pid)

    # ---- the desktop: display, session bus, accessibility bus
    def start_desktop(self):
        read, write = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", self.screen, "-nolisten", "tcp", "-ac"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.work, "xvfb.log"), "w"))
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            raise StartError("Xvfb did not start")
        self.procs["xvfb"] = xvfb
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.env.pop("WAYLAND_DISPLAY", None)
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise StartError("the session bus did not start")
        self.procs["dbus"] = bus
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        launcher = "/usr/libexec/at-spi-bus-launcher"
        self.procs["atspi"] = subprocess.Popen([launcher, "--launch-immediately"], env=self.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The driver's own process speaks to the same buses.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            os.environ[key] = self.env[key]
        os.environ.pop("WAYLAND_DISPLAY", None)
        time.sleep(0.5)

    # ---- the local test service
    def start_service(self):
        shutil.copy(os.path.join(self.source, "config", "quenrak-settings.json"), self.settings)
        args = [self.service_program, "--port", "0", "--write-settings", self.settings,
                "--token", f"{BOB}={self.peer_token}", "--request-log", self.request_log]
        if self.seed_mails:
            args += ["--seed-mails", str(self.seed_mails)]
        log = open(os.path.join(self.work, "service.log"), "w")
        self.procs["service"] = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, env=self.env)

        def listening():
            with open(os.path.join(self.work, "service.log")) as f:
                text = f.read()
            return text if "listening on" in text and "account: " in text else None

        text = _wait_for(listening, 60 + self.seed_mails / 1000)
        if not text or self.procs["service"].poll() is not None:
            raise StartError("the local test service did not start")
        self.service_url = re.search(r"listening on (\S+)", text).group(1)
        match = re.search(r"^account: (\S+) password: (.*)$", text, re.M)
        self.email, self.password = match.group(1), match.group(2)

    # ---- the program
    def program_env(self):
        env = dict(self.env)
        data = os.path.join(self.work, "home")
        for key, sub in (("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config"),
                         ("XDG_STATE_HOME", "state")):
            env[key] = os.path.join(data, sub)
            os.makedirs(env[key], exist_ok=True)
        runtime = os.path.join(data, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env["XDG_RUNTIME_DIR"] = runtime
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # The desktop's opener only notes what the program hands it: a web
        # link opened from a mail is told by its line in opened.txt.
        opener = os.path.join(data, "bin")
        os.makedirs(opener, exist_ok=True)
        script = os.path.join(opener, "xdg-open")
        if not os.path.exists(script):
            with open(script, "w") as f:
                f.write(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{self.opened_log}"\n')
            os.chmod(script, 0o755)
        env["PATH"] = opener + os.pathsep + env.get("PATH", "")
        env["QT_ACCESSIBILITY"] = "1"
        env.pop("QT_QPA_PLATFORM", None)
        if os.geteuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        # A sanitizer build of the program: the web engine, built without
        # the sanitizers, frees some objects through a base without the size
        # they were made with; the tests that show pages set that one check
        # aside too. Everything of ours stays checked.
        options = env.get("ASAN_OPTIONS", "")
        env["ASAN_OPTIONS"] = (options + ":" if options else "") + "new_delete_type_mismatch=0"
        return env

    def opened_urls(self):
        """What the program asked the desktop to open, oldest first."""
        try:
            with open(self.opened_log) as f:
                return [line.strip() for line in f if line.strip()]
        except OSError:
            return []

    def data_folder(self):
        return os.path.join(self.work, "home", "data")

    def start_program(self, *extra, sign_in=False, settings=None, launcher=(), more_env=None):
        """Starts the program as run.sh does; with `sign_in` the password goes
        in on standard input, else the login window (or a stored session)
        decides. `settings` names another settings file, `launcher` a
        command the program is started through, `more_env` variables it
        gets besides its own."""
        args = [*launcher, self.program, "--settings", settings or self.settings, *extra]
        env = self.program_env()
        env.update(more_env or {})
        offer = recovery_offer_due(env)
        stdin = subprocess.DEVNULL
        if sign_in:
            args += ["--sign-in", self.email, "--password-stdin"]
            stdin = subprocess.PIPE
        self.app_starts += 1
        log = open(self.app_log, "a")
        through = "".join(f"{a} " for a in launcher)
        log.write(f"\n===== start {self.app_starts} at {clock_time()}: {through}{os.path.basename(self.program)} "
                  f"{' '.join(args[len(launcher) + 1:])}\n")
        log.flush()
        self.app = subprocess.Popen(args, stdin=stdin, stdout=log, stderr=subprocess.STDOUT,
                                    env=env, start_new_session=True)
        if sign_in:
            self.app.stdin.write((self.password + "\n").encode())
            self.app.stdin.close()
        self.procs["app"] = self.app
        if self.after_start:
            self.after_start(*offer)
        return self.app

    def program_pids(self):
        """The program and its web engine processes."""
        if not self.app or self.app.poll() is not None:
            return []
        pids = [self.app.pid]
        try:
            out = subprocess.run(["ps", "-o", "pid=", "--ppid", str(self.app.pid)], capture_output=True, text=True)
            pids += [int(p) for p in out.stdout.split()]
            # The web engine's zygote forks its renderers one level down.
            for child in list(pids[1:]):
                out = subprocess.run(["ps", "-o", "pid=", "--ppid", str(child)], capture_output=True, text=True)
                pids += [int(p) for p in out.stdout.split()]
        except OSError:
            pass
        return pids

    def kill_program(self, sig=signal.SIGKILL, timeout=20):
        if not self.app or self.app.poll() is not None:
            return self.app.returncode if self.app else None
        try:
            os.killpg(self.app_group(), sig) if sig == signal.SIGKILL else self.app.send_signal(sig)
        except ProcessLookupError:
            pass
        try:
            return self.app.wait(timeout)
        except subprocess.TimeoutExpired:
            os.killpg(self.app_group(), signal.SIGKILL)
            return self.app.wait(10)

    def program_log(self):
        """What the program wrote: its console (program.log) and the rolling
        log files it keeps under the state folder, where its own lines go
        (it writes nothing of them on the console)."""
        texts = []
        for path in [self.app_log] + self.program_log_files():
            try:
                with open(path, errors="replace") as f:
                    texts.append(f.read())
            except OSError:
                pass
        return "\n".join(texts)

    def program_log_files(self):
        found = []
        for root, _, files in os.walk(os.path.join(self.work, "home", "state")):
            if os.path.basename(root) == "logs":
                found += sorted(os.path.join(root, f) for f in files if not f.endswith(".zip"))
        return found

    def close(self):
        if self.app and self.app.poll() is None:
            try:
                os.killpg(self.app_group(), signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                self.app.wait(10)
            except subprocess.TimeoutExpired:
                pass
        for name in ("service", "atspi", "dbus", "xvfb"):
            proc = self.procs.get(name)
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()


class Service:
    """What reached the local test service: its request log and the mailbox
    state of its test-only route."""

    def __init__(self, world):
        self.world = world

    def requests(self):
        out = []
        try:
            with open(self.world.request_log) as f:
                for line in f:
                    line = line.strip()
                    if line:
                        try:
                            out.append(json.loads(line))
                        except ValueError:
                            pass
        except OSError:
            pass
        return out

    def state(self, account=DEMO, folder=None, bodies=False, items=None):
        import urllib.parse
        import urllib.request
        query = {"account": account}
        if folder:
            query["folder"] = folder
        if items:
            query["items"] = items
        if bodies:
            query["bodies"] = "1"
        url = f"{self.world.service_url}/api/_test/state?" + urllib.parse.urlencode(query)
        with urllib.request.urlopen(url, timeout=10) as answer:
            return json.loads(answer.read().decode())

    def folder(self, name, account=DEMO, bodies=False):
        for folder in self.state(account, bodies=bodies)["folders"]:
            if folder["name"] == name:
                return folder
        return None

    def folder_by_type(self, kind, account=DEMO):
        for folder in self.state(account)["folders"]:
            if folder.get("type") == kind:
                return folder
        return None
