// The chord progression value: its chord list, splitting, names and the "cprg" chunk.
#include "ChordProgression.h"

#include <cstring>

#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "music/ChunkStream.h"

namespace {

// Keeps an ordered list of heap-allocated chords that belong to one progression alone. Copying,
// splitting and adding all go through AddChord, which clones its argument, so two progressions
// never share a chord and each can delete its own. WriteChunk and ReadChunk mirror each other:
// version, name, chord count, then one nested chunk per chord, so a change to the order of the
// fields has to be made in both.
constexpr int32 kProgressionChunkVersion = 1;

}  // namespace

ChordProgression::ChordProgression()
{
	fName[0] = '\0';
}

ChordProgression::ChordProgression(const ChordProgression& other) : ChordProgression()
{
	CopyFrom(&other);
}

ChordProgression& ChordProgression::operator=(const ChordProgression& other)
{
	CopyFrom(&other);
	return *this;
}

ChordProgression::~ChordProgression()
{
	ClearList();
}

void ChordProgression::CopyFrom(const ChordProgression* other)
{
	// Without this test a self-assignment would delete the very chords it is about to copy.
	if (other == this)
		return;
	ClearList();
	// A null other leaves the old name in place; only the chords are gone.
	if (other == nullptr)
		return;
	StrCopy(fName, other->fName);
	for (int32 i = 0; i < other->CountChords(); i++)
		AddChord(*other->ChordAt(i));
}

void ChordProgression::ClearList()
{
	for (int32 i = 0; i < fChords.CountItems(); i++)
		delete (Chord*)fChords.ItemAt(i);
	fChords.MakeEmpty();
}

void ChordProgression::SetName(const char* name)
{
	if (name != nullptr)
		StrCopy(fName, name);
}

Chord* ChordProgression::ChordAt(int32 index) const
{
	return (Chord*)fChords.ItemAt(index);
}

void ChordProgression::AddChord(const Chord& chord)
{
	fChords.AddItem(new Chord(chord));
}

void ChordProgression::RemoveChordAt(int32 index)
{
	if (index < 0 || index >= fChords.CountItems())
		return;
	delete (Chord*)fChords.RemoveItemAt(index);
}

void ChordProgression::SplitAt(ChordProgression* first, ChordProgression* second, int32 index) const
{
	int32 count = CountChords();
	if (count < 2) {
		for (int32 i = 0; i < count; i++) {
			if (first != nullptr)
				first->AddChord(*ChordAt(i));
			if (second != nullptr)
				second->AddChord(*ChordAt(i));
		}
		return;
	}

	// With 5 chords and index -1 the split falls at 5 / 2 = 2: chords 0 and 1 go to first, 2 to 4
	// to second. An index of count or more sends everything to first.
	if (index < 0)
		index = count / 2;
	if (index == 0)
		index = 1;
	for (int32 i = 0; i < count; i++) {
		ChordProgression* target = i < index ? first : second;
		if (target != nullptr)
			target->AddChord(*ChordAt(i));
	}
}

void ChordProgression::FormatChordNames(char* out, size_t size) const
{
	if (out == nullptr || size == 0)
		return;
	out[0] = '\0';
	for (int32 i = 0; i < CountChords(); i++) {
		// The display name is built in the chord's own text buffer, so a copy keeps this const.
		Chord chord(*ChordAt(i));
		// This notation needs no scale, so null will do: a scale-degree chord is shown by its
		// numeral.
		const char* name = chord.GetDisplayName(kNotationProgression, nullptr, true, false);
		if (i > 0)
			StrAppend(out, " - ", size);
		StrAppend(out, name, size);
	}
}

// #pragma mark - Persistence

status_t ChordProgression::WriteChunk(ChunkStream* stream) const
{
	if (stream == nullptr)
		return P_BAD_VALUE;
	int32 start = stream->Position();
	stream->BeginChunk("cprg", nullptr, 0);
	stream->WriteInt32(kProgressionChunkVersion);
	stream->WriteString(fName);
	stream->WriteInt32(CountChords());
	for (int32 i = 0; i < CountChords(); i++)
		ChordAt(i)->WriteChunk(stream);
	stream->EndChunk(start);
	return P_OK;
}

status_t ChordProgression::ReadChunk(ChunkStream* stream)
{
	if (stream == nullptr)
		return P_ERROR;
	char tag[4];
	int32 size = 0;
	if (stream->OpenChunk(tag, &size) == nullptr || !ChunkStream::SameTag(tag, "cprg"))
		return P_ERROR;
	// Another version is refused before the name or the chords of this progression have been
	// touched.
	if (stream->ReadInt32() != kProgressionChunkVersion)
		return P_ERROR;

	stream->ReadString(fName);
	ClearList();
	int32 count = stream->ReadInt32();
	// 256 chords pass and 257 are refused before any is allocated. The name has been replaced and
	// the list emptied by now, so the former contents do not survive this failure.
	if (count > kProgressionMaxChunkChords)
		return P_ERROR;
	for (int32 i = 0; i < count; i++) {
		Chord* chord = new Chord();
		// A chord that does not read stays as it was built: the list keeps its length.
		(void)chord->ReadChunk(stream);
		fChords.AddItem(chord);
	}
	stream->EndChunk(-1);
	return P_OK;
}
