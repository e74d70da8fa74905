"""Synthesises the game's sounds with sox: short effects as MP3 (the names of the built-in sound rows) and the
background music as Ogg Vorbis, which loops without a gap.

Every note starts and ends at zero amplitude (short fades), so joined notes and the loop point never click.
Usage: make_sounds.py RESOURCES_DIR
"""

import os
import random
import subprocess
import sys
import tempfile

RATE = "44100"


def sox(*args):
    # -R: the same random numbers on every run (noise, the Ogg stream number), so files come out the same.
    subprocess.run(["sox", "-R", *args], check=True, capture_output=True)


def effect(out, *synth, length, fade_out=None, gain=-4, extra=()):
    """One effect from sox's synthesiser: mono, faded in over 4 ms and out over fade_out seconds."""
    sox("-n", "-r", RATE, "-c", "1", "-C", "64", out, "synth", str(length), *synth,
        "fade", "q", "0.004", str(length), str(fade_out if fade_out is not None else length * 0.7),
        *extra, "gain", "-n", str(gain))


def note_freq(semitones_from_a4):
    return 440.0 * 2 ** (semitones_from_a4 / 12.0)


def chain(out, parts, tmp, gain=-4, extra=()):
    """Plays short notes one after another (each a (synth arguments, seconds) pair) into out."""
    files = []
    for i, (synth, seconds) in enumerate(parts):
        f = os.path.join(tmp, "part%02d.wav" % i)
        sox("-n", "-r", RATE, "-c", "1", f, "synth", str(seconds), *synth, "fade", "q", "0.004", str(seconds),
            str(seconds * 0.8))
        files.append(f)
    joined = os.path.join(tmp, "joined.wav")
    sox(*files, joined)
    sox(joined, "-C", "64", out, *extra, "gain", "-n", str(gain))
    for f in files + [joined]:
        os.remove(f)


def effects(folder, tmp):
    effect(os.path.join(folder, "button.mp3"), "sine", "1046", length=0.07, gain=-6)
    effect(os.path.join(folder, "click.mp3"), "pluck", "1568", length=0.09, gain=-6)  # a tap on a cell
    chain(os.path.join(folder, "put.mp3"), [(["pluck", "784"], 0.07), (["pluck", "1175"], 0.12)], tmp, gain=-5)
    effect(os.path.join(folder, "wrong.mp3"), "square", "196", length=0.16, gain=-10, extra=("lowpass", "900"))
    # The brush fill: six bell-like notes of a pentatonic scale, one picked per fill.
    for i, semis in enumerate([3, 5, 7, 10, 12, 15]):
        f = note_freq(semis)
        effect(os.path.join(folder, "clean%d.mp3" % (i + 1)), "sine", "%.1f" % f, "sine", "%.1f" % (f * 2),
               length=0.35, gain=-7, extra=("tremolo", "18", "20"))
    # Completion: a rising arpeggio with a little room.
    chain(os.path.join(folder, "score.mp3"),
          [(["pluck", "%.1f" % note_freq(s)], d) for s, d in ((3, 0.1), (7, 0.1), (10, 0.1), (15, 0.45))], tmp,
          gain=-4, extra=("reverb", "30"))
    effect(os.path.join(folder, "popup.mp3"), "sine", "500-1100", length=0.14, gain=-8)
    effect(os.path.join(folder, "close.mp3"), "sine", "1100-500", length=0.14, gain=-8)
    chain(os.path.join(folder, "back.mp3"), [(["sine", "880"], 0.06), (["sine", "660"], 0.09)], tmp, gain=-8)
    chain(os.path.join(folder, "refresh.mp3"),
          [(["sine", "660"], 0.05), (["sine", "880"], 0.05), (["sine", "1100"], 0.08)], tmp, gain=-8)
    # The shutter: two short bursts of filtered noise.
    chain(os.path.join(folder, "camera.mp3"), [(["whitenoise"], 0.03), (["whitenoise"], 0.05)], tmp, gain=-9,
          extra=("highpass", "1500"))
    chain(os.path.join(folder, "notifi.mp3"), [(["pluck", "1046"], 0.15), (["pluck", "1568"], 0.4)], tmp, gain=-4)


def music(out, tmp, bars=32, beat=0.5):
    """A calm loop: a pentatonic melody over a I-vi-IV-V bass, bars x 4 beats (64 s at the defaults)."""
    rnd = random.Random(7)  # the same tune every time
    scale = [0, 2, 4, 7, 9, 12, 14, 16]  # C major pentatonic, semitones from C5
    c5 = 3
    chords = [0, -3, 5, 7]  # C, Am, F, G roots from C
    melody, bass = [], []
    for bar in range(bars):
        root = chords[bar % 4]
        bass.append((["pluck", "%.2f" % note_freq(c5 - 24 + root)], beat * 4))
        for _ in range(4):
            if rnd.random() < 0.2:
                melody.append((["sine", "0"], beat))  # a rest
            else:
                s = rnd.choice(scale)
                melody.append((["pluck", "%.2f" % note_freq(c5 + s)], beat))
    lead = os.path.join(tmp, "lead.wav")
    low = os.path.join(tmp, "bass.wav")
    chain(lead, melody, tmp, gain=-9)
    chain(low, bass, tmp, gain=-12)
    mixed = os.path.join(tmp, "mixed.wav")
    sox("-m", lead, low, mixed)
    sox(mixed, "-C", "2", out, "gain", "-n", "-6")


def main():
    folder = os.path.join(sys.argv[1], "sound")
    os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        effects(folder, tmp)
        music(os.path.join(folder, "bgm001.ogg"), tmp)
    print("sounds: %d files" % len(os.listdir(folder)))


if __name__ == "__main__":
    main()
