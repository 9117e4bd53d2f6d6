// The chord, scale and held-key fields of the palette's messages.
#include "PaletteMessages.h"

#include <cstring>

#include "composition/StructureUnit.h"
#include "framework/PMessage.h"
#include "music/Chord.h"
#include "music/ChunkStream.h"
#include "music/Scale.h"

namespace {

// Turns chords, scales, held-key flags and section positions into message fields and back. Chords
// and scales share two templates that write a value as a chunk into a memory stream and decode it
// again. A section travels as child indices, gathered upwards through its parents and walked down
// again from a given root. The readers report missing or ill-sized data by their result and fill
// the caller's object only on success.
constexpr int32 kKeyCount = 128;
// Far more than a chord or scale chunk takes; a larger field is not read.
constexpr int32 kLargestField = 4096;

// Deeper than any song structure (sections, lines, fragments) goes.
constexpr int32 kMaxSectionDepth = 32;

const char* const kSectionPath = "unitpath";
const char* const kDeliveredChord = "chord";
const char* const kDeliveredRelease = "mouseup";

template <typename T>
void AddChunkField(PMessage* message, const char* name, uint32 type, const T& value)
{
	ChunkStream stream;
	(void)value.WriteChunk(&stream);
	// The stream starts empty, so its position after the write is the chunk's length.
	message->AddData(name, type, stream.Buffer(), (size_t)stream.Position());
}

template <typename T>
bool FindChunkField(const PMessage* message, const char* name, uint32 type, T* out)
{
	const void* data = nullptr;
	int32 size = 0;
	if (message == nullptr || message->FindData(name, type, &data, &size) != P_OK || data == nullptr
		|| size <= 0 || size > kLargestField)
		return false;
	ChunkStream stream(data, size);
	// Decoding goes into a local, so a chunk that fails halfway cannot leave the caller's object
	// half changed.
	T value;
	if (value.ReadChunk(&stream) != 0)
		return false;
	*out = value;
	return true;
}

}  // namespace

void AddChordField(PMessage* message, const char* name, const Chord& chord)
{
	AddChunkField(message, name, kChordFieldType, chord);
}

bool FindChordField(const PMessage* message, const char* name, Chord* out)
{
	return FindChunkField(message, name, kChordFieldType, out);
}

void AddScaleField(PMessage* message, const char* name, const Scale& scale)
{
	AddChunkField(message, name, kScaleFieldType, scale);
}

bool FindScaleField(const PMessage* message, const char* name, Scale* out)
{
	return FindChunkField(message, name, kScaleFieldType, out);
}

void AddKeysField(PMessage* message, const char* name, const uint8* keys)
{
	message->AddData(name, kKeysFieldType, keys, kKeyCount);
}

bool FindKeysField(const PMessage* message, const char* name, uint8* keys)
{
	const void* data = nullptr;
	int32 size = 0;
	// The size must match exactly, because the copy below takes 128 bytes whatever the field
	// holds; the caller's array needs that much room.
	if (message == nullptr || message->FindData(name, kKeysFieldType, &data, &size) != P_OK
		|| data == nullptr || size != kKeyCount)
		return false;
	memcpy(keys, data, kKeyCount);
	return true;
}

bool FindDeliveredChord(const PMessage* message, Chord* out)
{
	return FindChordField(message, kDeliveredChord, out);
}

bool IsDeliveredRelease(const PMessage* message)
{
	int32 release = 0;
	return message != nullptr && message->FindInt32(kDeliveredRelease, &release) == P_OK
		&& release != 0;
}

void AddSectionPath(PMessage* message, const StructureUnit* section)
{
	int32 indices[kMaxSectionDepth];
	int32 depth = 0;
	for (const StructureUnit* unit = section; unit != nullptr && unit->Parent() != nullptr;
		 unit = unit->Parent()) {
		// Nothing has been added yet, so a section too deep gets no path at all rather than a
		// shortened one that would name another unit.
		if (depth == kMaxSectionDepth)
			return;
		indices[depth++] = unit->Parent()->IndexOfChild(unit);
	}
	// The indices were gathered from the section upwards, so they go out backwards. For the second
	// child of the root's first child, the array holds 1, 0 and the field gets 0, 1.
	while (depth > 0)
		message->AddInt32(kSectionPath, indices[--depth]);
}

StructureUnit* FindSectionByPath(const PMessage* message, StructureUnit* root)
{
	StructureUnit* unit = root;
	int32 index = 0;
	int32 depth = 0;
	for (; unit != nullptr && message->FindInt32(kSectionPath, &index, depth) == P_OK; depth++) {
		if (depth == kMaxSectionDepth || index < 0 || index >= unit->CountChildren())
			return nullptr;
		unit = unit->ChildAt(index);
	}
	// The root itself is no section.
	return depth > 0 ? unit : nullptr;
}
