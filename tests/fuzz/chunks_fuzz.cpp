// The chunks of phrases, placements, generator and variation settings, controller lanes and
// chords; the first byte chooses the reader.
#include <cstdint>

#include "music/Chord.h"
#include "music/ChunkStream.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "FuzzGenerators.h"

// Reads the input behind its first byte as one kind of chunk and, if that succeeds, writes the
// object out again, so that what a damaged chunk leaves in an object is used too. Objects live for
// one input only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzz::InstallGenerators();
	if (size < 1 || size > 0x7FFFFFFF)
		return 0;
	ChunkStream stream(data + 1, int32(size - 1));
	ChunkStream out;
	// The remainder gives each byte value a reader: 7 chooses the modificator, like 2. The seeds
	// use 0 to 4 directly.
	switch (data[0] % 5) {
		case 0: {
			Phrase phrase;
			if (phrase.ReadChunk(&stream) == P_OK)
				(void)phrase.WriteChunk(&out);
			break;
		}
		case 1: {
			PlacedPhrase placement;
			if (placement.ReadChunk(&stream) == P_OK)
				(void)placement.WriteChunk(&out);
			break;
		}
		case 2: {
			Modificator modificator;
			if (modificator.ReadChunk(&stream) == P_OK)
				(void)modificator.WriteChunk(&out);
			break;
		}
		case 3: {
			MIDIController lane;
			if (lane.ReadChunk(&stream) == P_OK)
				(void)lane.WriteChunk(&out);
			break;
		}
		case 4: {
			Chord chord;
			if (chord.ReadChunk(&stream) == P_OK)
				(void)chord.WriteChunk(&out);
			break;
		}
	}
	return 0;
}
