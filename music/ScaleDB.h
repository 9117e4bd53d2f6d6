// The database of named scales, with the finders by name, by chord and by pitch histogram.
#pragma once

#include "music/Database.h"

class Chord;
class ChordProgression;
class PList;
class Scale;

class ScaleDB : public Database {
public:
	explicit ScaleDB(const char* path);
	~ScaleDB() override;

	int32 ParseRecord(DBRecord* record, RecordFile* reader) override;
	void WriteRecord(DBRecord* record, RecordFile* writer) override;
	void WriteHeader(RecordFile* writer) override;
	bool RewritesField(const char* key) const override;
	void DeletePayload(DBRecord* record) override;

	// Copies the scale whose name matches ignoring ASCII case; a missing "None" gives
	// "Chromatic". -1 with out unchanged when there is none.
	[[nodiscard]] status_t GetScaleByName(const char* name, Scale* out) const;
	// The stored scale; null past the end.
	Scale* ScaleAt(int32 index) const;
	int32 CountScales() const { return CountRecords(); }
	// Adds a copy of the scale under the group (none for null); scales of fewer than two
	// intervals are ignored. The new record, or null.
	DBRecord* AddScale(const Scale& scale, const char* group);

	// The stored seven-note scale and root that leave the least weight of the twelve pitch
	// classes outside, the last of equal ones. With rootPreference (12 values, may be null)
	// equal scores go to the first of the most preferred roots. The empty scale only when no
	// seven-note scale is stored.
	void FindBestScale(const int64* histogram, Scale* out, const int32* rootPreference) const;
	// Appends new Scale copies, owned by the caller, of every stored scale and root that holds
	// the chord (every chord of the progression).
	void ListScalesWithChord(const Chord& chord, PList* out, bool majorAndMinorOnly,
		bool noneWhenEmpty) const;
	void ListScalesWithChords(const ChordProgression* progression, PList* out,
		bool majorAndMinorOnly, bool noneWhenEmpty) const;

private:
	void _AppendNoneScale(PList* out) const;
};

extern ScaleDB* gScaleDB;
