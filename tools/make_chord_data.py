#!/usr/bin/env python3
"""Writes the shipped chord data: data/DB/Chords.mvCHRD (the chord qualities with their aliases)
and data/DB/GuitarChords.mvDAT (a fingering for every root, quality and alias, and for the triads
over their third and fifth).

The fingerings are searched, not typed in: for each chord the script tries every hand position
of four frets (with open strings) on a six-string guitar in standard tuning and keeps the
playable shape that sounds the bass lowest, holds every needed chord tone and nothing else, and
lies lowest on the neck with the most strings. Run it from anywhere:

    python3 tools/make_chord_data.py
"""

import itertools
import os
import struct
import sys

ROOT_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DB_DIR = os.path.join(ROOT_DIR, "data", "DB")

# name, comma-separated aliases (the first may be empty), intervals, group
CHORDS = [
    ("Major", ",M,Maj", [0, 4, 7], "Triads"),
    ("Minor", "m,min", [0, 3, 7], "Triads"),
    ("Diminished", "dim,o", [0, 3, 6], "Triads"),
    ("Augmented", "aug,+", [0, 4, 8], "Triads"),
    ("Suspended 4th", "sus4,sus", [0, 5, 7], "Triads"),
    ("Suspended 2nd", "sus2", [0, 2, 7], "Triads"),
    ("Power Chord", "5", [0, 7], "Triads"),
    ("Dominant 7th", "7,dom7", [0, 4, 7, 10], "Sevenths"),
    ("Major 7th", "maj7,M7,Maj7", [0, 4, 7, 11], "Sevenths"),
    ("Minor 7th", "m7,min7", [0, 3, 7, 10], "Sevenths"),
    ("Minor Major 7th", "mMaj7,mM7", [0, 3, 7, 11], "Sevenths"),
    ("Half Diminished", "m7b5", [0, 3, 6, 10], "Sevenths"),
    ("Diminished 7th", "dim7,o7", [0, 3, 6, 9], "Sevenths"),
    ("Augmented 7th", "aug7,7#5", [0, 4, 8, 10], "Sevenths"),
    ("Augmented Major 7th", "maj7#5", [0, 4, 8, 11], "Sevenths"),
    ("7th Suspended 4th", "7sus4,7sus", [0, 5, 7, 10], "Sevenths"),
    ("7th Flat 5th", "7b5", [0, 4, 6, 10], "Sevenths"),
    ("Major 6th", "6,M6", [0, 4, 7, 9], "Sixths"),
    ("Minor 6th", "m6,min6", [0, 3, 7, 9], "Sixths"),
    ("Six Nine", "69,6add9", [0, 4, 7, 9, 14], "Sixths"),
    ("Added 9th", "add9,add2", [0, 4, 7, 14], "Added Tones"),
    ("Minor Added 9th", "madd9", [0, 3, 7, 14], "Added Tones"),
    ("Added 11th", "add11", [0, 4, 7, 17], "Added Tones"),
    ("Dominant 9th", "9,dom9", [0, 4, 7, 10, 14], "Extended"),
    ("Major 9th", "maj9,M9", [0, 4, 7, 11, 14], "Extended"),
    ("Minor 9th", "m9,min9", [0, 3, 7, 10, 14], "Extended"),
    ("Dominant 11th", "11", [0, 4, 7, 10, 14, 17], "Extended"),
    ("Minor 11th", "m11", [0, 3, 7, 10, 14, 17], "Extended"),
    ("Dominant 13th", "13", [0, 4, 7, 10, 14, 21], "Extended"),
    ("Major 13th", "maj13", [0, 4, 7, 11, 14, 21], "Extended"),
    ("7th Flat 9th", "7b9", [0, 4, 7, 10, 13], "Altered"),
    ("7th Sharp 9th", "7#9", [0, 4, 7, 10, 15], "Altered"),
    ("7th Sharp 11th", "7#11", [0, 4, 7, 10, 18], "Altered"),
    ("9th Suspended 4th", "9sus4", [0, 5, 7, 10, 14], "Altered"),
]

# The chords that also get fingerings over their third and fifth.
SLASH_CHORDS = ("Major", "Minor")

SHARP_NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
FLAT_NAMES = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"]

OPEN_STRINGS = [40, 45, 50, 55, 59, 64]
MUTED = -1
HIGHEST_BASE_FRET = 12
SPAN = 4


def optional_classes(intervals):
    """Chord tones a guitarist may leave out of a large chord: the fifth, then the ninth."""
    classes = sorted({i % 12 for i in intervals})
    optional = set()
    if len(classes) >= 5 and 7 in classes:
        optional.add(7)
    if len(classes) >= 6 and 2 in classes:
        optional.add(2)
    return optional


def finger_count(frets):
    fretted = [(s, f) for s, f in enumerate(frets) if f > 0]
    if not fretted:
        return 0
    lowest = min(f for _, f in fretted)
    at_lowest = [s for s, f in fretted if f == lowest]
    if len(at_lowest) > 1:
        first = at_lowest[0]
        # A barre lies across every string from the first one it stops; no open string may
        # sound under it.
        if all(frets[s] != 0 for s in range(first, 6)):
            return sum(1 for _, f in fretted if f > lowest) + 1
    return len(fretted)


def score(frets, base):
    played = [f for f in frets if f != MUTED]
    return (base * 3 - len(played) * 2 + finger_count(frets), base, -len(played))


def find_fingering(root, intervals, bass):
    classes = {(root + i) % 12 for i in intervals}
    required = classes - {(root + i) % 12 for i in optional_classes(intervals)}
    required.add(bass)
    best = None
    for base in range(1, HIGHEST_BASE_FRET + 1):
        frets_in_window = [0] + list(range(base, base + SPAN))
        choices = [[MUTED] + [f for f in frets_in_window
                              if (OPEN_STRINGS[s] + f) % 12 in classes | {bass}]
                   for s in range(6)]
        for frets in itertools.product(*choices):
            played = [s for s in range(6) if frets[s] != MUTED]
            if len(played) < min(4, len(classes) + 1) and len(classes) > 2:
                continue
            if len(played) < 3:
                continue
            # The played strings lie together and reach the highest string.
            if played[-1] != 5 or played[-1] - played[0] + 1 != len(played):
                continue
            pitches = [OPEN_STRINGS[s] + frets[s] for s in played]
            if pitches[0] % 12 != bass:
                continue
            sounding = {p % 12 for p in pitches}
            if not sounding <= classes | {bass} or not required <= sounding:
                continue
            if finger_count(frets) > 4:
                continue
            candidate = (score(frets, base), frets)
            if best is None or candidate < best:
                best = candidate
        if best is not None and best[0][1] + 2 < base:
            break
    return None if best is None else list(best[1])


def names_for(pitch_class):
    names = [SHARP_NAMES[pitch_class]]
    if FLAT_NAMES[pitch_class] != names[0]:
        names.append(FLAT_NAMES[pitch_class])
    return names


def guitar_entries():
    entries = {}
    for name, aliases, intervals, _ in CHORDS:
        alias_list = aliases.split(",")
        for root in range(12):
            frets = find_fingering(root, intervals, root)
            if frets is None:
                print("no fingering for %s on %s" % (name, SHARP_NAMES[root]), file=sys.stderr)
                continue
            for notation in (SHARP_NAMES, FLAT_NAMES):
                for alias in alias_list:
                    entries.setdefault(notation[root] + alias, frets)
            if name not in SLASH_CHORDS:
                continue
            for interval in intervals[1:]:
                bass = (root + interval) % 12
                frets = find_fingering(root, intervals, bass)
                if frets is None:
                    continue
                for notation in (SHARP_NAMES, FLAT_NAMES):
                    for alias in alias_list:
                        symbol = notation[root] + alias + "/" + notation[bass]
                        entries.setdefault(symbol, frets)
    # The table falls into sections by the first letter, A to G.
    return sorted(entries.items(), key=lambda item: (item[0][0], item[0]))


def write_guitar_table(path):
    data = bytearray()
    entries = guitar_entries()
    for symbol, frets in entries:
        data += symbol.encode("ascii") + b"\0"
        data += struct.pack("6b", *frets)
    write_file(path, bytes(data))
    return len(entries)


def write_chord_database(path):
    lines = [
        "#Chord Database",
        "#format: name=<name>; shortname=<short name>; [kind=0(keyboard chord, DEFAULT) or "
        "1(guitar chord)]; notes=<list of notes, lowest is 0>}",
    ]
    for name, aliases, intervals, group in CHORDS:
        notes = ",".join(str(i) for i in intervals)
        lines.append('name="%s"; shortname="%s"; notes=%s; group=%s; '
                     % (name, aliases, notes, group))
    write_file(path, ("\r\n".join(lines) + "\r\n").encode("ascii"))


def write_file(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def main():
    os.makedirs(DB_DIR, exist_ok=True)
    write_chord_database(os.path.join(DB_DIR, "Chords.mvCHRD"))
    count = write_guitar_table(os.path.join(DB_DIR, "GuitarChords.mvDAT"))
    print("%d chords, %d guitar fingerings" % (len(CHORDS), count))


if __name__ == "__main__":
    main()
