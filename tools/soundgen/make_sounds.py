#!/usr/bin/env python3
"""Synthesises the game's short sound effects into content/sounds/ as 16-bit mono WAV files.

Everything is computed from fixed formulas and a fixed-seed noise generator, so running it again gives
the same bytes. Usage: tools/soundgen/make_sounds.py [output-dir]
"""
import math
import os
import struct
import sys
import wave

RATE = 22050


class Noise:
    """A small linear congruential generator: the same sequence on every machine and Python version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def samples(duration):
    return range(int(duration * RATE))


def lowpass(signal, cutoff):
    """One-pole low-pass filter; cutoff in Hz."""
    a = 1.0 - math.exp(-2.0 * math.pi * cutoff / RATE)
    out, y = [], 0.0
    for x in signal:
        y += a * (x - y)
        out.append(y)
    return out


def highpass(signal, cutoff):
    low = lowpass(signal, cutoff)
    return [x - l for x, l in zip(signal, low)]


def envelope(i, attack, decay):
    """Linear attack (seconds) then exponential decay (time constant in seconds)."""
    t = i / RATE
    if t < attack:
        return t / attack
    return math.exp(-(t - attack) / decay)


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def delayed(signal, seconds):
    return [0.0] * int(seconds * RATE) + signal


def gunshot(seed, duration, body_hz, noise_cut, decay, thump):
    rng = Noise(seed)
    noise = lowpass([rng.next() for _ in samples(duration)], noise_cut)
    out = []
    for i, n in enumerate(noise):
        t = i / RATE
        boom = math.sin(2 * math.pi * body_hz * t * (1.0 - 0.5 * t / duration)) * math.exp(-t / (decay * 0.7))
        out.append((n * 1.6 + thump * boom) * envelope(i, 0.002, decay))
    return out


def click(seed, duration, cutoff, level):
    rng = Noise(seed)
    noise = highpass([rng.next() for _ in samples(duration)], cutoff)
    return [n * level * envelope(i, 0.0005, duration / 4) for i, n in enumerate(noise)]


def tone(freq_from, freq_to, duration, level, shape="sine", decay=None):
    out, phase = [], 0.0
    for i in samples(duration):
        t = i / RATE
        f = freq_from + (freq_to - freq_from) * t / duration
        phase += 2 * math.pi * f / RATE
        v = math.sin(phase) if shape == "sine" else (1.0 if math.sin(phase) >= 0 else -1.0) * 0.5
        env = envelope(i, 0.005, decay) if decay else min(1.0, t / 0.005) * min(1.0, (duration - t) / 0.02)
        out.append(v * level * env)
    return out


def explosion():
    rng = Noise(7)
    duration = 1.1
    noise = lowpass(lowpass([rng.next() for _ in samples(duration)], 900), 600)
    out = []
    for i, n in enumerate(noise):
        t = i / RATE
        rumble = math.sin(2 * math.pi * (55 - 20 * t) * t) * 0.6
        out.append((n * 3.5 + rumble) * envelope(i, 0.004, 0.3))
    return out


def swing():
    rng = Noise(11)
    duration = 0.28
    noise = lowpass(highpass([rng.next() for _ in samples(duration)], 400), 2500)
    return [n * 1.8 * math.sin(math.pi * i / len(noise)) ** 2 for i, n in enumerate(noise)]


def hit():
    rng = Noise(5)
    duration = 0.14
    noise = lowpass([rng.next() for _ in samples(duration)], 1800)
    return [(n * 1.4 + 0.7 * math.sin(2 * math.pi * 140 * i / RATE)) * envelope(i, 0.001, 0.035)
            for i, n in enumerate(noise)]


SOUNDS = {
    "shot_pistol": lambda: gunshot(1, 0.22, 180, 5000, 0.045, 0.8),
    "shot_rifle": lambda: gunshot(2, 0.28, 140, 6500, 0.06, 0.9),
    "shot_shotgun": lambda: gunshot(3, 0.42, 95, 3500, 0.11, 1.0),
    "shot_laser": lambda: tone(1900, 350, 0.24, 0.45, "square", 0.08),
    "swing": swing,
    "reload": lambda: mix(click(21, 0.05, 2500, 1.2), delayed(click(22, 0.07, 1800, 1.4), 0.32)),
    "hit": hit,
    "explosion": explosion,
    "pickup": lambda: mix(tone(660, 660, 0.09, 0.4), delayed(tone(990, 990, 0.14, 0.4), 0.08)),
    "powerup": lambda: tone(300, 1200, 0.45, 0.4, "square", 0.25),
    "ui_click": lambda: click(31, 0.04, 1200, 0.9),
}


def write_wav(path, signal):
    peak = max(1e-9, max(abs(v) for v in signal))
    scale = 0.89 / peak  # about -1 dB: loud enough, never clipping
    frames = b"".join(struct.pack("<h", int(round(v * scale * 32767))) for v in signal)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "content", "sounds")
    os.makedirs(out_dir, exist_ok=True)
    for name, make in SOUNDS.items():
        path = os.path.join(out_dir, name + ".wav")
        write_wav(path, make())
        print(os.path.relpath(path))


if __name__ == "__main__":
    main()
