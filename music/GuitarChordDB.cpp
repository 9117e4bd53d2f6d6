// The guitar chord table: reading the fingering file, the letter sections, the lookups, and the
// guitar form of a chord.
#include "GuitarChordDB.h"

#include <cstdlib>
#include <cstring>

#include "framework/PFile.h"
#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "music/RecordFile.h"
#include "music/Scale.h"

GuitarChordDB* gGuitarChordDB = nullptr;

namespace {

// Spare bytes after the file's contents; they are zero, so that a cut-off last symbol still
// ends within the buffer.
constexpr int32 kTableSlack = 1024;

int32 SectionOf(char letter)
{
	return letter >= 'A' && letter <= 'G' ? letter - 'A' : -1;
}

}  // namespace

GuitarChordDB::GuitarChordDB(const char* path) : fTable(nullptr), fSize(0)
{
	for (int32& start : fSections)
		start = 0;

	PFile file(path, P_FILE_READ);
	if (file.InitCheck() != P_OK || !file.IsFile())
		return;
	void* contents = nullptr;
	int64 size = 0;
	if (file.ReadAll(&contents, &size) != P_OK || contents == nullptr || size <= 0
		|| size > (int64)0x7FFFFFFF - kTableSlack) {
		free(contents);
		return;
	}
	fTable = (uint8*)calloc((size_t)size + kTableSlack, 1);
	if (fTable == nullptr) {
		free(contents);
		return;
	}
	memcpy(fTable, contents, (size_t)size);
	free(contents);
	fSize = (int32)size;
	if ((fTable[0] & 0x80) != 0)
		RecordFile::Scramble(fTable, fSize);

	// Each letter's section starts at its first entry at or after the section before it; a
	// letter with no entries starts where the search for it began, so that the lookups of the
	// letters after it still walk over their entries.
	int32 searchFrom = 0;
	for (int32 letter = 1; letter < 7; letter++) {
		int32 offset = searchFrom;
		while (offset >= 0 && offset < fSize && fTable[offset] != (uint8)('A' + letter))
			offset = _NextEntry(offset);
		if (offset >= 0 && offset < fSize) {
			fSections[letter] = offset;
			searchFrom = offset;
		} else
			fSections[letter] = searchFrom;
	}
}

GuitarChordDB::~GuitarChordDB()
{
	free(fTable);
}

int32 GuitarChordDB::_NextEntry(int32 offset) const
{
	if (offset < 0 || offset >= fSize)
		return -1;
	const uint8* nul = (const uint8*)memchr(fTable + offset, 0, (size_t)(fSize - offset));
	if (nul == nullptr)
		return -1;
	int32 next = (int32)(nul - fTable) + 1 + kGuitarStrings;
	return next <= fSize ? next : -1;
}

int32 GuitarChordDB::CountEntries() const
{
	int32 count = 0;
	for (int32 offset = 0; offset < fSize; count++) {
		offset = _NextEntry(offset);
		if (offset < 0)
			break;
	}
	return count;
}

void GuitarChordDB::_FillChord(int32 offset, Chord* out) const
{
	const char* symbol = (const char*)fTable + offset;
	const int8* frets = (const int8*)fTable + offset + strlen(symbol) + 1;
	int16 notes[kGuitarStrings];
	int32 count = 0;
	for (int32 string = 0; string < kGuitarStrings; string++) {
		if (frets[string] >= 0)
			notes[count++] = (int16)(kGuitarOpenStrings[string] + frets[string]);
	}
	out->fKind = kGuitarChord;
	out->fBass = kChordNoBass;
	out->SetOctaveEnabled(true);
	StrCopy(out->fShortNames, symbol);
	out->SetIntervals(count, notes);
}

status_t GuitarChordDB::GetChord(const char* symbol, Chord* out) const
{
	if (fSize <= 0 || symbol == nullptr || out == nullptr)
		return P_ERROR;
	int32 section = SectionOf(symbol[0]);
	int32 offset = section >= 0 ? fSections[section] : 0;
	while (offset >= 0 && offset < fSize) {
		int32 next = _NextEntry(offset);
		if (next < 0)
			break;
		if (strcmp((const char*)fTable + offset, symbol) == 0) {
			_FillChord(offset, out);
			return P_OK;
		}
		offset = next;
	}
	return P_ERROR;
}

status_t GuitarChordDB::GetChordAt(int32 index, Chord* out) const
{
	if (index < 0 || out == nullptr)
		return P_ERROR;
	int32 offset = 0;
	for (int32 i = 0; offset >= 0 && offset < fSize; i++) {
		int32 next = _NextEntry(offset);
		if (next < 0)
			break;
		if (i == index) {
			_FillChord(offset, out);
			return P_OK;
		}
		offset = next;
	}
	return P_ERROR;
}

// #pragma mark - The guitar form of a chord

status_t Chord::LookUpGuitarChord(const Scale* scale, Chord* target)
{
	if (target == nullptr)
		target = this;
	Chord absolute(*this);
	absolute.MakeAbsolute(scale);

	// Every alias is tried with the bass first, then every alias without it.
	if (gGuitarChordDB != nullptr && absolute.fNoteCount > 0) {
		for (int32 pass = 0; pass < 2; pass++) {
			bool withBass = pass == 0;
			if (withBass && absolute.fBass < 0)
				continue;
			for (int32 alias = 0;; alias++) {
				const char* symbol = absolute.GetSymbol(withBass, alias);
				if (symbol == nullptr)
					break;
				if (gGuitarChordDB->GetChord(symbol, target) == P_OK)
					return P_OK;
			}
		}
	}
	if (target != this)
		target->CopyFrom(*this);
	target->SetOctave(kChordDefaultOctave);
	return P_ERROR;
}
