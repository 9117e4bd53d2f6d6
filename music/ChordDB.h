// The database of chord qualities: recognition from played notes, lookups by name and by
// pitch-class set, chords made from notes, listings and the nested chord menu.
#pragma once

#include "music/Database.h"

class Chord;
class PList;
class PMenu;
class PMessage;
class Scale;

// How chords made from unrecognised notes are named.
enum {
	kChordNamingNewChord = 0,     // "New Chord", "New Chord 1", ...
	kChordNamingNotesOctave = 1,  // C4E4G4
	kChordNamingNotes = 2,        // CEG
	kChordNamingIntervals = 3     // +4+7
};
constexpr int32 kChordDefaultNamingConvention = kChordNamingIntervals;

// Every record is a Chord on root 0. The listings and the menu builder set roots on copies: the
// stored chords stay as the file gave them.
class ChordDB : public Database {
public:
	explicit ChordDB(const char* path);
	~ChordDB() override;

	int32 ParseRecord(DBRecord* record, RecordFile* reader) override;
	void WriteRecord(DBRecord* record, RecordFile* writer) override;
	void WriteHeader(RecordFile* writer) override;
	void DeletePayload(DBRecord* record) override;

	int32 GetNamingConvention() const { return fNamingConvention; }
	void SetNamingConvention(int32 value) { fNamingConvention = value; }

	// Lookups
	// The stored chord of the record; null past the end.
	Chord* ChordAt(int32 index) const;
	int32 CountChords() const { return CountRecords(); }
	// Copies the chord whose record name matches ignoring ASCII case; -1 with out unchanged.
	[[nodiscard]] status_t GetChordByName(const char* name, Chord* out) const;
	// Recognises the chord of absolute pitches (the first the lowest): the exact shape first,
	// then, when allowed, the pitch-class set with an inversion pattern built from the notes.
	// -1 with out unchanged when nothing matches.
	[[nodiscard]] status_t FindChordByNotes(const uint8* notes, int32 count, Chord* out,
		bool allowPitchClassMatch) const;
	// The first stored chord, in record order, whose pitch classes transposed up by r (0 to 11)
	// give the 12-bit mask (bit 11 C, bit 0 B), copied with root r; -1 when none matches.
	[[nodiscard]] status_t FindChordByMask(uint32 mask, Chord* out) const;

	// Chords from notes: recognised when possible (without octave unless keepOctave), else
	// made on the first note with intervals above it, named by the naming convention, and with
	// add set stored in the group "User Defined".
	void FindOrCreateChordFromNotes(const uint8* notes, int32 count, Chord* out, bool add,
		bool keepOctave, bool allowPitchClassMatch);
	// keys holds 128 held-key flags; at most 32 keys are taken, lowest first.
	void FindOrCreateChordFromKeys(const uint8* keys, Chord* out, bool add, bool keepOctave,
		bool allowPitchClassMatch);
	void FindOrCreateChord(const Chord& chord, Chord* out, bool add, bool keepOctave,
		bool allowPitchClassMatch);
	// Stores a copy under the group (none for null); chords of fewer than two notes are ignored.
	// The new record, or null.
	DBRecord* AddChord(const Chord& chord, const char* group);

	// Listings: each appends new Chord copies, set to the root (or the top note) asked for, that
	// the caller owns and deletes.
	void ListChordsOnRoot(const Scale* scale, int32 root, PList* list) const;
	void ListChordsInScale(const Scale* scale, PList* list) const;
	void ListChordsWithTopNote(const Scale* scale, int32 topPitch, PList* list) const;

	// Fills menu with one submenu per group path level below prefix and, below the top level,
	// one item per chord of that group that fits the scale on root (or, with outside chords
	// included, marked when it does not): a copy of message with "name", "object" (the stored
	// Chord, as the database keeps it) and "record" replaced. Submenus are created here;
	// DeleteChordMenu frees the tree.
	void BuildChordMenu(PMenu* menu, const char* prefix, const PMessage* message,
		const char* selectedName, const Scale* scale, int32 root, bool includeOutsideChords);

private:
	void _NameNewChord(const uint8* notes, int32 count, Chord* out) const;

	int32 fNamingConvention;
};

// Stores the naming convention of the chord database (the settings give 3 by default).
void SetChordNamingConvention(ChordDB* database, int32 value);

// Deletes a menu built by ChordDB::BuildChordMenu together with every submenu below it.
void DeleteChordMenu(PMenu* menu);

extern ChordDB* gChordDB;
