// The chord database: the "DB\Chords.mvCHRD" record format, lookups, recognition from played
// notes, chords made from notes and the listings.
#include "ChordDB.h"

#include <cstdio>
#include <cstring>

#include "framework/PList.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/NoteNames.h"
#include "music/RecordFile.h"
#include "music/Scale.h"

// Chords live as heap-allocated payloads of database records: ParseRecord builds them, WriteRecord
// puts their fields back and DeletePayload frees them. Searches walk the records in order and stop
// at the first match, so record order decides between chords that fit equally well. The
// FindOrCreate methods reduce their input to a list of pitches and end in
// FindOrCreateChordFromNotes, which tries recognition first and only then names, builds and, if
// asked, stores a chord. Searches and listings set root and octave on copies, whereas ChordAt
// returns the stored object itself, so a caller that edits it edits the database.
ChordDB* gChordDB = nullptr;

namespace {

constexpr uint32 kChordDBFlags = 0x2070;
constexpr int32 kMaxNewChordNumber = 999;
const char* const kUserDefinedGroup = "User Defined";

int32 PitchClass(int32 value)
{
	// The remainder takes the sign of the dividend, so a negative value needs the extra octave: -5
	// % 12 is -5, which becomes 7.
	int32 pitchClass = value % 12;
	return pitchClass < 0 ? pitchClass + 12 : pitchClass;
}

// Rounds sum / count half up (toward positive infinity on a tie).
int32 RoundedMean(int32 sum, int32 count)
{
	// Computes floor((2 * sum + count) / (2 * count)), which is the mean plus one half, rounded
	// down; count must be positive. For sum 3 and count 2 this is 8 / 4 = 2.
	int32 numerator = 2 * sum + count;
	int32 denominator = 2 * count;
	int32 quotient = numerator / denominator;
	// Integer division truncates toward zero, so an inexact negative quotient is one too high.
	// With sum -2 and count 3, -1 / 6 gives 0 and is corrected to -1.
	if (numerator % denominator != 0 && numerator < 0)
		quotient--;
	return quotient;
}

// Rotates a 12-bit pitch-class mask up by one semitone: bit 0 (B) wraps to bit 11 (C).
uint32 RotateMaskUp(uint32 mask)
{
	// Higher pitch classes sit in lower bits, so going up a semitone is a right shift: C major,
	// 0x890, becomes C sharp major, 0x448.
	return ((mask >> 1) | ((mask & 1) << 11)) & 0xFFF;
}

// Writes the inversion pattern that voices the played notes on the chord whose lowest note is
// base, and moves base by whole octaves so that the offsets centre on 0.
void BuildPlayedPattern(const Chord& chord, const uint8* notes, int32 count, int32* base,
	uint8* pattern)
{
	// The last byte is kept free for the end mark, and a group starts only if its count and at
	// least one offset still fit.
	constexpr int32 kLast = kInversionPatternSize - 1;
	int32 at = 0;
	int32 sum = 0;
	int32 offsets = 0;
	for (int32 k = 0; k < chord.fNoteCount && at < kLast - 1; k++) {
		int32 countAt = at++;
		int32 groupCount = 0;
		int32 target = *base + chord.fIntervals[k];
		for (int32 i = 0; i < count && at < kLast; i++) {
			int32 distance = notes[i] - target;
			// Only played notes of the same pitch class as this chord note belong to its group.
			// The remainder test also holds for notes below the target, and the division by 12 is
			// then exact.
			if (distance % 12 != 0)
				continue;
			pattern[at++] = (uint8)(int8)(distance / 12);
			groupCount++;
			sum += distance / 12;
			offsets++;
		}
		// A zero count would read as the end mark, so an empty group is not written: its count
		// slot is taken back and the pattern ends there.
		if (groupCount == 0) {
			at = countAt;
			break;
		}
		pattern[countAt] = (uint8)groupCount;
	}
	pattern[at] = 0;
	if (offsets == 0)
		return;

	// Moving the common octave out of the offsets leaves the sounding pitches as they were. For
	// 48, 52, 55 on base 60 with intervals 0, 4, 7 the offsets are -1, -1, -1; the shift is -1,
	// the offsets become 0 and base becomes 48.
	int32 shift = RoundedMean(sum, offsets);
	if (shift == 0)
		return;
	// The walk has to follow the group counts: a count must not be shifted, and an offset of 0
	// looks just like the end mark.
	for (int32 walk = 0; walk < at && walk < kLast;) {
		int32 groupCount = pattern[walk++];
		for (int32 i = 0; i < groupCount && walk < at && walk < kLast; i++, walk++)
			pattern[walk] = (uint8)(int8)((int8)pattern[walk] - shift);
	}
	*base += 12 * shift;
}

}  // namespace

void SetChordNamingConvention(ChordDB* database, int32 value)
{
	if (database != nullptr)
		database->SetNamingConvention(value);
}

ChordDB::ChordDB(const char* path) :
	Database(path, kChordDBFlags),
	fNamingConvention(kChordDefaultNamingConvention)
{
	// Loading runs in this constructor's body rather than the base's because virtual calls reach
	// the overrides here, ParseRecord among them, only once the base part is constructed.
	InitAndLoad();
}

ChordDB::~ChordDB()
{
	// Closing happens while the object is still a ChordDB, so a virtual call made from here still
	// reaches DeletePayload; in the base destructor it would not.
	Close();
}

// #pragma mark - Record format

int32 ChordDB::ParseRecord(DBRecord* record, RecordFile* reader)
{
	Database::ParseRecord(record, reader);

	Chord* chord = new Chord();
	if (reader->GetString("name", chord->fName) != P_OK
		|| reader->GetString("shortname", chord->fShortNames) != P_OK) {
		// The record does not own the chord until fPayload is set below, so a failure here has to
		// free it.
		delete chord;
		return kParseFailed;
	}
	int32 kind = kKeyboardChord;
	if (reader->GetInt("kind", &kind) != P_OK)
		kind = kKeyboardChord;
	chord->fKind = kind;

	int32 value;
	int32 count = 0;
	// Reads the repeated "notes" values by index until one is missing or 32 are held, the capacity
	// of fIntervals.
	while (count < kChordMaxNotes && reader->GetInt("notes", &value, count) == P_OK)
		chord->fIntervals[count++] = (int16)value;
	chord->fNoteCount = count;
	chord->ComputeHarmony();

	// The consonance is derived from the intervals, so it is recomputed at each load and kept as a
	// tag with three decimals.
	char harmony[32];
	snprintf(harmony, sizeof(harmony), "%.3f", (double)chord->fConsonance);
	if (record->fTags == nullptr)
		record->fTags = new AttributeList();
	record->fTags->Set("_harmony", harmony);

	record->fPayload = chord;
	StrCopy(record->fName, chord->fName);
	return kParseKeep;
}

void ChordDB::WriteRecord(DBRecord* record, RecordFile* writer)
{
	const Chord* chord = (const Chord*)record->fPayload;
	if (chord != nullptr) {
		writer->AddString("name", chord->fName);
		writer->AddString("shortname", chord->fShortNames);
		// Kind 0 is left out because ParseRecord falls back to the keyboard chord when the field
		// is missing.
		if (chord->fKind > 0)
			writer->AddInt("kind", chord->fKind);
		for (int32 i = 0; i < chord->fNoteCount; i++)
			writer->AddInt("notes", chord->fIntervals[i]);
	}
	if (record->fTags != nullptr) {
		// The typed fields were written above from the chord, and _harmony is derived again on
		// load. Dropping these keys keeps the base class from receiving them as tags too.
		static const char* const kTypedKeys[] = {"name", "shortname", "notes", "kind", "_harmony"};
		for (const char* key : kTypedKeys)
			record->fTags->Remove(key);
	}
	Database::WriteRecord(record, writer);
}

void ChordDB::WriteHeader(RecordFile* writer)
{
	writer->AddComment("Chord Database");
	writer->AddComment("format: name=<name>; shortname=<short name>; [kind=0(keyboard chord, "
					   "DEFAULT) or 1(guitar chord)]; notes=<list of notes, lowest is 0>}");
}

void ChordDB::DeletePayload(DBRecord* record)
{
	delete (Chord*)record->fPayload;
	record->fPayload = nullptr;
}

// #pragma mark - Lookups

Chord* ChordDB::ChordAt(int32 index) const
{
	DBRecord* record = RecordAt(index);
	return record != nullptr ? (Chord*)record->fPayload : nullptr;
}

status_t ChordDB::GetChordByName(const char* name, Chord* out) const
{
	if (name == nullptr)
		return P_ERROR;
	DBRecord* record = FindRecordByName(name);
	if (record == nullptr || record->fPayload == nullptr)
		return P_ERROR;
	// A null out turns the call into a plain test for the name.
	if (out != nullptr)
		out->CopyFrom(*(const Chord*)record->fPayload);
	return P_OK;
}

status_t ChordDB::FindChordByNotes(const uint8* notes, int32 count, Chord* out,
	bool allowPitchClassMatch) const
{
	if (notes == nullptr || count < 2 || out == nullptr)
		return P_ERROR;

	// First pass: the steps above the first note must agree one by one, whatever the
	// transposition. 60, 64, 67 matches a stored 0, 4, 7 and gives root 0, octave 5.
	for (int32 index = 0; index < CountChords(); index++) {
		const Chord* chord = ChordAt(index);
		if (chord == nullptr || chord->fNoteCount != count)
			continue;
		bool same = true;
		for (int32 i = 1; i < count && same; i++) {
			same = chord->fIntervals[i] - chord->fIntervals[0] == (int32)notes[i] - notes[0];
		}
		if (!same)
			continue;
		out->CopyFrom(*chord);
		out->fRoot = (int16)(notes[0] % 12);
		out->fOctave = notes[0] / 12;
		return P_OK;
	}

	if (!allowPitchClassMatch)
		return P_ERROR;

	// Second pass: octaves and doublings are ignored, so 64, 67, 72, 76 counts as the three
	// classes 0, 4 and 7 and is compared with three-note chords.
	bool played[12] = {false};
	int32 distinct = 0;
	for (int32 i = 0; i < count; i++) {
		if (!played[notes[i] % 12]) {
			played[notes[i] % 12] = true;
			distinct++;
		}
	}

	for (int32 index = 0; index < CountChords(); index++) {
		const Chord* chord = ChordAt(index);
		if (chord == nullptr || chord->fNoteCount != distinct)
			continue;
		// Candidate roots are tried from C upward, not from the lowest played note. A symmetric
		// chord such as 0, 4, 8 fits on several roots, and the lowest pitch class wins.
		for (int32 t = 0; t < 12; t++) {
			if (!played[t])
				continue;
			bool fits = true;
			for (int32 k = 0; k < chord->fNoteCount && fits; k++)
				fits = played[PitchClass(chord->fIntervals[k] + t)];
			if (!fits)
				continue;

			out->CopyFrom(*chord);
			// The chord is first placed in the octave of middle C; BuildPlayedPattern then moves
			// base toward the played register, so root and octave must be read after that call.
			int32 base = t + 60;
			uint8 pattern[kInversionPatternSize];
			BuildPlayedPattern(*chord, notes, count, &base, pattern);
			out->SetInversionPattern(pattern);
			out->fRoot = (int16)PitchClass(base);
			out->fOctave = base / 12;
			return P_OK;
		}
	}
	return P_ERROR;
}

status_t ChordDB::FindChordByMask(uint32 mask, Chord* out) const
{
	// Higher bits are cleared because the rotated shapes have only 12 bits and could not equal a
	// mask with others set.
	mask &= 0xFFF;
	for (int32 index = 0; index < CountChords(); index++) {
		const Chord* chord = ChordAt(index);
		if (chord == nullptr || chord->fNoteCount == 0)
			continue;
		// The shape is taken from a copy on root 0, so the number of rotations made so far is the
		// root to report.
		Chord onC(*chord);
		onC.fRoot = 0;
		uint32 shape = onC.GetPitchClassMask();
		for (int32 r = 0; r < 12; r++) {
			if (shape == mask) {
				if (out != nullptr) {
					out->CopyFrom(*chord);
					out->fRoot = (int16)r;
				}
				return P_OK;
			}
			shape = RotateMaskUp(shape);
		}
	}
	return P_ERROR;
}

// #pragma mark - Chords from notes

void ChordDB::FindOrCreateChordFromNotes(const uint8* notes, int32 count, Chord* out, bool add,
	bool keepOctave, bool allowPitchClassMatch)
{
	if (out == nullptr)
		return;
	if (notes == nullptr || count < 0)
		count = 0;
	if (count > kChordMaxNotes)
		count = kChordMaxNotes;

	// A recognised chord returns here, so add has no effect on it and no duplicate is stored.
	if (FindChordByNotes(notes, count, out, allowPitchClassMatch) == P_OK) {
		if (!keepOctave)
			out->ClearOctave();
		return;
	}

	_NameNewChord(notes, count, out);

	// The intervals count from the first note, as the stored chords' do, and the chord stands
	// on that note; recognising the stored copy later gives the same pitches back.
	out->fBass = kChordNoBass;
	int32 first = count > 0 ? notes[0] : 0;
	for (int32 i = 0; i < count; i++)
		out->fIntervals[i] = (int16)(notes[i] - first);
	out->fNoteCount = count;
	out->fRoot = (int16)(first % 12);
	out->fScaleDegree = 0;
	out->fOctave = keepOctave ? first / 12 : kChordNoOctave;
	out->ComputeHarmony();
	out->fKind = kKeyboardChord;

	// The stored copy loses its octave, while out keeps the one chosen by keepOctave.
	if (add && count >= 2) {
		Chord stored(*out);
		stored.ClearOctave();
		AddChord(stored, kUserDefinedGroup);
	}
}

void ChordDB::_NameNewChord(const uint8* notes, int32 count, Chord* out) const
{
	if (count == 0) {
		StrCopy(out->fName, "-");
		StrCopy(out->fShortNames, "-");
		return;
	}
	char text[kChordShortNamesSize];
	char part[kNoteNameSize];
	text[0] = '\0';
	switch (fNamingConvention) {
		case kChordNamingNewChord: {
			StrCopy(out->fName, "New Chord");
			StrCopy(out->fShortNames, "new");
			// The plain name is used while it is free; otherwise the first unused number from 1 to
			// 999 is taken.
			if (FindRecordByName("New Chord") == nullptr)
				return;
			char name[kChordNameSize];
			bool found = false;
			int32 number = 1;
			for (; number <= kMaxNewChordNumber; number++) {
				snprintf(name, sizeof(name), "New Chord %d", (int)number);
				if (FindRecordByName(name) == nullptr) {
					found = true;
					break;
				}
			}
			StrCopy(out->fName, name);
			if (found) {
				snprintf(text, sizeof(text), "new%d", (int)number);
				StrCopy(out->fShortNames, text);
			}
			return;
		}
		case kChordNamingNotesOctave:
		case kChordNamingNotes:
			for (int32 i = 0; i < count; i++) {
				if (fNamingConvention == kChordNamingNotesOctave)
					FormatNoteNameWithOctave(notes[i], part);
				else
					FormatNoteName(notes[i], part);
				StrAppend(text, part);
			}
			break;
		case kChordNamingIntervals:
			// Starts at the second note, since the first would only add "+0"; a single note
			// therefore gives an empty text.
			for (int32 i = 1; i < count; i++) {
				snprintf(part, sizeof(part), "+%d", (int)(notes[i] - notes[0]));
				StrAppend(text, part);
			}
			break;
		default:
			// A convention outside the four known values leaves the names already in out.
			return;
	}
	StrCopy(out->fName, text);
	StrCopy(out->fShortNames, text);
}

void ChordDB::FindOrCreateChordFromKeys(const uint8* keys, Chord* out, bool add, bool keepOctave,
	bool allowPitchClassMatch)
{
	uint8 notes[kChordMaxNotes];
	int32 count = 0;
	// Scanning upward puts the lowest key first, the order that recognition and chord building
	// rely on. Null keys give an empty list.
	for (int32 key = 0; keys != nullptr && key < 128 && count < kChordMaxNotes; key++) {
		if (keys[key] != 0)
			notes[count++] = (uint8)key;
	}
	FindOrCreateChordFromNotes(notes, count, out, add, keepOctave, allowPitchClassMatch);
}

void ChordDB::FindOrCreateChord(const Chord& chord, Chord* out, bool add, bool keepOctave,
	bool allowPitchClassMatch)
{
	uint8 notes[kChordMaxNotes];
	int32 count = chord.fNoteCount;
	// The intervals themselves serve as pitches, so the root and octave of the given chord play no
	// part. Copying them first also lets chord and out be the same object.
	for (int32 i = 0; i < count; i++)
		notes[i] = (uint8)chord.fIntervals[i];
	FindOrCreateChordFromNotes(notes, count, out, add, keepOctave, allowPitchClassMatch);
}

DBRecord* ChordDB::AddChord(const Chord& chord, const char* group)
{
	if (chord.fNoteCount < 2)
		return nullptr;
	Chord* stored = new Chord(chord);
	if (stored->fName[0] == '\0')
		StrCopy(stored->fName, "New Chord");

	return AddPayloadRecord(stored->fName, stored, group);
}

// #pragma mark - Listings

void ChordDB::ListChordsOnRoot(const Scale* scale, int32 root, PList* list) const
{
	for (int32 index = 0; index < CountChords(); index++) {
		const Chord* stored = ChordAt(index);
		if (stored == nullptr)
			continue;
		Chord chord(*stored);
		chord.SetRoot(root);
		// Without a scale every stored chord is listed.
		if (scale == nullptr || scale->ContainsChord(chord))
			list->AddItem(new Chord(chord));
	}
}

void ChordDB::ListChordsInScale(const Scale* scale, PList* list) const
{
	for (int32 index = 0; index < CountChords(); index++) {
		const Chord* stored = ChordAt(index);
		if (stored == nullptr)
			continue;
		Chord chord(*stored);
		// One chord can be listed up to twelve times, once per fitting root, and its entries
		// follow each other in the list.
		for (int32 root = 0; root < 12; root++) {
			chord.SetRoot(root);
			if (scale == nullptr || scale->ContainsChord(chord))
				list->AddItem(new Chord(chord));
		}
	}
}

void ChordDB::ListChordsWithTopNote(const Scale* scale, int32 topPitch, PList* list) const
{
	for (int32 index = 0; index < CountChords(); index++) {
		const Chord* stored = ChordAt(index);
		if (stored == nullptr || stored->fNoteCount == 0)
			continue;
		Chord chord(*stored);
		// The last interval is taken as the top note. For top pitch 67 and a major triad the span
		// is 7, so the root is 60, which SetRoot splits into root 0 and octave 5; top pitch 2
		// gives -5 and so root 7.
		int32 span = chord.fIntervals[chord.fNoteCount - 1] - chord.fIntervals[0];
		int32 root = topPitch - span;
		// A top note given as a pitch class can leave the root below C: the chord then stands
		// on the same pitch class an octave up.
		chord.SetRoot(root < 0 ? PitchClass(root) : root);
		if (scale == nullptr || scale->ContainsChord(chord))
			list->AddItem(new Chord(chord));
	}
}
