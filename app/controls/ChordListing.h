// Copies of the stored chords set to a root or to a top note, optionally only those that fit a
// scale. The stored chords are never changed: their roots stay as the database keeps them.
#pragma once

#include <memory>
#include <vector>

#include "music/Chord.h"

class ChordDB;
class Scale;

// Appends, in database order, every stored chord set to root (0 to 11) that fits the scale
// (every chord for a null scale).
void CopyChordsOnRoot(const ChordDB* database, const Scale* scale, int32 root,
	std::vector<Chord>* out);
// The same with each chord moved so that its highest note is the pitch class top.
void CopyChordsWithTopNote(const ChordDB* database, const Scale* scale, int32 top,
	std::vector<std::unique_ptr<Chord>>* out);
void CopyChordsOnRoot(const ChordDB* database, const Scale* scale, int32 root,
	std::vector<std::unique_ptr<Chord>>* out);
