// The phrase database: life, records added and replaced by the editors, lookups and the
// rhythm-generator registry.
#include "PhraseDB.h"

#include <cstdio>
#include <cstring>

#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/DatabaseRegistry.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"

#include "GeneratorRegistry.h"

const char* const kUserPhraseGroup = "User";
const char* const kGeneratorPhraseGroup = "Generators";
const char* const kRhythmGeneratorPhraseGroup = "Rhythm Generators";

PhraseDB* gPhraseDB = nullptr;

namespace {

constexpr uint32 kBuiltInPhraseFlags = kPhraseGenerator | kPhraseRhythmGenerator;

// A group given by the caller wins. Otherwise the flags decide, with the generator flag tested
// first, so a phrase carrying both flags is filed under "Generators".
const char* GroupForPhrase(const Phrase* phrase, const char* group)
{
	if (group != nullptr && group[0] != '\0')
		return group;
	if ((phrase->Flags() & kPhraseGenerator) != 0)
		return kGeneratorPhraseGroup;
	if ((phrase->Flags() & kPhraseRhythmGenerator) != 0)
		return kRhythmGeneratorPhraseGroup;
	return kUserPhraseGroup;
}

}  // namespace

// The count of -1 selects the built-in registry in the constructor below; a count of 0 or more
// takes the rows passed in.
PhraseDB::PhraseDB(const char* path) : PhraseDB(path, nullptr, -1)
{
}

PhraseDB::PhraseDB(const char* path, const GeneratorRow* rows, int32 count) :
	Database(path, kPhraseDBFlags)
{
	// Set before registering and loading, and only when no other database holds the pointer.
	if (gPhraseDB == nullptr)
		gPhraseDB = this;
	// Registration has to come before InitAndLoad: a stored generator record is parsed as a copy
	// of its registered phrase, and it fails to parse when that phrase is not there yet.
	if (count < 0)
		RegisterGenerators(this);
	else
		RegisterGeneratorRows(this, rows, count);
	// Called from this constructor's body rather than from the base constructor, where virtual
	// calls would not yet reach this class's ParseRecord.
	InitAndLoad();
	// Neither the registry nor the file is a change of the user's.
	SetModified(false);
}

PhraseDB::~PhraseDB()
{
	// Closed while the object is still a PhraseDB, so virtual calls made from Close reach the
	// overrides here. In the base destructor they no longer would.
	Close();
	for (int32 i = 0; i < fRhythmGenerators.CountItems(); i++) {
		Phrase* phrase = (Phrase*)fRhythmGenerators.ItemAt(i);
		// The shared list holds the same pointer, so the phrase is taken out of it before it is
		// deleted.
		if (gRhythmGenerators != nullptr)
			gRhythmGenerators->RemoveItem(phrase);
		delete phrase;
	}
	fRhythmGenerators.MakeEmpty();
	for (int32 i = 0; i < fRetiredPhrases.CountItems(); i++)
		delete (Phrase*)fRetiredPhrases.ItemAt(i);
	fRetiredPhrases.MakeEmpty();
	// Another database may have become the current one in the meantime; its pointer is left alone.
	if (gPhraseDB == this)
		gPhraseDB = nullptr;
}

void PhraseDB::DeletePayload(DBRecord* record)
{
	delete (Phrase*)record->fPayload;
	// Cleared so that the record does not keep a pointer to the deleted phrase.
	record->fPayload = nullptr;
}

void PhraseDB::GetRecordName(const DBRecord* record, char* out, size_t outSize) const
{
	if (out == nullptr || outSize == 0)
		return;
	const Phrase* phrase = record != nullptr ? (const Phrase*)record->fPayload : nullptr;
	if (phrase == nullptr) {
		Database::GetRecordName(record, out, outSize);
		return;
	}
	// Generator phrases show their bare name. For the others a length of 0 reads as "[any]", and
	// the shift turns ticks into whole beats, rounding down: 1024 gives 4 beats, 1000 gives 3.
	if ((phrase->Flags() & kBuiltInPhraseFlags) != 0)
		snprintf(out, outSize, "%s", phrase->Name());
	else if (phrase->Length() == 0)
		snprintf(out, outSize, "%s [any]", phrase->Name());
	else
		snprintf(out, outSize, "%s [%d beats]", phrase->Name(), (int)(phrase->Length() >> 8));
}

// #pragma mark - Lookups

status_t PhraseDB::CopyPhraseByName(const char* name, Phrase* destination) const
{
	if (destination == nullptr)
		return P_ERROR;
	DBRecord* record = FindRecordByName(name);
	if (record == nullptr || record->fPayload == nullptr)
		return P_ERROR;
	destination->CopyFrom(*(const Phrase*)record->fPayload);
	return P_OK;
}

// Records name the generator they are based on by the generator's own name, which for "Line"
// ("LineGen") is not its phrase's name: a registered generator phrase is also found by the name
// of its generator.
const Phrase* PhraseDB::_FindGeneratorPhrase(const char* name) const
{
	// A match on the record name wins over a match on the generator's own name.
	DBRecord* record = FindRecordByName(name);
	if (record != nullptr && record->fPayload != nullptr)
		return (const Phrase*)record->fPayload;
	for (int32 i = 0; i < CountRecords(); i++) {
		const Phrase* phrase = PhraseAt(i);
		// Only built-in records are considered, so a user's preset based on the same generator is
		// not mistaken for the registered phrase.
		if (phrase == nullptr || !RecordAt(i)->fBuiltIn || !phrase->IsGenerator()
			|| phrase->GetGenerator() == nullptr)
			continue;
		if (strcmp(phrase->GetGenerator()->GetName(), name) == 0)
			return phrase;
	}
	return nullptr;
}

Phrase* PhraseDB::PhraseAt(int32 index) const
{
	DBRecord* record = RecordAt(index);
	return record != nullptr ? (Phrase*)record->fPayload : nullptr;
}

status_t PhraseDB::FindPhrasesByFlags(uint32 value, uint32 mask, int32 params, int32 length,
	PList* list) const
{
	if (list == nullptr)
		return P_ERROR;
	for (int32 i = 0; i < CountRecords(); i++) {
		Phrase* phrase = PhraseAt(i);
		if (phrase == nullptr || (phrase->Flags() & mask) != value)
			continue;
		int32 required = phrase->RequiredParamCount();
		// Skipped only when both sides name a count and the counts differ; 0 on either side is a
		// wildcard. The length test below works the same way.
		if (required != 0 && params != 0 && required != params)
			continue;
		if (phrase->Length() != 0 && length != 0 && phrase->Length() != length)
			continue;
		list->AddItem(phrase);
	}
	// The whole list is tested, so items the caller had in it before the call also give P_OK.
	return list->CountItems() > 0 ? P_OK : P_ERROR;
}

// #pragma mark - Adding and replacing

void PhraseDB::_SetPayload(DBRecord* record, Phrase* phrase, const char* group)
{
	Phrase* previous = (Phrase*)record->fPayload;
	// The old phrase is retired instead of deleted because pointers to it may still be in use.
	// Setting the same phrase again must not retire it, or it would be deleted twice.
	if (previous != nullptr && previous != phrase)
		fRetiredPhrases.AddItem(previous);
	record->fPayload = phrase;
	if (record->fTags == nullptr)
		record->fTags = new AttributeList;
	bool registryGroup = group == nullptr || group[0] == '\0';
	// The order matters: the group tag is written first, the record's path is updated after it,
	// and the phrase then takes its group from that path.
	record->fTags->Replace("group", "group", GroupForPhrase(phrase, group));
	UpdateGroupPath(record);
	phrase->SetGroup(record->fGroupPath);
	// Generator phrases filed by their flags are the registry's, rebuilt at every start; one
	// filed under a group the caller names (a preset) is the user's and is saved.
	if (registryGroup && (phrase->Flags() & kBuiltInPhraseFlags) != 0)
		record->fBuiltIn = true;
}

void PhraseDB::AddPhrase(Phrase* phrase, const char* group)
{
	if (phrase == nullptr)
		return;
	DBRecord* record = FindRecordByName(phrase->Name());
	if (record != nullptr) {
		_SetPayload(record, phrase, group);
		// No views are told, but the change is saved.
		SetModified(true);
		return;
	}
	record = new DBRecord;
	StrCopy(record->fName, phrase->Name());
	// A new record goes to the first file, or gets -1 when the database has no files.
	record->fFileIndex = CountFiles() > 0 ? 0 : -1;
	// The payload, tags and group path are in place before AddRecord hands the record to the base
	// class.
	_SetPayload(record, phrase, group);
	AddRecord(record);
}

bool PhraseDB::ReplacePhrase(Phrase* phrase, const char* group, const char* oldName)
{
	if (phrase == nullptr)
		return false;
	// Looked up by the old name before fName is overwritten, so a rename changes the existing
	// record instead of adding a second one.
	DBRecord* record = FindRecordByName(oldName);
	if (record == nullptr)
		return false;
	StrCopy(record->fName, phrase->Name());
	_SetPayload(record, phrase, group);
	RecordChanged(record);
	return true;
}

// #pragma mark - Rhythm generators

void PhraseDB::AddRhythmGenerator(Phrase* phrase)
{
	if (phrase == nullptr)
		return;
	fRhythmGenerators.AddItem(phrase);
	// The phrase joins the shared list only if that list exists at this moment; it is not added
	// later.
	if (gRhythmGenerators != nullptr)
		gRhythmGenerators->AddItem(phrase);
}

Phrase* PhraseDB::RhythmGeneratorAt(int32 index) const
{
	return (Phrase*)fRhythmGenerators.ItemAt(index);
}

Phrase* PhraseDB::FindRhythmGenerator(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (int32 i = 0; i < CountRhythmGenerators(); i++) {
		Phrase* phrase = RhythmGeneratorAt(i);
		if (strcmp(phrase->Name(), name) == 0)
			return phrase;
	}
	return nullptr;
}

Phrase* PhraseDB::FindRhythmGeneratorNoCase(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (int32 i = 0; i < CountRhythmGenerators(); i++) {
		Phrase* phrase = RhythmGeneratorAt(i);
		if (CompareNoCase(phrase->Name(), name) == 0)
			return phrase;
	}
	return nullptr;
}

Database* CreatePhraseDatabase(const char* path)
{
	PhraseDB* database = new PhraseDB(path);
	// Unlike the constructor, this replaces a pointer already set, so the newest database made
	// here becomes the current one.
	gPhraseDB = database;
	return database;
}
