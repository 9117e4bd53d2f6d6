#!/usr/bin/python3
"""Reads a standard MIDI file with mido and prints, on one line, its tracks that hold notes,
its sounding notes and its first tempo in beats a minute; then one line for each track that
holds notes: "keys" and its sounding keys, each with its count ("36x4")."""
import collections
import sys

import mido

song = mido.MidiFile(sys.argv[1])
tracks = 0
notes = 0
tempo = None
keys = []
for track in song.tracks:
    sounding = [m for m in track if m.type == "note_on" and m.velocity > 0]
    if sounding:
        tracks += 1
        counts = collections.Counter(m.note for m in sounding)
        keys.append(" ".join("%dx%d" % (k, counts[k]) for k in sorted(counts)))
    notes += len(sounding)
    for message in track:
        if message.type == "set_tempo" and tempo is None:
            tempo = mido.tempo2bpm(message.tempo)
print("tracks %d notes %d tempo %.3f" % (tracks, notes, tempo if tempo is not None else -1))
for line in keys:
    print("keys " + line)
