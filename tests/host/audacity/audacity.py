"""Drives Debian's Audacity 3.2 through its mod-script-pipe module, headless and repeatable.

Each session gets a folder of its own: a fresh configuration (the scripting module enabled, temporary
files and exports kept inside the folder, 32-bit float WAV export), a virtual X display of its own
(Xvfb picks a free number) and an LV2 search path holding only the bundles given. Audacity's scripting
pipes have fixed names (/tmp/audacity_script_pipe.{to,from}.UID), so the caller runs in a mount
namespace with a private /tmp (see private_tmp()); two sessions never share a pipe.

    with Audacity(work, lv2_bundles=[bundle]) as aud:
        aud.do('Import2: Filename="%s"' % wav)
        aud.do('SelectAll:')
        aud.do('Tembrio:')
        aud.do('Export2: Filename="%s" NumChannels=2' % out)

Commands that fail raise CommandFailed with Audacity's answer; a command without an answer in its time
raises TimeoutError, and the log of Audacity's output is named in both.
"""

import base64
import datetime
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import time

AUDACITY = os.environ.get("TEMBRIO_AUDACITY_CMD", "audacity").split()
SCRIPT_MODULE = "/usr/lib/audacity/modules/mod-script-pipe.so"


_STATUS = re.compile(rb"BatchCommand finished: ([^\n]*)\n\n")


class CommandFailed(RuntimeError):
    pass


class _Busy(Exception):
    pass


def private_tmp(argv):
    """Runs this program again in a mount namespace of its own with an empty /tmp (needs root or user
    namespaces). Returns only inside the namespace, or when one cannot be made or any of `argv` (this
    program and the folders it is given) lies under /tmp (then the caller shares /tmp with the machine and
    takes a lock instead)."""
    if os.environ.get("TEMBRIO_PRIVATE_TMP") == "1":
        return True
    if shutil.which("unshare") is None:
        return False
    # A checkout or build folder under /tmp would vanish behind the empty one.
    for path in argv:
        real = os.path.realpath(path)
        if real == "/tmp" or real.startswith("/tmp/"):
            return False
    env = dict(os.environ, TEMBRIO_PRIVATE_TMP="1")
    inner = 'mount -t tmpfs -o mode=1777 tmpfs /tmp && exec "$@"'
    for prefix in (["unshare", "--mount", "--propagation", "private"],
                   ["unshare", "--user", "--map-root-user", "--mount", "--propagation", "private"]):
        probe = subprocess.run(prefix + ["sh", "-c", "mount -t tmpfs tmpfs /tmp"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        if probe.returncode == 0:
            status = subprocess.call(prefix + ["sh", "-c", inner, "sh", sys.executable] + argv, env=env)
            sys.exit(status)
    return False


def _module_time(path):
    # Audacity keeps a module enabled only while its file's time equals the one noted in the
    # configuration (local time, whole seconds).
    return datetime.datetime.fromtimestamp(int(os.stat(path).st_mtime)).strftime("%Y-%m-%dT%H:%M:%S")


def control_ports(ttl_path):
    """The input control ports of an LV2 description written the way our generator writes it:
    [(symbol, name, default)] in port order."""
    with open(ttl_path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"lv2:scalePoint \[[^\[\]]*\] ;", "", text)  # the only nested brackets
    ports = []
    for block in re.findall(r"\[([^\[\]]*)\]", text):
        if "lv2:InputPort" not in block or "lv2:ControlPort" not in block:
            continue
        symbol = re.search(r'lv2:symbol "([^"]*)"', block).group(1)
        name = re.search(r'lv2:name "([^"]*)"', block).group(1)
        default = float(re.search(r"lv2:default ([-0-9.eE+]+)", block).group(1))
        ports.append((symbol, name, default))
    return ports


def preset_parameters(ports, values):
    """Audacity's text of an LV2 effect's settings: every input control port by its name (spaces as
    underscores) with its value; VALUES (by symbol) over the defaults. Audacity takes no fewer."""
    unknown = set(values) - {symbol for symbol, _, _ in ports}
    if unknown:
        raise KeyError("no such ports: %s" % ", ".join(sorted(unknown)))
    return " ".join('%s="%s"' % (name.replace(" ", "_"), "%.9g" % values.get(symbol, default))
                    for symbol, name, default in sorted(ports, key=lambda port: port[1]))


class Xvfb:
    """A virtual display of its own; the server picks a free number."""

    def __init__(self, log_path):
        read_fd, write_fd = os.pipe()
        self.log = open(log_path, "wb")
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x900x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_fd], [], [], 0.5)
            if ready:
                chunk = os.read(read_fd, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_fd)
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start (log: %s)" % log_path)
        self.display = ":" + number.decode().strip()

    def stop(self):
        _stop_group(self.proc)
        self.log.close()


def _stop_group(proc, grace=5.0):
    """Ends the process group PROC leads: gently, then for good."""
    if proc is None or proc.poll() is not None:
        return
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


class Audacity:
    def __init__(self, work, lv2_bundles=(), start_timeout=90.0, settings=None, user_presets=None):
        """WORK: an empty folder of the session's own. LV2_BUNDLES: bundle folders Audacity may load
        (linked into a search folder of their own). SETTINGS: extra lines for audacity.cfg, as
        {group: {key: value}}. USER_PRESETS: {(effect_id, name): parameters} written where Audacity
        keeps its user presets, for 'EFFECT: Use_Preset="User Preset:NAME"'; EFFECT_ID is Audacity's
        plug-in identifier (for an LV2 effect "Effect_LV2_<author>_<name>")."""
        self.work = os.path.abspath(work)
        self.lv2_bundles = list(lv2_bundles)
        self.start_timeout = start_timeout
        self.settings = settings or {}
        self.user_presets = user_presets or {}
        self.proc = None
        self.xvfb = None
        self.to_fd = self.from_fd = None
        self.pending = b""
        self.log_path = os.path.join(self.work, "audacity.log")

    # -- set-up -------------------------------------------------------------------------------------
    def _write_config(self):
        config = os.path.join(self.home, ".config", "audacity")
        os.makedirs(config)
        groups = {
            "": {"PrefsVersion": "1.1.1r1"},
            "Version": {"Major": "3", "Minor": "2", "Micro": "4"},
            "Module": {"mod-script-pipe": "1"},  # enabled
            "ModulePath": {"mod-script-pipe": SCRIPT_MODULE},
            "ModuleDateTime": {"mod-script-pipe": _module_time(SCRIPT_MODULE)},
            "Directories": {"TempDir": os.path.join(self.work, "projekty"),
                            "Export/Default": self.work, "Export/LastUsed": self.work},
            "GUI": {"ShowSplashScreen": "0"},
            # WAV, 32-bit float samples (libsndfile's SF_FORMAT_WAV | SF_FORMAT_FLOAT).
            "FileFormats": {"ExportFormat_SF1": str(0x10006)},
            "FileFormats/ExportFormat_SF1_Type": {"WAV_10000": "6"},
        }
        for group, values in self.settings.items():
            groups.setdefault(group, {}).update(values)
        lines = []
        for group, values in groups.items():
            if group:
                lines.append("[%s]" % group)
            lines += ["%s=%s" % item for item in values.items()]
        with open(os.path.join(config, "audacity.cfg"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        # Effect settings live in groups named by the base64 of the plug-in's identifier, written with
        # wxFileConfig's escapes.
        lines = ["pluginsettingsversion=1.0", "[pluginsettings]"]
        for (effect, name), parameters in self.user_presets.items():
            group = base64.b64encode(effect.encode("utf-8")).decode().replace("=", "\\=")
            lines += ["[pluginsettings/base64\\:%s/private/UserPresets/%s]" % (group, name),
                      "Parameters=" + parameters]
        with open(os.path.join(config, "pluginsettings.cfg"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

    def start(self):
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)
        os.makedirs(os.path.join(self.work, "projekty"))
        self._write_config()
        lv2 = os.path.join(self.work, "lv2")
        os.makedirs(lv2)
        for bundle in self.lv2_bundles:
            os.symlink(os.path.abspath(bundle), os.path.join(lv2, os.path.basename(bundle.rstrip("/"))))
        # Audacity's LV2 search path has a relative entry ("lv2" beside the working folder), and lilv
        # crashes on a bundle found through one: the working folder is an empty one.
        cwd = os.path.join(self.work, "cwd")
        os.makedirs(cwd)
        empty = os.path.join(self.work, "brak")
        os.makedirs(empty)

        self.xvfb = Xvfb(os.path.join(self.work, "xvfb.log"))
        env = dict(os.environ)
        env.update(DISPLAY=self.xvfb.display, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"), LV2_PATH=lv2, LADSPA_PATH=empty,
                   VST_PATH=empty, VST3_PATH=empty, NO_AT_BRIDGE="1", GTK_A11Y="none", LANG="C.UTF-8",
                   LC_ALL="C.UTF-8")
        env.pop("SESSION_MANAGER", None)
        uid = os.getuid()
        self.to_path = "/tmp/audacity_script_pipe.to.%d" % uid
        self.from_path = "/tmp/audacity_script_pipe.from.%d" % uid
        for path in (self.to_path, self.from_path):
            if os.path.exists(path):
                os.remove(path)
        self.log = open(self.log_path, "wb")
        self.proc = subprocess.Popen(AUDACITY, cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        self._connect(time.monotonic() + self.start_timeout)
        return self

    def _connect(self, deadline):
        while not (os.path.exists(self.to_path) and os.path.exists(self.from_path)):
            self._check_alive()
            if time.monotonic() > deadline:
                raise TimeoutError("Audacity made no scripting pipes in %.0f s (log: %s)"
                                   % (self.start_timeout, self.log_path))
            time.sleep(0.1)
        # Opened for reading and writing, neither open waits for the other side, and the server's own
        # opens (to, then from) go through whenever it gets to them. The pipes stay open to the end: the
        # module's server makes them anew whenever its client leaves.
        self.to_fd = os.open(self.to_path, os.O_RDWR)
        self.from_fd = os.open(self.from_path, os.O_RDWR)
        # Until Audacity has finished starting, a command gets an empty line for its answer; it is sent
        # again until a real answer comes.
        while True:
            os.write(self.to_fd, b"Help: Command=Help\n")
            try:
                self._answer("Help", deadline, empty_is_busy=True)
                return
            except _Busy:
                time.sleep(0.25)

    def snapshot(self, name):
        """The display as a PNG in the session's folder (for a failure's report); returns its path."""
        path = os.path.join(self.work, name + ".png")
        if self.xvfb is not None and shutil.which("import"):
            subprocess.run(["import", "-window", "root", path], env=dict(os.environ, DISPLAY=self.xvfb.display),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
        return path

    def _check_alive(self):
        if self.proc.poll() is not None:
            raise RuntimeError("Audacity ended with status %s (log: %s)" % (self.proc.returncode, self.log_path))

    # -- commands -----------------------------------------------------------------------------------
    def do(self, command, timeout=120.0):
        """Sends one scripting command; returns its answer without the closing status line."""
        os.write(self.to_fd, (command + "\n").encode("utf-8"))
        return self._answer(command, time.monotonic() + timeout)

    def _answer(self, command, deadline, empty_is_busy=False):
        while True:
            if empty_is_busy and self.pending.startswith(b"\n"):
                self.pending = self.pending[1:]
                raise _Busy()
            match = _STATUS.search(self.pending)
            if match:
                body = self.pending[:match.start()].decode("utf-8", "replace").rstrip("\n")
                status = match.group(1).decode("utf-8", "replace")
                self.pending = self.pending[match.end():]
                if status == "OK":
                    return body
                raise CommandFailed("%s -> %s\n%s" % (command, status, body))
            self._check_alive()
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("%s: no answer in time (log: %s, screen: %s)"
                                   % (command, self.log_path, self.snapshot("bez-odpowiedzi")))
            ready, _, _ = select.select([self.from_fd], [], [], min(left, 0.5))
            if ready:
                self.pending += os.read(self.from_fd, 65536)

    # -- tear-down ----------------------------------------------------------------------------------
    def quit(self, timeout=60.0):
        """Saves the project into the session's folder (so no question stops the exit) and exits."""
        if self.proc is None or self.proc.poll() is not None:
            return
        # Audacity asks whether to save a changed project, even an empty one, and refuses to save an
        # empty one: the project gets a track if it has none, and is saved.
        if self.do("GetInfo: Type=Tracks Format=JSON").strip() in ("", "[]", "[ ]"):
            self.do("NewMonoTrack:")
        self.do('SaveProject2: Filename="%s"' % os.path.join(self.work, "koniec.aup3"))
        os.write(self.to_fd, b"Exit:\n")
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError("Audacity did not exit in %.0f s after Exit (log: %s, screen: %s)"
                               % (timeout, self.log_path, self.snapshot("bez-wyjscia")))

    def close(self):
        for fd in (self.to_fd, self.from_fd):
            if fd is not None:
                os.close(fd)
        self.to_fd = self.from_fd = None
        _stop_group(self.proc)
        if self.xvfb is not None:
            self.xvfb.stop()
            self.xvfb = None
        if getattr(self, "log", None) is not None:
            self.log.close()
            self.log = None

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.close()
            raise

    def __exit__(self, kind, value, trace):
        try:
            if kind is None:
                self.quit()
        finally:
            self.close()
        return False
