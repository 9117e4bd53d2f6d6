#!/usr/bin/python3
"""Reads a standard MIDI file with mido and prints, on one line, its tracks that hold notes,
its sounding notes and its first tempo in beats a minute."""
import sys

import mido

song = mido.MidiFile(sys.argv[1])
tracks = 0
notes = 0
tempo = None
for track in song.tracks:
    sounding = [m for m in track if m.type == "note_on" and m.velocity > 0]
    if sounding:
        tracks += 1
    notes += len(sounding)
    for message in track:
        if message.type == "set_tempo" and tempo is None:
            tempo = mido.tempo2bpm(message.tempo)
print("tracks %d notes %d tempo %.3f" % (tracks, notes, tempo if tempo is not None else -1))
