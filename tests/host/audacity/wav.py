"""32-bit float WAV files for the host checks, and a test voice to put through them (Python's standard
library only). Files are compared by vst3_check --compare."""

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

