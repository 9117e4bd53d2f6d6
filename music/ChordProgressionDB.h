// The database of chord progressions, stored with one chord symbol per chord.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "music/Database.h"

class ChordProgression;

class ChordProgressionDB : public Database {
public:
	explicit ChordProgressionDB(const char* path);
	~ChordProgressionDB() override;

	int32 ParseRecord(DBRecord* record, RecordFile* reader) override;
	void WriteRecord(DBRecord* record, RecordFile* writer) override;
	void WriteHeader(RecordFile* writer) override;
	void DeletePayload(DBRecord* record) override;

	// CopyFrom of the progression whose name matches ignoring ASCII case; -1 when none.
	[[nodiscard]] status_t GetProgressionByName(const char* name, ChordProgression* out) const;
	int32 CountProgressions() const { return CountRecords(); }
	ChordProgression* ProgressionAt(int32 index) const;
	// The database takes the progression over; returns its new record.
	DBRecord* AddProgression(ChordProgression* progression, const char* group);
	// Takes the progression's record out and deletes it; the progression goes back to the
	// caller. P_NOT_FOUND when no record holds it.
	status_t RemoveProgression(ChordProgression* progression);
	// Renames the progression's record after it and, with a group, moves it there.
	void MoveToGroup(ChordProgression* progression, const char* group);

	// The sort key stored as "complexity": chord count, then notes, then initial.
	static int32 ComputeComplexity(const ChordProgression& progression);

private:
	// The chord symbols each loaded progression was read from: a chord whose quality is not
	// loaded now is written back as it was read.
	std::unordered_map<const ChordProgression*, std::vector<std::string>> fReadSymbols;
};

extern ChordProgressionDB* gChordProgressionDB;
