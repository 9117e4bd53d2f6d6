// Helpers shared by the MIDI backends.
#include "PlatMidiPort.h"

#include <cstring>

int32_t PlatMidiMessageLength(uint8_t status)
{
	if (status < 0x80)
		return 0;
	switch (status & 0xF0) {
		case 0xC0:
		case 0xD0:
			return 2;
		case 0xF0:
			if (status == 0xF1 || status == 0xF3)
				return 2;
			if (status == 0xF2)
				return 3;
			// F6 and F8 to FF stand alone as one byte; F0, F4, F5 and F7 give 0.
			return status >= 0xF8 || status == 0xF6 ? 1 : 0;
		default:
			return 3;
	}
}


void PlatMidiCopyName(char* name, size_t size, const char* source)
{
	if (name == nullptr || size == 0)
		return;
	size_t length = source != nullptr ? strlen(source) : 0;
	// One byte stays free for the terminator: a 64-byte buffer takes at most 63 bytes of name.
	if (length >= size)
		length = size - 1;
	if (length > 0)
		memcpy(name, source, length);
	name[length] = '\0';
}


void PlatMidiDropClientNumbers(char* name)
{
	if (name == nullptr)
		return;
	// The write position never passes the read position, so one buffer serves both: "Synth
	// [14]:out" becomes "Synth:out".
	char* out = name;
	for (const char* in = name; *in != '\0';) {
		if (in[0] == ' ' && in[1] == '[' && in[2] >= '0' && in[2] <= '9') {
			const char* end = in + 2;
			while (*end >= '0' && *end <= '9')
				end++;
			// Digits without a closing bracket are copied unchanged.
			if (*end == ']') {
				in = end + 1;
				continue;
			}
		}
		*out++ = *in++;
	}
	*out = '\0';
}
