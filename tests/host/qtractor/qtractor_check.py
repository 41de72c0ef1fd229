#!/usr/bin/env python3
"""Tembrio's LV2 plug-in in a Qtractor 0.9 session: a session file we write (one audio track with the
plug-in, echo switched on, the reverb source "hall" and a user's WAV file in its state) is opened by
Qtractor on a JACK server of its own (dummy driver) and a virtual display, saved through the signal
Qtractor saves on (SIGUSR1), closed, and opened and saved again. After each save the session must hold
the plug-in's state with both values and the port values we set.

    qtractor_check.py SOURCE_DIR BUILD_DIR STUB_LIBRARY [--stan lilv|klucze]

--stan lilv (the default) writes the state as Qtractor itself saves it: one lilv state (Turtle),
compressed, under the key "urn:qtractor:state#key". --stan klucze writes it the way sessions of
earlier Qtractor versions hold it: one config entry per state key, strings as plain text, the path with
the atom:Path type. Qtractor hands such values to the plug-in without their terminating NUL (the size
it gives is the text's length); a restore that demands the NUL drops both and the next save writes the
defaults (poglos_zrodlo "", no file) - the way this form fails today. CTest runs the first form.

STUB_LIBRARY: the stand-in ALSA sequencer (alsa_seq_stub.c), preloaded when the machine has no
/dev/snd/seq (Qtractor opens no session without a MIDI engine).
Exit status 77 (skipped) when Qtractor, jackd, Xvfb or the X tools are missing. TEMBRIO_KEEP=1 keeps the
work folder (sessions, logs, screenshots) under the build folder and prints its path."""

import base64
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "audacity"))
import audacity  # noqa: E402  (the virtual display and the port table of our LV2 description)

URI = "https://zorvela.example/tembrio"
STATE_KEY = "urn:qtractor:state#key"
STATE_TYPE = "urn:qtractor:state#type"
ATOM_PATH = "http://lv2plug.in/ns/ext/atom#Path"
PORTS = {"echo_wl": 1, "wielkosc": 71, "glosnosc": 64}  # port values set in the session, by symbol


def lilv_state(ir_path):
    """The plug-in's state as Qtractor stores it (a lilv state with the port values, compressed by
    qCompress: a 4-byte big-endian length and zlib; then base64)."""
    ports = " , ".join('[ lv2:symbol "%s" ; pset:value %s ]' % (symbol, float(value))
                       for symbol, value in PORTS.items())
    ttl = ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "<urn:qtractor:state>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\tlv2:port %s ;\n"
           "\tstate:state [\n\t\t<%s#poglos_wav> <file://%s> ;\n\t\t<%s#poglos_zrodlo> \"hall\"\n\t] .\n"
           % (URI, ports, URI, ir_path, URI)).encode("utf-8")
    blob = base64.b64encode(struct.pack(">I", len(ttl)) + zlib.compress(ttl)).decode()
    return '      <config key="%s" type="%s">%s</config>\n' % (STATE_KEY, STATE_TYPE, blob)


def key_configs(ir_path):
    return ('      <config key="%s#poglos_zrodlo">hall</config>\n'
            '      <config key="%s#poglos_wav" type="%s">%s</config>\n' % (URI, URI, ATOM_PATH, escape(ir_path)))


def session_xml(folder, configs, ports):
    params = "".join('      <param index="%d" name="%s">%g</param>\n' % (index, escape(name), value)
                     for index, name, value in ports)
    return """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="Qtractor 0.9.31" name="sesja">
 <properties>
  <directory>%s</directory>
  <sample-rate>48000</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <devices>
  <audio-engine>
   <audio-bus name="Master" mode="duplex">
    <monitor>false</monitor>
    <channels>2</channels>
    <auto-connect>false</auto-connect>
   </audio-bus>
  </audio-engine>
 </devices>
 <tracks>
  <track name="Glos" type="audio">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <plugins>
    <plugin type="LV2">
     <filename>%s</filename>
     <index>0</index>
     <label>Tembrio</label>
     <activated>true</activated>
     <configs>
%s     </configs>
     <params>
%s     </params>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
""" % (escape(folder), URI, configs, params)


def saved_plugin(path):
    """(state Turtle or None, per-key configs, {port name: value} of <params>) of the plug-in in a saved
    session."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    plugin = re.search(r'<plugin type="LV2">(.*?)</plugin>', text, re.S)
    if plugin is None:
        raise AssertionError("no LV2 plug-in in %s" % path)
    body = plugin.group(1)
    state = None
    configs = {}
    for attributes, value in re.findall(r"<config\s([^>]*)>(.*?)</config>", body, re.S):
        key = re.search(r'key="([^"]*)"', attributes).group(1)
        if key == STATE_KEY:
            raw = base64.b64decode("".join(value.split()))
            state = zlib.decompress(raw[4:]).decode("utf-8")
        else:
            configs[key] = value
    params = {name: float(value) for name, value in
              re.findall(r'<param index="\d+" name="([^"]*)">([^<]*)</param>', body)}
    return state, configs, params


def state_ports(state):
    """{symbol: value} of the port values in a saved lilv state."""
    return {symbol: float(value) for symbol, value in
            re.findall(r'lv2:symbol "([^"]*)" ;\s*pset:value ([-0-9.eE+]+)', state)}


def state_values(state):
    """The two states' values in a saved lilv state: {"poglos_zrodlo": text, "poglos_wav": path}."""
    values = {}
    match = re.search(r'<%s#poglos_zrodlo> "((?:[^"\\]|\\.)*)"' % re.escape(URI), state)
    if match:
        values["poglos_zrodlo"] = match.group(1)
    match = re.search(r"<%s#poglos_wav> <file://([^>]*)>" % re.escape(URI), state)
    if match:
        values["poglos_wav"] = match.group(1)
    return values


class Qtractor:
    """One Qtractor process on a session file; the display and JACK server are the caller's."""

    def __init__(self, work, session, env, name):
        self.session = session
        self.work = work
        self.name = name
        self.log = open(os.path.join(work, name + ".log"), "wb")
        cwd = os.path.join(work, "cwd")
        os.makedirs(cwd, exist_ok=True)
        self.env = env
        self.proc = subprocess.Popen(["qtractor", session], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)

    def windows(self):
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, capture_output=True, text=True).stdout
        return re.findall(r'^\s+0x[0-9a-f]+ "([^"]*)"', tree, re.M)

    def wait_open(self, timeout=60.0):
        """Waits for the main window to carry the session's file; fails on Qtractor's error box."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("%s: Qtractor ended with status %d" % (self.name, self.proc.returncode))
            names = self.windows()
            if any(n.startswith("Error") for n in names):
                raise RuntimeError("%s: Qtractor shows an error box (screen: %s)" % (self.name, self.snapshot()))
            if any(n.startswith(self.session) and n.endswith("Qtractor") for n in names):
                return
            time.sleep(0.25)
        raise TimeoutError("%s: no window for session %s (windows %s, screen: %s)"
                           % (self.name, self.session, self.windows(), self.snapshot()))

    def save(self, timeout=30.0):
        """Saves the session through SIGUSR1 and waits until the file has been written anew."""
        before = os.stat(self.session).st_mtime_ns
        with open(self.session, "rb") as f:
            content = f.read()
        os.kill(self.proc.pid, signal.SIGUSR1)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            time.sleep(0.25)
            if os.stat(self.session).st_mtime_ns == before:
                continue
            with open(self.session, "rb") as f:
                now = f.read()
            if now != content and now.rstrip().endswith(b"</session>"):
                return
        raise TimeoutError("%s: Qtractor did not save on SIGUSR1 (screen: %s)" % (self.name, self.snapshot()))

    def quit(self, timeout=30.0):
        os.kill(self.proc.pid, signal.SIGTERM)
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError("%s: Qtractor did not exit on SIGTERM (screen: %s)" % (self.name, self.snapshot()))

    def snapshot(self):
        path = os.path.join(self.work, self.name + ".png")
        if shutil.which("import"):
            subprocess.run(["import", "-window", "root", path], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30)
        return path

    def close(self):
        audacity._stop_group(self.proc)
        self.log.close()


def start_jack(work, env):
    name = "tembrio-qtractor-%d" % os.getpid()
    env.update(JACK_DEFAULT_SERVER=name, JACK_NO_START_SERVER="1")
    log = open(os.path.join(work, "jack.log"), "wb")
    proc = subprocess.Popen(["jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"], env=env,
                            stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    if subprocess.run(["jack_wait", "-s", name, "-w", "-t", "20"], env=env, stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode:
        audacity._stop_group(proc)
        raise RuntimeError("jackd did not start")
    return proc


def check(work, source, build, stub, form):
    bundle = os.path.join(build, "Tembrio.lv2")
    ports = audacity.control_ports(os.path.join(bundle, "Tembrio.ttl"))
    index = {symbol: (4 + i, name) for i, (symbol, name, _) in enumerate(ports)}
    ir = os.path.join(work, "sala.wav")
    shutil.copy(os.path.join(source, "resources", "hall.wav"), ir)
    folder = os.path.join(work, "sesja")
    os.makedirs(folder)
    session = os.path.join(folder, "sesja.qtr")
    configs = lilv_state(ir) if form == "lilv" else key_configs(ir)
    with open(session, "w", encoding="utf-8") as f:
        f.write(session_xml(folder, configs, [(index[s][0], index[s][1], v) for s, v in PORTS.items()]))

    lv2 = os.path.join(work, "lv2")
    os.makedirs(lv2)
    os.symlink(bundle, os.path.join(lv2, "Tembrio.lv2"))
    home = os.path.join(work, "home")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local", "share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_RUNTIME_DIR=os.path.join(work, "run"), LV2_PATH=lv2 + ":/usr/lib/lv2", QT_QPA_PLATFORM="xcb",
               NO_AT_BRIDGE="1", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    if not os.path.exists("/dev/snd/seq"):
        env["LD_PRELOAD"] = stub
    display = audacity.Xvfb(os.path.join(work, "xvfb.log"))
    env["DISPLAY"] = display.display
    jack = None
    failed = 0
    try:
        jack = start_jack(work, env)
        for run in ("otwarcie", "ponowne-otwarcie"):
            qt = Qtractor(work, session, env, run)
            try:
                qt.wait_open()
                time.sleep(1.0)  # the plug-in's state restored and the engine running before the save
                qt.save()
                shutil.copy(session, os.path.join(work, run + ".qtr"))
                qt.quit()
            finally:
                qt.close()
            state, keys, params = saved_plugin(session)
            if state is None:
                print("%s: the saved session holds no plug-in state (configs %s)" % (run, keys))
                failed += 1
                continue
            values = state_values(state)
            print("%s: saved state poglos_zrodlo=%r poglos_wav=%r" % (run, values.get("poglos_zrodlo"),
                                                                     values.get("poglos_wav")))
            if values.get("poglos_zrodlo") != "hall" or values.get("poglos_wav") != ir:
                print("%s: the reverb source or file was lost; the saved state:\n%s" % (run, state))
                failed += 1
            # Qtractor keeps the port values in the state it saves (and no <params> then).
            saved = state_ports(state)
            wrong = ["%s=%s" % (symbol, saved.get(symbol)) for symbol, value in PORTS.items()
                     if saved.get(symbol) != value]
            if wrong:
                print("%s: port values not kept: %s" % (run, ", ".join(wrong)))
                failed += 1
    finally:
        audacity._stop_group(jack)
        display.stop()
    if failed:
        return 1
    print("PASS: Qtractor kept the reverb source, the file and the port values through save and reopen")
    return 0


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--stan")]
    form = "lilv"
    for a in sys.argv[1:]:
        if a.startswith("--stan="):
            form = a.split("=", 1)[1]
    if len(args) != 3 or form not in ("lilv", "klucze"):
        sys.exit("usage: qtractor_check.py SOURCE_DIR BUILD_DIR STUB_LIBRARY [--stan=lilv|klucze]")
    source, build, stub = (os.path.abspath(a) for a in args)
    for tool in ("qtractor", "jackd", "jack_wait", "Xvfb", "xwininfo"):
        if shutil.which(tool) is None:
            print("SKIP: %s missing (Debian packages qtractor, jackd2, xvfb, x11-utils)" % tool)
            return 77
    keep = bool(os.environ.get("TEMBRIO_KEEP"))
    work = tempfile.mkdtemp(prefix="qtractor-check-", dir=build if keep else None)
    try:
        return check(work, source, build, stub, form)
    finally:
        if keep:
            print("work folder kept: %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
