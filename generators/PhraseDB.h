// The phrase database: the phrases the user places on tracks (recorded and saved note phrases,
// the built-in generator phrases and generator presets) in "DB/Phrases.mvPHRS", and the
// registry of the rhythm-generator phrases that records and stored phrases name.
#pragma once

#include <cstddef>

#include "framework/PList.h"
#include "framework/PMessage.h"
#include "framework/PTypes.h"
#include "music/Database.h"

class PMenu;
class Phrase;
struct GeneratorRow;

constexpr uint32 kPhraseDBFlags = 0x20;

// The groups of the registry and of new note phrases.
extern const char* const kUserPhraseGroup;
extern const char* const kGeneratorPhraseGroup;
extern const char* const kRhythmGeneratorPhraseGroup;

// Records own their Phrase. The rhythm-generator phrases are owned by the database but are not
// records; they are also published in gRhythmGenerators while the database lives.
class PhraseDB : public Database {
public:
	// Registers the built-in generators, then loads the file.
	explicit PhraseDB(const char* path);
	// Registers the given generator rows in their place.
	PhraseDB(const char* path, const GeneratorRow* rows, int32 count);
	~PhraseDB() override;

	int32 ParseRecord(DBRecord* record, RecordFile* reader) override;
	void WriteRecord(DBRecord* record, RecordFile* writer) override;
	void WriteHeader(RecordFile* writer) override;
	void DeletePayload(DBRecord* record) override;
	void GetRecordName(const DBRecord* record, char* out, size_t outSize) const override;

	// 0 with destination a deep copy (generators included) of the record named name, compared
	// ignoring case; -1 with destination untouched when none.
	[[nodiscard]] status_t CopyPhraseByName(const char* name, Phrase* destination) const;
	// The database takes the phrase over. A record of the same name (ignoring case) is reused.
	// A phrase a record gives up stays alive (editors may still show it) until the database
	// goes.
	void AddPhrase(Phrase* phrase, const char* group);
	// The record named oldName (ignoring case) takes the phrase, its name and the group; the
	// database takes the phrase over. Without such a record nothing happens and false tells the
	// caller that the phrase is still its own.
	bool ReplacePhrase(Phrase* phrase, const char* group, const char* oldName);
	// The payload of record index; null past the end.
	Phrase* PhraseAt(int32 index) const;
	// Appends every phrase with (flags & mask) == value whose required parameter count and
	// length match (0 on either side matches anything); 0 when the list is then not empty.
	[[nodiscard]] status_t FindPhrasesByFlags(uint32 value, uint32 mask, int32 params, int32 length,
		PList* list) const;

	// Rhythm generators, in registration order; the database keeps ownership.
	void AddRhythmGenerator(Phrase* phrase);
	int32 CountRhythmGenerators() const { return fRhythmGenerators.CountItems(); }
	Phrase* RhythmGeneratorAt(int32 index) const;
	// Exact name; null when none.
	Phrase* FindRhythmGenerator(const char* name) const;
	// Ignoring case; null when none.
	Phrase* FindRhythmGeneratorNoCase(const char* name) const;

private:
	int32 _ParseNotePhrase(Phrase* phrase, RecordFile* reader);
	int32 _ParseGenerator(Phrase* phrase, RecordFile* reader, const char* generatorName);
	int32 _ParseRhythmGenerator(Phrase* phrase, RecordFile* reader);
	void _ReadCommonKeys(Phrase* phrase, RecordFile* reader);
	const Phrase* _FindGeneratorPhrase(const char* name) const;
	void _SetPayload(DBRecord* record, Phrase* phrase, const char* group);

	PList fRhythmGenerators;
	// Phrases that records gave up for new ones. Editors may still show them, so they live as
	// long as the database.
	PList fRetiredPhrases;
};

// The program's phrase database; null while none exists.
extern PhraseDB* gPhraseDB;

// Makes the database for InitDatabases (installed with SetPhraseDatabaseFactory).
Database* CreatePhraseDatabase(const char* path);

// Refill a menu (the menu of a menu field). The generator menu lists the generator phrases of
// the database in record order, each item carrying 'Gene' with "name"; the rhythm-generator
// menu lists "Manual Editing", a separator and the rhythm generators, each carrying 'RGen'
// with "name" and, when pointerField is given, that pointer. The item named current is marked.
void BuildGeneratorMenu(PMenu* menu, const char* current, PMessageCallback callback, void* cookie);
void BuildRhythmGeneratorMenu(PMenu* menu, const char* current, const char* pointerField,
	const void* pointer, PMessageCallback callback, void* cookie);
