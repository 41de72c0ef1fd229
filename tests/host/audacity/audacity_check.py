#!/usr/bin/env python3
"""Tembrio's LV2 bundle applied as an effect in Debian's Audacity 3.2, driven through mod-script-pipe on
a virtual display: a stereo voice is imported, selected, put through the effect and exported as 32-bit
float WAV. Its result must equal the renderer's output for the same file and settings, sample for
sample:
  - with the effect's defaults (the settings of a first use);
  - with a user preset (echo and warmth on, other knobs moved) applied by name, the way Audacity's
    scripting sets an LV2 effect's parameters (a parameter list in the command itself is ignored);
  - with the bundle's preset "Rock" (reverb Hall), from the first sample: Audacity sets only port
    values and restores no state, so the source arrives on its port, before the first block;
  - applied again with the settings it kept (port values only): still Rock with its Hall;
  - with a user preset that picks the reverb source Hall on its port;
  - on a mono track through the mono variant "Tembrio (mono)", whose result must equal the renderer's
    `--mono` output for the mono file.
    audacity_check.py SOURCE_DIR BUILD_DIR
Exit status 77 (skipped) when Audacity, Xvfb or unshare/flock is missing. TEMBRIO_KEEP=1 keeps the work
folder (logs, exports, screenshots of a failure) under the build folder and prints its path."""

import fcntl
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import audacity  # noqa: E402
import wav  # noqa: E402

RATE = 48000
EFFECT_ID = "Effect_LV2_Zorvela_Tembrio"
PRESET = {"echo_wl": 1, "ciep_wl": 1, "cieplo": 62, "czas_echa": 20, "wielkosc": 71, "poglos": 40, "dub_wl": 0}


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: audacity_check.py SOURCE_DIR BUILD_DIR")
    build = os.path.abspath(sys.argv[2])
    for tool in ("audacity", "Xvfb"):
        if shutil.which(tool) is None:
            print("SKIP: %s missing (Debian packages audacity, xvfb)" % tool)
            return 77
    if not os.path.exists(audacity.SCRIPT_MODULE):
        print("SKIP: Audacity's scripting module %s missing" % audacity.SCRIPT_MODULE)
        return 77
    bundle = os.path.join(build, "Tembrio.lv2")
    renderer = os.path.join(build, "tembrio")
    compare = os.path.join(build, "tests", "host", "check", "vst3_check")

    if not audacity.private_tmp([os.path.abspath(__file__)] + sys.argv[1:]):
        # No namespace of our own: the pipes' fixed names are shared with the machine, one session at
        # a time.
        lock = open(os.path.join(tempfile.gettempdir(), "tembrio-audacity.lock"), "w")
        fcntl.flock(lock, fcntl.LOCK_EX)
    keep = bool(os.environ.get("TEMBRIO_KEEP"))
    work = tempfile.mkdtemp(prefix="audacity-check-", dir=build if keep else None)
    try:
        return check(work, bundle, renderer, compare)
    finally:
        if keep:
            print("work folder kept: %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def render(renderer, source, target, values):
    command = [renderer, "--ogon", "0"]
    for symbol, value in values.items():
        if symbol == "styl":
            command += ["--styl", value]
        elif symbol == "mono":
            command += ["--mono"]
        elif symbol == "zrodlo":
            command += ["--zrodlo", ("serafa", "hall", "plik")[value]]
        else:
            command += ["--ustaw", "%s=%s" % (symbol, value)]
    subprocess.run(command + [source, target], check=True, stdout=subprocess.DEVNULL)


def compared(compare, options, a, b):
    """vst3_check --compare on two files: (passed, its one line)."""
    result = subprocess.run([compare, "--compare"] + options + [a, b], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, universal_newlines=True)
    return result.returncode == 0, result.stdout.strip()


def check(work, bundle, renderer, compare):
    source = os.path.join(work, "glos.wav")
    wav.write(source, wav.voice(3.0, RATE), RATE)
    mono_source = os.path.join(work, "glos-mono.wav")
    wav.write(mono_source, wav.voice(3.0, RATE, stereo=False), RATE)
    ports = audacity.control_ports(os.path.join(bundle, "Tembrio.ttl"))
    hall = dict(PRESET, zrodlo=1)
    presets = {(EFFECT_ID, "Sprawdzenie"): audacity.preset_parameters(ports, PRESET),
               (EFFECT_ID, "Hall"): audacity.preset_parameters(ports, hall)}
    cases = [("domyslne", "Tembrio:", {}),
             ("preset", 'Tembrio: Use_Preset="User Preset:Sprawdzenie"', PRESET),
             ("styl", 'Tembrio: Use_Preset="Factory Preset:Rock"', {"styl": "Rock"}),
             ("ponownie", "Tembrio:", {"styl": "Rock"}),
             ("zrodlo", 'Tembrio: Use_Preset="User Preset:Hall"', hall),
             ("mono", "Tembrio(mono):", {"mono": True})]
    session = os.path.join(work, "audacity")
    os.makedirs(session)
    with audacity.Audacity(session, lv2_bundles=[bundle], user_presets=presets) as aud:
        for name, command, values in cases:
            mono = "mono" in values
            aud.do('Import2: Filename="%s"' % (mono_source if mono else source))
            aud.do("SelectAll:")
            aud.do(command)
            aud.do('Export2: Filename="%s" NumChannels=%d' % (os.path.join(work, name + ".wav"), 1 if mono else 2))
            aud.do("SelectAll:")
            aud.do("RemoveTracks:")
    print("Audacity applied Tembrio %d times and exited" % len(cases))

    # Each export against the renderer's output: the same bits, whole, equally shaped and with signal (the
    # renderer's output keeps the source's rate, RATE).
    failed = 0
    exports = [os.path.join(work, name + ".wav") for name, _, _ in cases]
    for (name, _, values), export in zip(cases, exports):
        expected = os.path.join(work, name + "-render.wav")
        render(renderer, mono_source if "mono" in values else source, expected, values)
        ok, line = compared(compare, [], export, expected)
        print("%s: %s" % (name, line))
        failed += not ok
    # The settings must sound different, or a preset or the source was not applied at all.
    for a, b in ((0, 1), (0, 2), (1, 4)):
        ok, line = compared(compare, ["--differ", "1e-3"], exports[a], exports[b])
        print("%s against %s: %s" % (cases[b][0], cases[a][0], line))
        failed += not ok
    if failed:
        return 1
    print("PASS: Audacity's results equal the renderer's bit for bit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
