// The format descriptor exchanged with the sound files, the WAV format record with its
// conversions, and the comparisons of tagged media-format records.
#pragma once

#include "framework/PTypes.h"

// Sample formats of a descriptor.
enum {
	kSampleFormatUnknown = 0,
	kSampleFormatPCM = 1,
	kSampleFormatPCM2 = 2,  // written like PCM, never reported when reading
	kSampleFormatFloat = 3,
	kSampleFormatULaw = 4,
	kSampleFormatALaw = 5,
	kSampleFormatADPCM = 6,
};

// WAV format codes.
enum {
	kWavFormatPCM = 1,
	kWavFormatADPCM = 2,
	kWavFormatFloat = 3,
	kWavFormatALaw = 6,
	kWavFormatULaw = 7,
};

struct SoundFormat {
	uint32 format = kSampleFormatUnknown;
	int16 channels = 0;
	int16 bitsPerSample = 0;
	uint32 sampleRate = 0;  // frames per second
};

// A descriptor with an encoding after the rate.
struct SoundEncodingFormat {
	uint32 format = kSampleFormatUnknown;
	int16 channels = 0;
	int16 bitsPerSample = 0;
	uint32 sampleRate = 0;
	uint32 encoding = 0;
};

// The 16 bytes of a WAV "fmt " chunk.
struct WavFormatRecord {
	uint16 formatCode = 0;
	uint16 channels = 0;
	uint32 sampleRate = 0;
	uint32 bytesPerSecond = 0;
	uint16 blockAlign = 0;
	uint16 bitsPerSample = 0;
};

constexpr int32 kWavFormatRecordSize = 16;

// channels x ((bits + 7) / 8); 0 when either is not positive.
int32 SoundFrameSize(const SoundFormat& format);

// The WAV record and its conversions; block align and bytes per second are always recomputed.
void MakeWavFormatRecord(WavFormatRecord* record, int32 channels, int32 bits, uint32 rate);
void WavRecordToDescriptor(const WavFormatRecord& record, SoundFormat* format);
void DescriptorToWavRecord(const SoundFormat& format, WavFormatRecord* record);
void EncodingToWavRecord(const SoundEncodingFormat& format, WavFormatRecord* record);
// The little-endian file form of the record.
void WavRecordToBytes(const WavFormatRecord& record, uint8* bytes);
void WavRecordFromBytes(const uint8* bytes, WavFormatRecord* record);

// Tagged media-format records: 32-bit words, word 0 the kind (1 to 4).
constexpr int32 kMediaFormatWords = 12;

struct MediaFormatRecord {
	uint32 words[kMediaFormatWords] = {};
};

bool MediaFormatsEqual(const MediaFormatRecord& a, const MediaFormatRecord& b);
bool MediaFormatsMatch(const MediaFormatRecord& a, const MediaFormatRecord& b);
bool AudioFormatsMatch(const MediaFormatRecord& a, const MediaFormatRecord& b);
// Bytes per frame for the audio kinds 2 and 4; 0 for every other kind.
uint32 AudioFrameSize(const MediaFormatRecord& format);
