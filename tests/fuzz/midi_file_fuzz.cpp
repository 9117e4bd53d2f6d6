// Standard MIDI Files through the reader and every one of its callbacks.
#include <cstdint>

#include "composition/MidiFile.h"

namespace {

// Feeds the input to the MIDI reader, which works through global function pointers and takes no
// context, so the bytes and the position are kept in globals here. Each input installs the
// callbacks anew, then lets the reader pull bytes until it is done.
const uint8_t* sData = nullptr;
size_t sSize = 0;
size_t sPosition = 0;
uint32_t sSeen = 0;

// Returns -1 at the end without advancing, however often it is called again.
int32 NextByte()
{
	return sPosition < sSize ? sData[sPosition++] : -1;
}

void Touch(int32 length, const uint8* bytes)
{
	// The reader hands out whole arrays: touch every byte.
	for (int32 i = 0; i < length; i++)
		sSeen += bytes[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	sData = data;
	sSize = size;
	// The globals survive from input to input, so reading has to restart here.
	sPosition = 0;
	// The size's lowest bit chooses the merge mode, which tries both settings without spending an
	// input byte.
	Mf_merge = (size & 1) != 0;
	Mf_getc = NextByte;
	Mf_error = [](const char*) {};
	Mf_header = [](int32, int32, int32) {};
	Mf_trackstart = []() {};
	Mf_trackend = []() {};
	Mf_noteoff = [](int32, int32, int32) {};
	Mf_noteon = [](int32, int32, int32) {};
	Mf_keypressure = [](int32, int32, int32) {};
	Mf_controller = [](int32, int32, int32) {};
	Mf_pitchbend = [](int32, int32, int32) {};
	Mf_program = [](int32, int32) {};
	Mf_chanpressure = [](int32, int32) {};
	Mf_sysex = [](int32 n, const uint8* m) { Touch(n, m); };
	Mf_arbitrary = [](int32 n, const uint8* m) { Touch(n, m); };
	Mf_seqnum = [](int32) {};
	Mf_text = [](int32, int32 n, const uint8* m) { Touch(n, m); };
	Mf_endoftrack = []() {};
	Mf_tempo = [](int32) {};
	Mf_smpte = [](int32, int32, int32, int32, int32) {};
	Mf_timesig = [](int32, int32, int32, int32) {};
	Mf_keysig = [](int32, int32) {};
	Mf_seqspecific = [](int32 n, const uint8* m) { Touch(n, m); };
	Mf_othermeta = [](int32, int32 n, const uint8* m) { Touch(n, m); };
	mfread();
	if (sPosition > sSize)
		__builtin_trap();
	return 0;
}
