// Conversions between the format descriptor and the WAV format record, and media-format tests.
#include "SoundFormat.h"

#include "ByteOrder.h"

// Turns format descriptors into WAV format records and back, reads and writes the record's 16 file
// bytes, and compares tagged media-format records. Records built from channels, bits and rate pass
// through one helper, so their derived fields agree with the rest. Reading goes from bytes to
// record to descriptor, which drops those fields. The media-format tests stand apart: word 0 picks
// which other words count.
int32 SoundFrameSize(const SoundFormat& format)
{
	// WavRecordToDescriptor narrows to int16, so a record with 40000 channels arrives as -25536
	// and gets 0 here.
	if (format.channels <= 0 || format.bitsPerSample <= 0)
		return 0;
	// Bits round up to whole bytes: 12-bit stereo gives 2 x ((12 + 7) / 8) = 4.
	return format.channels * ((format.bitsPerSample + 7) / 8);
}

// Fills every field of the record; block align and bytes per second follow from the rest.
static void FillWavRecord(WavFormatRecord* record, uint16 formatCode, int32 channels, int32 bits,
	uint32 rate)
{
	record->formatCode = formatCode;
	record->channels = (uint16)channels;
	record->bitsPerSample = (uint16)bits;
	record->sampleRate = rate;
	// Uses the stored 16-bit fields: 2 channels of 16 bits at 44100 give 2 sample bytes, block
	// align 4 and 176400 bytes per second.
	uint32 sampleBytes = ((uint32)record->bitsPerSample + 7) / 8;
	record->blockAlign = (uint16)(record->channels * sampleBytes);
	record->bytesPerSecond = record->channels * record->sampleRate * sampleBytes;
}

// Both PCM formats share one code, so the second reads back as plain PCM. An unlisted format gives
// 0, which reads back as unknown.
static uint16 WavCodeOfSampleFormat(uint32 sampleFormat)
{
	switch (sampleFormat) {
		case kSampleFormatPCM:
		case kSampleFormatPCM2:
			return kWavFormatPCM;
		case kSampleFormatFloat:
			return kWavFormatFloat;
		case kSampleFormatULaw:
			return kWavFormatULaw;
		case kSampleFormatALaw:
			return kWavFormatALaw;
		case kSampleFormatADPCM:
			return kWavFormatADPCM;
		default:
			return 0;
	}
}

static uint16 WavCodeOfEncoding(uint32 encoding)
{
	switch (encoding) {
		case 4:
			return kWavFormatULaw;
		case 5:
			return kWavFormatALaw;
		case 6:
		case 7:
			return kWavFormatADPCM;
		default:
			return 0;
	}
}

// Codes without a case become unknown, the extensible one included; WavFile resolves its
// sub-format before converting.
static uint32 SampleFormatOfWavCode(uint16 formatCode)
{
	switch (formatCode) {
		case kWavFormatPCM:
			return kSampleFormatPCM;
		case kWavFormatADPCM:
			return kSampleFormatADPCM;
		case kWavFormatFloat:
			return kSampleFormatFloat;
		case kWavFormatALaw:
			return kSampleFormatALaw;
		case kWavFormatULaw:
			return kSampleFormatULaw;
		default:
			return kSampleFormatUnknown;
	}
}

void MakeWavFormatRecord(WavFormatRecord* record, int32 channels, int32 bits, uint32 rate)
{
	if (record == nullptr)
		return;
	FillWavRecord(record, kWavFormatPCM, channels, bits, rate);
}

void WavRecordToDescriptor(const WavFormatRecord& record, SoundFormat* format)
{
	if (format == nullptr)
		return;
	format->format = SampleFormatOfWavCode(record.formatCode);
	format->channels = (int16)record.channels;
	format->bitsPerSample = (int16)record.bitsPerSample;
	format->sampleRate = record.sampleRate;
}

void DescriptorToWavRecord(const SoundFormat& format, WavFormatRecord* record)
{
	if (record == nullptr)
		return;
	FillWavRecord(record, WavCodeOfSampleFormat(format.format), format.channels,
		format.bitsPerSample, format.sampleRate);
}

void EncodingToWavRecord(const SoundEncodingFormat& format, WavFormatRecord* record)
{
	if (record == nullptr)
		return;
	// The code comes from the encoding alone; the sample format field is not consulted.
	FillWavRecord(record, WavCodeOfEncoding(format.encoding), format.channels, format.bitsPerSample,
		format.sampleRate);
}

// Fields go to fixed offsets one by one, so neither host byte order nor struct padding reaches the
// file. The buffer must hold 16 bytes.
void WavRecordToBytes(const WavFormatRecord& record, uint8* bytes)
{
	WriteLittleEndian16(bytes, record.formatCode);
	WriteLittleEndian16(bytes + 2, record.channels);
	WriteLittleEndian32(bytes + 4, record.sampleRate);
	WriteLittleEndian32(bytes + 8, record.bytesPerSecond);
	WriteLittleEndian16(bytes + 12, record.blockAlign);
	WriteLittleEndian16(bytes + 14, record.bitsPerSample);
}

// The caller provides 16 readable bytes. Block align and bytes per second are taken as stored, not
// recomputed.
void WavRecordFromBytes(const uint8* bytes, WavFormatRecord* record)
{
	record->formatCode = ReadLittleEndian16(bytes);
	record->channels = ReadLittleEndian16(bytes + 2);
	record->sampleRate = ReadLittleEndian32(bytes + 4);
	record->bytesPerSecond = ReadLittleEndian32(bytes + 8);
	record->blockAlign = ReadLittleEndian16(bytes + 12);
	record->bitsPerSample = ReadLittleEndian16(bytes + 14);
}

// A kind outside 1 to 4 equals nothing, not even an identical record.
bool MediaFormatsEqual(const MediaFormatRecord& a, const MediaFormatRecord& b)
{
	const uint32* x = a.words;
	const uint32* y = b.words;
	if (x[0] != y[0])
		return false;
	switch (x[0]) {
		case 1:
		case 2:
			return x[1] == y[1] && x[2] == y[2] && x[3] == y[3];
		case 3:
			return x[4] == y[4];
		case 4:
			return x[2] == y[2] && x[3] == y[3] && x[7] == y[7] && x[10] == y[10];
		default:
			return false;
	}
}

// Looser than MediaFormatsEqual: whatever is equal there also matches here, but kinds 1, 2 and 4
// compare a single word besides the kind.
bool MediaFormatsMatch(const MediaFormatRecord& a, const MediaFormatRecord& b)
{
	const uint32* x = a.words;
	const uint32* y = b.words;
	if (x[0] != y[0])
		return false;
	switch (x[0]) {
		case 1:
		case 2:
			return x[1] == y[1];
		case 3:
			return x[4] == y[4];
		case 4:
			return x[7] == y[7];
		default:
			return false;
	}
}

static bool IsAudioKind(uint32 kind)
{
	return kind == 2 || kind == 4;
}

// The kinds may differ: a record of kind 2 matches one of kind 4 when words 2 and 3 agree. Word 1
// is ignored.
bool AudioFormatsMatch(const MediaFormatRecord& a, const MediaFormatRecord& b)
{
	return IsAudioKind(a.words[0]) && IsAudioKind(b.words[0]) && a.words[2] == b.words[2]
		&& a.words[3] == b.words[3];
}

static uint32 SampleSizeOfCode(uint32 code)
{
	switch (code) {
		case 3:
		case 5:
		case 0x4003:
		case 0x4023:
			return 3;
		case 8:
		case 0x2008:
			return 4;
		case 0x4000:
		case 0x4001:
		case 0x4004:
		case 0x4020:
		case 0x4021:
		case 0x4024:
			return 2;
		default:
			return 4;
	}
}

uint32 AudioFrameSize(const MediaFormatRecord& format)
{
	if (!IsAudioKind(format.words[0]))
		return 0;
	// With words 2 and 3 holding 48000 and 2, code 8 would give 2 x 48000 x 4; an unlisted code
	// also counts 4 bytes.
	return format.words[3] * format.words[2] * SampleSizeOfCode(format.words[1]);
}
