#!/usr/bin/env python3
"""wav_check.py FILE.WAV: prints the sounding stretches of a mono 16-bit WAV,
one a line: start and length in milliseconds and the frequency from a count
of zero crossings. A stretch ends at 10 ms of silence."""
import sys
import wave

with wave.open(sys.argv[1]) as w:
    rate = w.getframerate()
    assert w.getnchannels() == 1 and w.getsampwidth() == 2
    raw = w.readframes(w.getnframes())
samples = [int.from_bytes(raw[i:i + 2], "little", signed=True) for i in range(0, len(raw), 2)]

gap = rate // 100
stretches, start, quiet = [], None, 0
for i, s in enumerate(samples + [0] * gap):
    if abs(s) > 300:
        if start is None:
            start = i
        quiet = 0
        last = i
    elif start is not None:
        quiet += 1
        if quiet >= gap:
            stretches.append((start, last))
            start = None
for a, b in stretches:
    seg = samples[a:b + 1]
    crossings = sum(1 for x, y in zip(seg, seg[1:]) if (x < 0) != (y < 0))
    seconds = len(seg) / rate
    print(f"{a * 1000 // rate} {round(seconds * 1000)} {round(crossings / 2 / seconds)}")
