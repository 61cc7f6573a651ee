#!/usr/bin/env python3
"""Writes the application's own sound effects as small WAV files.

The sounds are made here, not recorded: a new-mail chime of two short
notes (a fifth apart, each with a quick attack and an exponential decay),
16-bit mono PCM at 22,050 Hz. The output is the same on every run, so the
committed files can be checked against this script.

usage: gen_sound_effects.py <output folder>
"""
import math
import os
import struct
import sys
import wave

RATE = 22050


def note(frequency, seconds, volume):
    samples = []
    count = int(RATE * seconds)
    attack = int(RATE * 0.005)
    for i in range(count):
        t = i / RATE
        envelope = min(1.0, i / attack) * math.exp(-6.0 * t / seconds)
        # A little of the octave above makes it a bell rather than a beep.
        tone = math.sin(2 * math.pi * frequency * t) + 0.3 * math.sin(4 * math.pi * frequency * t)
        samples.append(volume * envelope * tone / 1.3)
    return samples


def write(path, samples):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(round(s * 32767))) for s in samples))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    chime = note(880.0, 0.12, 0.45) + note(1318.5, 0.28, 0.45)
    write(os.path.join(folder, "mail_incomming_arrived.wav"), chime)


if __name__ == "__main__":
    main()
