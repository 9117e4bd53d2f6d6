// The stored byte form of a history entry.
#include "HistoryEntry.h"

#include <cstring>

namespace {

// Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void PutInt32(uint8* out, uint32 value)
{
	out[0] = (uint8)value;
	out[1] = (uint8)(value >> 8);
	out[2] = (uint8)(value >> 16);
	out[3] = (uint8)(value >> 24);
}

// Each byte is widened before its shift, as a plain int would overflow at 0x80 << 24.
uint32 GetInt32(const uint8* in)
{
	return (uint32)in[0] | ((uint32)in[1] << 8) | ((uint32)in[2] << 16) | ((uint32)in[3] << 24);
}

}  // namespace

// Writes up to out[87], so out needs 88 bytes; Decode must use the same offsets.
void HistoryEntry::Encode(uint8* out) const
{
	PutInt32(out, (uint32)id);
	PutInt32(out + 4, (uint32)branch);
	PutInt32(out + 8, (uint32)size);
	PutInt32(out + 12, dataReference);
	out[16] = flags;
	out[17] = year;
	out[18] = month;
	out[19] = day;
	out[20] = hour;
	out[21] = minute;
	out[22] = second;
	memcpy(out + 23, description, kHistoryDescriptionSize);
	// 23 + 64 = 87: a change to kHistoryDescriptionSize must move this offset here and in Decode.
	out[87] = padding;
}

void HistoryEntry::Decode(const uint8* in)
{
	id = (int32)GetInt32(in);
	branch = (int32)GetInt32(in + 4);
	size = (int32)GetInt32(in + 8);
	dataReference = GetInt32(in + 12);
	flags = in[16];
	year = in[17];
	month = in[18];
	day = in[19];
	hour = in[20];
	minute = in[21];
	second = in[22];
	memcpy(description, in + 23, kHistoryDescriptionSize);
	// Stored text may fill the field without a terminator; its last byte is given up for one.
	description[kHistoryDescriptionSize - 1] = '\0';
	padding = in[87];
}
