// One version of the history as it is held and as its 88-byte record of the index file.
#pragma once

#include "framework/PTypes.h"

constexpr int32 kHistoryEntrySize = 88;
constexpr int32 kHistoryDescriptionSize = 64;

// Flag bits.
constexpr uint8 kHistoryFirstOfBranch = 0x01;
constexpr uint8 kHistoryMarked = 0x02;

// Entry 0 of a history is its header: id holds the current version (0 when none) and branch
// the next version ID to hand out.
struct HistoryEntry {
	int32 id;
	// The version this version's branch forked from; 0 on the main line.
	int32 branch;
	// Size of the data held in memory; 0 when the data is in its file.
	int32 size;
	// Meaningful in memory only; stored as it is and cleared when the index is read.
	uint32 dataReference;
	uint8 flags;
	uint8 year;   // year - 1900
	uint8 month;  // 1..12
	uint8 day;
	uint8 hour;
	uint8 minute;
	uint8 second;
	char description[kHistoryDescriptionSize];
	uint8 padding;

	// The record in its stored byte order (little-endian).
	void Encode(uint8* out) const;
	// The description is always terminated.
	void Decode(const uint8* in);
};

static_assert(sizeof(HistoryEntry) == kHistoryEntrySize, "the record is 88 bytes");
