// The phrase database's record text: reading note phrases and generator records, and writing
// them back.
#include "PhraseDB.h"

#include <cstring>
#include <memory>

#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/RecordFile.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"

#include "ParamDefinition.h"
#include "PseudoGenerators.h"

namespace {

constexpr int32 kExplanationSize = 4096;
constexpr int32 kKeySize = 128;
// Given to notes stored without flags, and to the events that RepairStoredFlags restores.
constexpr uint32 kDefaultNoteFlags = kEventChordForm | kEventOffsetSemitones;
// Missing note lengths of hand-edited records.
constexpr int32 kDefaultNoteLength = 256;

const char* const kHeaderTitle = "Phrase Database";
const char* const kHeaderFormat =
	"format: name=<name>; length=<length>; params=<num parameters required>; "
	"startbeat=<list of event startbeats>; notelength=<list of event lengths>; "
	"noteindex=<list of event note indexes>; noteoffset=<list of event note offsets>; "
	"level=<list of event rhythm levels (1=max, 2=less..>;";

// The keys a record of each kind writes.
const char* const kCommonKeys[] = {"name", "length", "_params", "explanation"};
const char* const kNoteKeys[] = {"_startbeat", "_notelength", "_noteindex", "_noteoffset",
	"_noteflags", "_level"};
const char* const kGeneratorKeys[] = {"_flags", "_generator", "_numctrl", "_ctrl", "_cflags",
	"_seed", "_val", "_rgenerator", "_rnumctrl", "_rctrl", "_rcflags", "_rseed", "_rval"};

// Values outside the range are pinned to its ends, as a plain cast would wrap: 200 becomes 127,
// not -56.
int8 ToInt8(int32 value)
{
	if (value > 127)
		return 127;
	if (value < -128)
		return -128;
	return (int8)value;
}

// Stored levels 1, 2, 3 stand for -1, -2, -3.
int8 LevelFromStored(int32 value)
{
	// WriteRecord stores the code as it stands, so negative values must load unchanged: a stored 2
	// and a stored -2 both give -2, while 0 stays 0.
	if (value >= 1 && value <= 3)
		return (int8)-value;
	return ToInt8(value);
}

int32 IntItem(const RecordFile* reader, const char* key, int32 index, int32 fallback)
{
	// The result is checked as well as preset, so the fallback holds even if a failed read has
	// touched the variable.
	int32 value = fallback;
	if (reader->GetInt(key, &value, index) != 0)
		return fallback;
	return value;
}

// Stored events whose flags an older format lost: the named phrase with the offsets at the
// listed events gets chord-note flags on those events.
struct Repair {
	const char* fName;
	// Must be greater than the highest index in fEvents, because the offsets are read without a
	// further bounds check: index 15 needs 16 events.
	int32 fMinimumEvents;
	int32 fCount;
	int32 fEvents[4];
	int32 fOffsets[4];
};

const Repair kRepairs[] = {
	{"Sample11", 16, 4, {0, 5, 10, 15}, {-24, -12, -24, -12}},
	{"Sample10", 2, 2, {0, 1}, {-12, 0}},
	{"Sample9", 15, 3, {0, 9, 14}, {-12, -12, -12}},
};

void RepairStoredFlags(Phrase* phrase)
{
	for (const Repair& repair : kRepairs) {
		if (strcmp(phrase->Name(), repair.fName) != 0
			|| phrase->CountEvents() < repair.fMinimumEvents)
			continue;
		bool matches = true;
		// All the listed offsets must agree. A single difference means the user's phrase merely
		// shares the name, and its flags are left alone.
		for (int32 k = 0; k < repair.fCount && matches; k++)
			matches = phrase->GetEvent(repair.fEvents[k])->fOffset == repair.fOffsets[k];
		if (!matches)
			continue;
		for (int32 k = repair.fCount - 1; k >= 0; k--)
			phrase->GetEvent(repair.fEvents[k])->fFlags = kDefaultNoteFlags;
	}
}

// Applies the stored keys, values and seeds of a record to the generator's parameters. Values
// are kept within each parameter's definition; keys the generator does not define are passed
// over.
void ApplyStoredParams(Modificator* generator, const RecordFile* reader, const char* keyList,
	const char* valueList, const char* seedList)
{
	if (generator == nullptr)
		return;
	char key[kKeySize];
	// The three lists run in parallel: entry n of the key list belongs to entry n of the values
	// and of the seeds. Matching by key rather than by position lets records load after a
	// generator's parameters have been reordered.
	for (int32 n = 0; reader->GetString(keyList, key, sizeof(key), n) == 0; n++) {
		for (int32 i = 0; i < generator->fCount && i < kModificatorMaxParams; i++) {
			if (strcmp(generator->ParamKey(i), key) != 0)
				continue;
			ModificatorParamState& param = generator->fParams[i];
			// A missing value leaves the default from the definition, and a parameter without
			// envelope points is not written to. Only the first point is set.
			float value = 0.0f;
			if (reader->GetFloat(valueList, &value, n) == 0
				&& generator->Envelope(i).fPoints != nullptr) {
				generator->EditEnvelope(i)->fPoints[0].fValue =
					ClampParamValue(generator->ParamDefinition(i), value);
			}
			int32 seed = 0;
			if (reader->GetInt(seedList, &seed, n) == 0)
				param.fSeed = (uint32)seed;
			param.fFlags |= kParamSeedFixed;
			break;
		}
	}
}

void WriteParams(const Modificator* generator, RecordFile* writer, const char* countKey,
	const char* keyList, const char* fixedList, const char* seedList, const char* valueList)
{
	int32 count = generator->fCount;
	if (count < 0)
		count = 0;
	// The count is limited to the size of the parameter table before it is written and used as the
	// loop bound.
	if (count > kModificatorMaxParams)
		count = kModificatorMaxParams;
	(void)writer->AddInt(countKey, count);
	for (int32 i = 0; i < count; i++) {
		const ModificatorParamState& param = generator->fParams[i];
		const ParamEnvelope& envelope = generator->Envelope(i);
		(void)writer->AddString(keyList, generator->ParamKey(i));
		(void)writer->AddInt(fixedList, (param.fFlags & kParamSeedFixed) != 0 ? 1 : 0);
		(void)writer->AddInt(seedList, (int32)param.fSeed);
		// A parameter without an envelope still writes a 0. Each parameter must add one entry to
		// each list, or the entries after it would be read back for the wrong key.
		float value = envelope.fPoints != nullptr ? envelope.fPoints[0].fValue : 0.0f;
		(void)writer->AddFloat(valueList, value);
	}
}

// The array is taken by reference so that its size is deduced and the key lists need no separate
// counts.
template <size_t N>
void RemoveKeys(AttributeList* tags, const char* const (&keys)[N])
{
	for (const char* key : keys)
		tags->Remove(key);
}

}  // namespace

void PhraseDB::WriteHeader(RecordFile* writer)
{
	if (writer == nullptr)
		return;
	(void)writer->AddComment(kHeaderTitle);
	(void)writer->AddComment(kHeaderFormat);
}

// #pragma mark - Reading

void PhraseDB::_ReadCommonKeys(Phrase* phrase, RecordFile* reader)
{
	int32 value = 0;
	// Length and parameter count are set only when stored; a generator record otherwise keeps
	// those copied from its registered phrase.
	if (reader->GetInt("length", &value) == 0)
		phrase->SetLength(BoundedPhraseTicks(value, 0));
	if (reader->GetInt("params", &value) == 0)
		phrase->SetRequiredParamCount(value);
	std::unique_ptr<char[]> explanation(new char[kExplanationSize]);
	// The buffer is uninitialised and is looked at only after a successful read. Without a stored
	// text the explanation is cleared, so a preset does not show the one copied from its
	// generator.
	if (reader->GetText("explanation", explanation.get(), kExplanationSize, 0) == 0
		&& explanation[0] != '\0')
		phrase->SetExplanation(explanation.get());
	else
		phrase->SetExplanation(nullptr);
}

int32 PhraseDB::_ParseNotePhrase(Phrase* phrase, RecordFile* reader)
{
	char name[kPhraseNameSize];
	if (reader->GetString("name", name) != 0)
		return kParseDrop;
	phrase->SetName(name);
	_ReadCommonKeys(phrase, reader);

	int32 start = 0;
	// The start list decides how many notes there are; the other lists are read at the same index
	// and may be shorter. Starts 0, 256 with the single length 128 give a second note of length
	// 256. Reading stops when the phrase is full.
	for (int32 n = 0; phrase->HasRoomForEvent() && reader->GetInt("startbeat", &start, n) == 0;
		 n++) {
		PhraseEvent event;
		event.fStart = BoundedPhraseTicks(start, -kMaxPhraseTicks);
		// -1 is an open end, which the placement closes.
		event.fLength =
			BoundedPhraseTicks(IntItem(reader, "notelength", n, kDefaultNoteLength), -1);
		event.fIndex = ToInt8(IntItem(reader, "noteindex", n, 0));
		event.fOffset = ToInt8(IntItem(reader, "noteoffset", n, 0));
		event.fLevelCode = LevelFromStored(IntItem(reader, "level", n, 0));
		event.fLevel = 1.0f;
		event.fFlags = (uint32)IntItem(reader, "noteflags", n, (int32)kDefaultNoteFlags);
		// Whatever the file says, a loaded event starts without the cached-key flag.
		event.fFlags &= ~(uint32)kEventCachedKey;
		phrase->AddEvent(event);
	}
	// Runs after the loop because it needs the name and all the events.
	RepairStoredFlags(phrase);
	return kParseKeep;
}

int32 PhraseDB::_ParseRhythmGenerator(Phrase* phrase, RecordFile* reader)
{
	char name[kPhraseNameSize];
	if (reader->GetString("rgenerator", name) != 0) {
		// The rhythm generator copied from the registered phrase stays.
	} else if (strcmp(name, kManualEditingGeneratorName) == 0) {
		if (phrase->GetRhythmGenerator() == nullptr)
			phrase->AdoptRhythmGenerator(new Modificator);
		// Defined directly instead of being looked up among the registered rhythm generators. An
		// existing Modificator is reused and redefined.
		DefineManualEditing(phrase->GetRhythmGenerator());
	} else {
		// The lookup is case-sensitive. An unknown name gives up the whole record, which
		// ParseRecord then reports as failed.
		const Phrase* rhythm = FindRhythmGenerator(name);
		if (rhythm == nullptr || rhythm->GetGenerator() == nullptr)
			return kParseDrop;
		// The registered phrase holds its processor in the generator slot; a copy of it goes into
		// this phrase's rhythm slot, so stored values never change the registered one.
		phrase->AdoptRhythmGenerator(new Modificator(*rhythm->GetGenerator()));
	}
	ApplyStoredParams(phrase->GetRhythmGenerator(), reader, "rctrl", "rval", "rseed");
	return kParseKeep;
}

int32 PhraseDB::_ParseGenerator(Phrase* phrase, RecordFile* reader, const char* generatorName)
{
	const Phrase* registered = _FindGeneratorPhrase(generatorName);
	if (registered == nullptr)
		return kParseDrop;
	// The copy comes first because it would overwrite the name, flags and parameters that are read
	// from the record below.
	phrase->CopyFrom(*registered);
	char name[kPhraseNameSize];
	if (reader->GetString("name", name) != 0)
		return kParseDrop;
	phrase->SetName(name);
	_ReadCommonKeys(phrase, reader);
	int32 flags = 0;
	if (reader->GetInt("flags", &flags) == 0)
		phrase->SetFlags((uint32)flags);
	// Added after SetFlags, which would otherwise drop it. Generator records store no notes, so
	// the phrase is marked for regeneration.
	phrase->AddFlags(kPhraseRegenerate);
	ApplyStoredParams(phrase->GetGenerator(), reader, "ctrl", "val", "seed");
	return _ParseRhythmGenerator(phrase, reader);
}

int32 PhraseDB::ParseRecord(DBRecord* record, RecordFile* reader)
{
	if (record == nullptr || reader == nullptr)
		return kParseDrop;
	// Done before the phrase is parsed; the code below uses the record's tags without testing for
	// null.
	Database::ParseRecord(record, reader);
	std::unique_ptr<Phrase> phrase(new Phrase);

	char generatorName[kPhraseNameSize];
	int32 result;
	// The presence of a "generator" key alone decides which kind of record this is.
	if (reader->GetString("generator", generatorName) == 0)
		result = _ParseGenerator(phrase.get(), reader, generatorName);
	else
		result = _ParseNotePhrase(phrase.get(), reader);
	// A phrase this program cannot read (no name, an unknown generator) must survive a save.
	if (result != kParseKeep)
		return kParseFailed;

	if (!record->fTags->Has("group"))
		record->fTags->Set("group", kUserPhraseGroup);
	StrCopy(record->fName, phrase->Name());
	const char* group = record->fTags->GetValue("group");
	phrase->SetGroup(group != nullptr ? group : kUserPhraseGroup);
	// Ownership passes to the record only here. On the earlier return the unique_ptr deletes the
	// half-read phrase.
	record->fPayload = phrase.release();
	return kParseKeep;
}

// #pragma mark - Writing

void PhraseDB::WriteRecord(DBRecord* record, RecordFile* writer)
{
	if (record == nullptr || writer == nullptr)
		return;
	const Phrase* phrase = (const Phrase*)record->fPayload;
	// A record without a phrase, such as one that could not be parsed, is left to the base class.
	if (phrase == nullptr) {
		Database::WriteRecord(record, writer);
		return;
	}
	(void)writer->AddString("name", phrase->Name());
	(void)writer->AddInt("length", phrase->Length());
	(void)writer->AddInt("_params", phrase->RequiredParamCount());
	if (phrase->Explanation() != nullptr)
		(void)writer->AddText("explanation", phrase->Explanation());

	bool generator = (phrase->Flags() & kPhraseGenerator) != 0;
	if (generator) {
		(void)writer->AddInt("_flags", (int32)phrase->Flags());
		const Modificator* processor = phrase->GetGenerator();
		(void)writer->AddString("_generator", processor != nullptr ? processor->GetName() : "");
		if (processor != nullptr)
			WriteParams(processor, writer, "_numctrl", "_ctrl", "_cflags", "_seed", "_val");
		const Modificator* rhythm = phrase->GetRhythmGenerator();
		// Without this entry the reader keeps the rhythm generator copied from the registered
		// phrase.
		if ((phrase->Flags() & kPhraseHasRhythmGenerator) != 0 && rhythm != nullptr) {
			(void)writer->AddString("_rgenerator", rhythm->GetName());
			WriteParams(rhythm, writer, "_rnumctrl", "_rctrl", "_rcflags", "_rseed", "_rval");
		}
	} else {
		for (int32 i = 0; i < phrase->CountEvents(); i++) {
			const PhraseEvent* event = phrase->GetEvent(i);
			(void)writer->AddInt("_startbeat", event->fStart);
			(void)writer->AddInt("_notelength", event->fLength);
			(void)writer->AddInt("_noteindex", event->fIndex);
			(void)writer->AddInt("_noteoffset", event->fOffset);
			(void)writer->AddInt("_noteflags", (int32)event->fFlags);
			(void)writer->AddInt("_level", event->fLevelCode);
		}
	}

	if (record->fTags == nullptr)
		return;
	// The keys written above are taken out of the tags before the base class writes the record.
	// Keys of the other kind are not removed, so a key added to the output above also needs an
	// entry in the matching list.
	RemoveKeys(record->fTags, kCommonKeys);
	if (generator)
		RemoveKeys(record->fTags, kGeneratorKeys);
	else
		RemoveKeys(record->fTags, kNoteKeys);
	Database::WriteRecord(record, writer);
}
