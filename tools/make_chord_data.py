#!/usr/bin/env python3
"""The shipped chord data: data/DB/Chords.mvCHRD (the chord qualities with their aliases) and
the guitar chord table GuitarChords.mvDAT (a fingering for every root, quality and alias, and for
the triads over their third and fifth), which the build makes from the chord file:

    python3 tools/make_chord_data.py chords
        writes data/DB/Chords.mvCHRD from the list below;
    python3 tools/make_chord_data.py guitar <Chords.mvCHRD> <GuitarChords.mvDAT>
        writes the guitar table for the qualities of a chord file.

The fingerings are searched, not typed in: for each chord the script tries every hand position
of four frets (with open strings) on a six-string guitar in standard tuning and keeps the
playable shape that sounds the bass lowest, holds every needed chord tone and nothing else, and
lies lowest on the neck with the most strings. A quality with more tones than a hand can hold
gets no fingering.
"""

import itertools
import os
import re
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
    ("Minor Six Nine", "m69,m6add9", [0, 3, 7, 9, 14], "Sixths"),
    ("7th Suspended 2nd", "7sus2", [0, 2, 7, 10], "Sevenths"),
    ("Major 7th Flat 5th", "maj7b5", [0, 4, 6, 11], "Sevenths"),
    ("Minor 7th Sharp 5th", "m7#5", [0, 3, 8, 10], "Sevenths"),
    ("Minor Major 9th", "mMaj9,mM9", [0, 3, 7, 11, 14], "Extended"),
    ("Minor Added 11th", "madd11", [0, 3, 7, 17], "Added Tones"),
    ("Suspended 2nd and 4th", "sus24,sus2sus4", [0, 2, 5, 7], "Added Tones"),
    ("Added 4th", "add4", [0, 4, 5, 7], "Added Tones"),
    ("Major 11th", "maj11", [0, 4, 7, 11, 14, 17], "Extended"),
    ("9th Sharp 11th", "9#11", [0, 4, 7, 10, 14, 18], "Extended"),
    ("Major 7th Sharp 11th", "maj7#11", [0, 4, 7, 11, 18], "Extended"),
    ("Major 9th Sharp 11th", "maj9#11", [0, 4, 7, 11, 14, 18], "Extended"),
    ("Minor 13th", "m13", [0, 3, 7, 10, 14, 21], "Extended"),
    ("13th Suspended 4th", "13sus4", [0, 5, 7, 10, 14, 21], "Extended"),
    ("Minor 9th Flat 5th", "m9b5", [0, 3, 6, 10, 14], "Extended"),
    ("7th Flat 13th", "7b13", [0, 4, 7, 10, 20], "Altered"),
    ("13th Flat 9th", "13b9", [0, 4, 7, 10, 13, 21], "Altered"),
    ("13th Sharp 11th", "13#11", [0, 4, 7, 10, 14, 18, 21], "Altered"),
    ("7th Flat 9th Flat 13th", "7b9b13", [0, 4, 7, 10, 13, 20], "Altered"),
    ("7th Sharp 9th Flat 13th", "7#9b13", [0, 4, 7, 10, 15, 20], "Altered"),
    ("7th Sharp 5th Flat 9th", "7#5b9,aug7b9", [0, 4, 8, 10, 13], "Altered"),
    ("7th Sharp 5th Sharp 9th", "7#5#9,aug7#9", [0, 4, 8, 10, 15], "Altered"),
    ("7th Flat 5th Flat 9th", "7b5b9", [0, 4, 6, 10, 13], "Altered"),
    ("7th Flat 5th Sharp 9th", "7b5#9", [0, 4, 6, 10, 15], "Altered"),
    ("9th Flat 5th", "9b5", [0, 4, 6, 10, 14], "Altered"),
    ("9th Sharp 5th", "9#5,aug9", [0, 4, 8, 10, 14], "Altered"),
    ("7th Flat 9th Sharp 11th", "7b9#11", [0, 4, 7, 10, 13, 18], "Altered"),
    ("Altered Dominant", "7alt,alt", [0, 4, 10, 13, 15, 18, 20], "Altered"),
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
    """Chord tones a guitarist may leave out of a large chord: the fifth, then the ninth; of a
    chord of six tones or more everything but the root, the third, the seventh and the top
    tension."""
    classes = sorted({i % 12 for i in intervals})
    optional = set()
    if len(classes) >= 5 and 7 in classes:
        optional.add(7)
    if len(classes) >= 6 and 2 in classes:
        optional.add(2)
    if len(classes) >= 6:
        kept = {0, intervals[-1] % 12}
        kept |= {c for c in classes if c in (3, 4)} or {c for c in classes if c in (2, 5)}
        kept |= {c for c in classes if c in (10, 11)}
        optional |= set(classes) - kept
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


def read_chord_file(path):
    """The qualities of a chord file: (name, aliases, intervals) per record."""
    chords = []
    with open(path, "rb") as source:
        text = source.read().decode("utf-8", "replace")
    for line in text.splitlines():
        if line.startswith("#") or "notes=" not in line:
            continue
        name = re.search(r'name="([^"]*)"', line)
        aliases = re.search(r'shortname="([^"]*)"', line)
        notes = re.search(r"notes=([-0-9, ]+)", line)
        if not name or not aliases or not notes:
            continue
        intervals = [int(n) for n in notes.group(1).replace(" ", "").split(",") if n]
        chords.append((name.group(1), aliases.group(1), intervals))
    return chords


def guitar_entries(chords):
    entries = {}
    for name, aliases, intervals in chords:
        alias_list = aliases.split(",")
        for root in range(12):
            frets = find_fingering(root, intervals, root)
            if frets is None:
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


def write_guitar_table(chord_file, path):
    data = bytearray()
    entries = guitar_entries(read_chord_file(chord_file))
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
    if len(sys.argv) == 2 and sys.argv[1] == "chords":
        os.makedirs(DB_DIR, exist_ok=True)
        write_chord_database(os.path.join(DB_DIR, "Chords.mvCHRD"))
        print("%d chords" % len(CHORDS))
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "guitar":
        count = write_guitar_table(sys.argv[2], sys.argv[3])
        print("%d guitar fingerings" % count)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
