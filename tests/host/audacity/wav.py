"""32-bit float WAV files for the host checks, and a test voice to put through them (Python's standard
library only)."""

import array
import math
import random
import struct
import sys


def write(path, channels, rate):
    """CHANNELS: lists of floats of equal length."""
    frames = len(channels[0])
    data = array.array("f", [0.0]) * (frames * len(channels))
    for c, samples in enumerate(channels):
        data[c::len(channels)] = array.array("f", samples)
    if sys.byteorder != "little":
        data.byteswap()
    payload = data.tobytes()
    fmt = struct.pack("<HHIIHH", 3, len(channels), rate, rate * 4 * len(channels), 4 * len(channels), 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(payload)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(payload)) + payload)


def read(path):
    """Returns (rate, channels) of a 32-bit float WAV file; anything else is an error."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError("%s: not a RIFF/WAVE file" % path)
    fmt = data = None
    i = 12
    while i + 8 <= len(blob):
        cid, size = blob[i:i + 4], struct.unpack("<I", blob[i + 4:i + 8])[0]
        body = blob[i + 8:i + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE and len(body) >= 26:  # WAVE_FORMAT_EXTENSIBLE: the sub-format's tag
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif cid == b"data":
            data = body
        i += 8 + size + (size & 1)
    if fmt is None or data is None:
        raise ValueError("%s: no fmt or data chunk" % path)
    tag, count, rate, _, _, bits = fmt
    if tag != 3 or bits != 32:
        raise ValueError("%s: not 32-bit float (format %d, %d bits)" % (path, tag, bits))
    samples = array.array("f")
    samples.frombytes(data[:len(data) // 4 * 4])
    if sys.byteorder != "little":
        samples.byteswap()
    return rate, [samples[c::count] for c in range(count)]


def voice(seconds, rate, stereo=True, seed=18):
    """A sung vowel line with vibrato, breaths and sibilant bursts: enough to wake every stage."""
    rng = random.Random(seed)
    frames = int(seconds * rate)
    left, right = [0.0] * frames, [0.0] * frames
    phase = 0.0
    for n in range(frames):
        t = n / rate
        note = 196.0 * (1.5 if (t % 1.6) > 0.8 else 1.0)
        f0 = note * (1.0 + 0.012 * math.sin(2 * math.pi * 5.5 * t))
        phase += 2 * math.pi * f0 / rate
        envelope = 0.5 - 0.5 * math.cos(2 * math.pi * min(1.0, (t % 0.8) / 0.8))
        tone = sum(math.sin(k * phase) / k for k in range(1, 9)) * 0.25 * envelope
        hiss = (rng.random() * 2 - 1) * (0.2 if (t % 0.8) > 0.7 else 0.004)
        left[n] = tone + hiss
        right[n] = 0.8 * tone - 0.5 * hiss
    return [left, right] if stereo else [left]


def compare(a, b):
    """Largest absolute difference between two lists of channels of equal shape; raises otherwise."""
    if len(a) != len(b):
        raise AssertionError("%d channels against %d" % (len(a), len(b)))
    worst = 0.0
    where = None
    for c, (x, y) in enumerate(zip(a, b)):
        if len(x) != len(y):
            raise AssertionError("channel %d: %d frames against %d" % (c, len(x), len(y)))
        for n, (p, q) in enumerate(zip(x, y)):
            d = abs(p - q)
            if d > worst or d != d:
                worst, where = d, (c, n)
    return worst, where
