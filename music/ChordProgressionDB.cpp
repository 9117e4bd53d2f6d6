// The chord progression database: one record per progression, its chords as chord symbols.
#include "ChordProgressionDB.h"

#include <cstring>

#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/ChordProgression.h"
#include "music/RecordFile.h"

ChordProgressionDB* gChordProgressionDB = nullptr;

namespace {

constexpr uint32 kProgressionDBFlags = 0x20E0;
constexpr size_t kSymbolSize = 128;

// The name written for a chord in the file and in names built from the chords.
const char* StoredChordName(const Chord& chord, Chord* scratch)
{
	*scratch = chord;
	return scratch->GetDisplayName(kNotationProgression, nullptr, true, true);
}

}  // namespace

ChordProgressionDB::ChordProgressionDB(const char* path)
	:
	Database(path, kProgressionDBFlags)
{
	InitAndLoad();
}

ChordProgressionDB::~ChordProgressionDB()
{
	Close();
}

int32 ChordProgressionDB::ComputeComplexity(const ChordProgression& progression)
{
	int32 count = progression.CountChords();
	int32 notes = 0;
	for (int32 i = 0; i < count; i++)
		notes += progression.ChordAt(i)->GetNoteCount();

	// Characters past the end of a short name count as 0.
	const char* name = progression.GetName();
	size_t length = strlen(name);
	int32 initial = length > 0 ? (uint8)name[0] : 0;
	if (initial >= 'a' && initial <= 'z')
		initial -= 'a' - 'A';
	int32 second = length > 1 ? (uint8)name[1] : 0;
	int32 third = length > 2 ? (uint8)name[2] : 0;
	return (10 + count) * 100000 + notes * 1000 + initial * 10 + (second + third) % 10;
}

// #pragma mark - Record format

int32 ChordProgressionDB::ParseRecord(DBRecord* record, RecordFile* reader)
{
	Database::ParseRecord(record, reader);

	ChordProgression* progression = new ChordProgression();
	if (reader->GetString("name", progression->fName) != P_OK) {
		delete progression;
		return kParseFailed;
	}

	Chord working;
	char symbol[kSymbolSize];
	for (int32 i = 0; reader->GetString("chords", symbol, sizeof(symbol), i) == P_OK; i++) {
		working.ParseSymbol(symbol);
		progression->AddChord(working);
	}

	if (strcmp(progression->fName, "*") == 0) {
		progression->fName[0] = '\0';
		Chord scratch;
		for (int32 i = 0; i < progression->CountChords(); i++) {
			if (i > 0)
				StrAppend(progression->fName, " ");
			StrAppend(progression->fName, StoredChordName(*progression->ChordAt(i), &scratch));
		}
	}

	record->fPayload = progression;
	StrCopy(record->fName, progression->fName);
	if (record->fTags == nullptr)
		record->fTags = new AttributeList();
	record->fTags->SetInt("chordcount", progression->CountChords());
	record->fTags->SetInt("complexity", ComputeComplexity(*progression));
	return kParseKeep;
}

void ChordProgressionDB::WriteRecord(DBRecord* record, RecordFile* writer)
{
	const ChordProgression* progression = (const ChordProgression*)record->fPayload;
	if (progression != nullptr) {
		writer->AddString("name", progression->fName);
		Chord scratch;
		for (int32 i = 0; i < progression->CountChords(); i++)
			writer->AddString("chords", StoredChordName(*progression->ChordAt(i), &scratch));
	}
	if (record->fTags != nullptr) {
		record->fTags->Remove("name");
		record->fTags->Remove("chords");
	}
	Database::WriteRecord(record, writer);
}

void ChordProgressionDB::WriteHeader(RecordFile* writer)
{
	writer->AddComment("Chord Progression Database");
	writer->AddComment("format: name=<name>; chords=<list of chords with short names>;");
}

void ChordProgressionDB::DeletePayload(DBRecord* record)
{
	delete (ChordProgression*)record->fPayload;
	record->fPayload = nullptr;
}

// #pragma mark - Lookups and changes

status_t ChordProgressionDB::GetProgressionByName(const char* name,
	ChordProgression* out) const
{
	if (name == nullptr)
		return P_ERROR;
	DBRecord* record = FindRecordByName(name);
	if (record == nullptr || record->fPayload == nullptr)
		return P_ERROR;
	if (out != nullptr)
		out->CopyFrom((const ChordProgression*)record->fPayload);
	return P_OK;
}

ChordProgression* ChordProgressionDB::ProgressionAt(int32 index) const
{
	DBRecord* record = RecordAt(index);
	return record != nullptr ? (ChordProgression*)record->fPayload : nullptr;
}

DBRecord* ChordProgressionDB::AddProgression(ChordProgression* progression, const char* group)
{
	if (progression == nullptr)
		return nullptr;
	return AddPayloadRecord(progression->fName, progression, group);
}

status_t ChordProgressionDB::RemoveProgression(ChordProgression* progression)
{
	DBRecord* record = progression != nullptr ? FindRecordByPayload(progression) : nullptr;
	if (record == nullptr)
		return P_NOT_FOUND;
	RemoveRecord(record);
	record->fPayload = nullptr;
	delete record;
	return P_OK;
}

void ChordProgressionDB::MoveToGroup(ChordProgression* progression, const char* group)
{
	DBRecord* record = progression != nullptr ? FindRecordByPayload(progression) : nullptr;
	if (record == nullptr)
		return;
	StrCopy(record->fName, progression->fName);
	if (group != nullptr) {
		if (record->fTags == nullptr)
			record->fTags = new AttributeList();
		record->fTags->Set("group", group);
		UpdateGroupPath(record);
	}
	RefreshViews();
}
