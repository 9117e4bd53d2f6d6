// The chord progression database: one record per progression, its chords as chord symbols.
#include "ChordProgressionDB.h"

#include <cstring>
#include <string>

#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/ChordProgression.h"
#include "music/RecordFile.h"

// Stores progressions as text records by overriding the parse, write and delete hooks of Database.
// Loading turns each "chords" value into a chord with ParseSymbol and keeps the raw symbols in
// fReadSymbols, keyed by the progression's address; saving falls back on them for a chord that
// cannot be spelled anew. An entry must not outlive its progression's stay in the database, so
// both DeletePayload and RemoveProgression erase it.
ChordProgressionDB* gChordProgressionDB = nullptr;

namespace {

constexpr uint32 kProgressionDBFlags = 0x20E0;
constexpr size_t kSymbolSize = 128;

// The name written for a chord in the file and in names built from the chords.
const char* StoredChordName(const Chord& chord, Chord* scratch)
{
	*scratch = chord;
	// The text lies inside scratch, so it holds only until scratch is changed or asked for another
	// name.
	return scratch->GetDisplayName(kNotationProgression, nullptr, true, true);
}

// Whether a chord read back from a symbol means the chord that was written.
bool ReadsBackAs(const char* symbol, const Chord& chord)
{
	if (symbol == nullptr || symbol[0] == '\0')
		return false;
	Chord check;
	check.ParseSymbol(symbol);
	// The numeral V and the note name E both parse to root 4; the scale-degree test tells them
	// apart.
	return check.IsIdentical(chord) && check.GetRoot() == chord.GetRoot()
		&& check.IsScaleDegree() == chord.IsScaleDegree();
}

// The symbol a chord of a record is written as: one that reads back as the same chord. Its
// display name with the octave when the symbol grammar reads that back, else without the octave
// (which no symbol can carry), else the symbol it was read from (a quality not loaded now).
std::string WrittenSymbol(const Chord& chord, const char* readSymbol)
{
	Chord scratch = chord;
	std::string withOctave = scratch.GetDisplayName(kNotationProgression, nullptr, true, true);
	if (ReadsBackAs(withOctave.c_str(), chord))
		return withOctave;
	// ParseSymbol takes whatever follows the root letter as the quality, an octave number
	// included, so the text without it gets a try of its own.
	scratch = chord;
	std::string plain = scratch.GetDisplayName(kNotationProgression, nullptr, true, false);
	if (ReadsBackAs(plain.c_str(), chord))
		return plain;
	// The read symbol was picked by position and may belong to another chord once the list has
	// been edited; the same check rejects it then. A null symbol fails it too.
	if (ReadsBackAs(readSymbol, chord))
		return readSymbol;
	return withOctave;
}

}  // namespace

ChordProgressionDB::ChordProgressionDB(const char* path) : Database(path, kProgressionDBFlags)
{
	// Called from this constructor's body, where virtual calls already reach the overrides below
	// and fReadSymbols exists. ParseSymbol looks qualities up in gChordDB, so that database has to
	// be loaded before this one.
	InitAndLoad();
}

ChordProgressionDB::~ChordProgressionDB()
{
	// Closing here, not in the base destructor, keeps the overrides and fReadSymbols available
	// while it runs.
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
	// Four chords with 14 notes in all, named "blues", give 1400000 + 14000 + 66 * 10 + (108 +
	// 117) % 10 = 1414665. Only the initial is folded to upper case.
	return (10 + count) * 100000 + notes * 1000 + initial * 10 + (second + third) % 10;
}

// #pragma mark - Record format

int32 ChordProgressionDB::ParseRecord(DBRecord* record, RecordFile* reader)
{
	Database::ParseRecord(record, reader);

	ChordProgression* progression = new ChordProgression();
	if (reader->GetString("name", progression->fName) != P_OK) {
		// The record does not hold the progression yet, so nobody else would delete it.
		delete progression;
		return kParseFailed;
	}

	Chord working;
	char symbol[kSymbolSize];
	std::vector<std::string> symbols;
	for (int32 i = 0; reader->GetString("chords", symbol, sizeof(symbol), i) == P_OK; i++) {
		working.ParseSymbol(symbol);
		// A chord is added even when its quality was not found, which keeps chord i and symbol i
		// in step for WriteRecord.
		progression->AddChord(working);
		symbols.push_back(symbol);
	}
	fReadSymbols[progression] = std::move(symbols);

	// A record named "*" is named after its chords, joined by spaces. WriteRecord then stores the
	// built name, not the asterisk.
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
		// A progression that came in through AddProgression has no entry here; find, unlike
		// operator[], does not create one.
		auto read = fReadSymbols.find(progression);
		for (int32 i = 0; i < progression->CountChords(); i++) {
			const char* symbol = nullptr;
			if (read != fReadSymbols.end() && (size_t)i < read->second.size())
				symbol = read->second[(size_t)i].c_str();
			writer->AddString("chords", WrittenSymbol(*progression->ChordAt(i), symbol).c_str());
		}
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
	// A later progression could be allocated at the same address and would otherwise inherit these
	// symbols.
	fReadSymbols.erase((const ChordProgression*)record->fPayload);
	delete (ChordProgression*)record->fPayload;
	record->fPayload = nullptr;
}

// #pragma mark - Lookups and changes

status_t ChordProgressionDB::GetProgressionByName(const char* name, ChordProgression* out) const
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
	fReadSymbols.erase(progression);
	// The progression belongs to the caller from here on, so the record lets go of it before it is
	// deleted.
	record->fPayload = nullptr;
	delete record;
	return P_OK;
}

void ChordProgressionDB::MoveToGroup(ChordProgression* progression, const char* group)
{
	DBRecord* record = progression != nullptr ? FindRecordByPayload(progression) : nullptr;
	if (record == nullptr)
		return;
	// The record carries its own copy of the name, which goes stale when the progression is
	// renamed.
	StrCopy(record->fName, progression->fName);
	if (group != nullptr) {
		if (record->fTags == nullptr)
			record->fTags = new AttributeList();
		record->fTags->Set("group", group);
		UpdateGroupPath(record);
	}
	RefreshViews();
}
