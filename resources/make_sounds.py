#!/usr/bin/env python3
"""Makes the program's named sounds (media/<NAME>.wav): short tones, 16-bit mono PCM at 22050
samples a second, that the program plays from its media folder when sounds are on.

The generated files are kept in the repository, so the build needs nothing of this script; run
it again after changing the table below:

    python3 resources/make_sounds.py            rewrites media/*.wav
    python3 resources/make_sounds.py --table    prints the table for resources/DECISIONS.md

Every sound is a sum of tones, each with a start, a length, a pitch that may glide, a loudness and
a decay, so the files come out the same on every run. Python's standard library only."""
import math
import os
import struct
import sys
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 22050
PEAK = 0.8  # the loudest sample of a file, as a share of full scale

# A partial: (start s, length s, frequency Hz at the start, at the end, loudness, decay per s,
# shape). The shapes: 'sine', 'bell' (a sine with the inharmonic overtones of a small bell) and
# 'buzz' (odd harmonics, a soft square).
SOUNDS = {
    'CHIME': ("entries a note still lacks, a refused password",
              [(0.0, 0.7, 1318.5, 1318.5, 1.0, 6.0, 'bell')]),
    'CHIMES': ("help boxes",
               [(0.0, 0.5, 1318.5, 1318.5, 1.0, 7.0, 'bell'),
                (0.18, 0.5, 1046.5, 1046.5, 0.9, 7.0, 'bell'),
                (0.36, 0.7, 784.0, 784.0, 0.8, 5.5, 'bell')]),
    'ERROR': ("error boxes and error lines",
              [(0.0, 0.14, 392.0, 392.0, 1.0, 4.0, 'buzz'),
               (0.16, 0.22, 311.1, 311.1, 1.0, 6.0, 'buzz')]),
    'CLICK': ("message boxes, short notices in the status bar",
              [(0.0, 0.03, 2200.0, 1400.0, 1.0, 140.0, 'sine'),
               (0.0, 0.03, 4400.0, 2800.0, 0.3, 200.0, 'sine')]),
    'DOOM': ("network message boxes",
             [(0.0, 0.9, 196.0, 98.0, 1.0, 2.5, 'buzz'),
              (0.0, 0.9, 98.0, 49.0, 0.5, 2.5, 'sine')]),
    'ALERT': ("system errors, records in use elsewhere",
              [(0.0, 0.09, 1760.0, 1760.0, 1.0, 10.0, 'sine'),
               (0.13, 0.09, 1760.0, 1760.0, 1.0, 10.0, 'sine'),
               (0.26, 0.09, 1760.0, 1760.0, 1.0, 10.0, 'sine')]),
    'DOOO': ("entries that cannot be used or written",
             [(0.0, 0.55, 330.0, 220.0, 1.0, 3.5, 'sine'),
              (0.0, 0.55, 660.0, 440.0, 0.25, 5.0, 'sine')]),
    'DING': ("the suggestion box asking for a comment",
             [(0.0, 0.5, 1568.0, 1568.0, 1.0, 8.0, 'bell')]),
}


def partial_value(t, f0, f1, length, shape):
    """The wave of one partial at time t into it, its pitch gliding from f0 to f1."""
    # The phase of a linear glide: the integral of the frequency.
    phase = 2 * math.pi * (f0 * t + (f1 - f0) * t * t / (2 * length))
    if shape == 'sine':
        return math.sin(phase)
    if shape == 'bell':
        return (math.sin(phase) + 0.5 * math.sin(2.76 * phase) * math.exp(-8 * t)
                + 0.25 * math.sin(5.4 * phase) * math.exp(-14 * t)) / 1.75
    if shape == 'buzz':
        return sum(math.sin(k * phase) / k for k in (1, 3, 5, 7)) / 1.2
    raise SystemExit(f'unknown shape {shape}')


def render(partials):
    length = max(start + dur for start, dur, *_ in partials)
    samples = [0.0] * int(length * RATE + 0.5)
    for start, dur, f0, f1, loud, decay, shape in partials:
        first, count = int(start * RATE), int(dur * RATE)
        attack = max(1, int(0.004 * RATE))
        release = max(1, int(0.012 * RATE))
        for i in range(count):
            t = i / RATE
            envelope = loud * math.exp(-decay * t)
            envelope *= min(1.0, i / attack, (count - i) / release)  # no clicks at the edges
            samples[first + i] += envelope * partial_value(t, f0, f1, dur, shape)
    top = max(abs(s) for s in samples) or 1.0
    return [round(s / top * PEAK * 32767) for s in samples]


def write_wave(path, samples):
    with wave.open(path, 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b''.join(struct.pack('<h', s) for s in samples))


def make_sounds():
    folder = os.path.join(HERE, 'media')
    os.makedirs(folder, exist_ok=True)
    for name, (_, partials) in SOUNDS.items():
        write_wave(os.path.join(folder, name + '.wav'), render(partials))


def print_table():
    print('| Sound | Played for | Length | Made of |\n|---|---|---|---|')
    for name, (use, partials) in SOUNDS.items():
        length = max(start + dur for start, dur, *_ in partials)
        tones = '; '.join(
            f'{shape} {f0:g} Hz' + (f' to {f1:g} Hz' if f1 != f0 else '') + (f' at {start:g} s' if start else '')
            for start, _, f0, f1, _, _, shape in partials)
        print(f'| {name} | {use} | {length:.2f} s | {tones} |')


if __name__ == '__main__':
    if sys.argv[1:] == ['--table']:
        print_table()
    else:
        make_sounds()
