// FORM/AIFF and FORM/AIFC sound files: "COMM" and "SSND" chunks, optional text chunks, and the
// 80-bit extended numbers that hold their sample rate. Every number in the file is big-endian;
// samples reach the caller with their bytes in little-endian order.
#pragma once

#include <cstddef>
#include <memory>

#include "SoundFileBase.h"

class AiffFile : public SoundFileBase {
public:
	// Opens the path at once when one is given.
	AiffFile(const char* path = nullptr, int32 mode = kSoundFileRead);
	// Finishes a created file (frame count, sizes, texts after the samples) and closes it.
	~AiffFile() override;

	// Sample formats other than PCM (1 and 2, or above 6) are refused with -3; any format other
	// than 1 and 3 makes the file an AIFC file.
	[[nodiscard]] status_t SetFormat(const SoundFormat& format) override;
	// Keys 'INAM', 'IART', 'ICOP' and 'ICMT' only.
	status_t SetInfo(uint32 key, const char* text) override;
	const char* GetInfo(uint32 key) const override;
	// The key written out is the file's own tag ('NAME', 'AUTH', '(c) ', 'ANNO').
	const char* GetInfoAt(int32 index, uint32* key) const override;

	bool IsAifc() const { return fAifc; }

protected:
	bool _AcceptTopContainer(SoundChunk* chunk) override;
	void _NoteChunk(SoundChunk* chunk, bool inInfoList) override;
	bool _HoldsData(uint32 tag, bool inInfoList) const override;
	void _ReadFormat() override;
	int64 _SampleStart() const override;
	int64 _SampleEnd() const override;
	void _SamplesFromFile(void* data, int64 bytes) override;
	int64 _WriteSamples(const void* buffer, int64 bytes) override;
	void _Finish() override;
	void _ForgetChunks() override;

private:
	SoundChunk* fForm;
	SoundChunk* fCommChunk;
	SoundChunk* fSoundChunk;
	bool fAifc;
	// Samples stored little-endian ("sowt") are passed on as they are.
	bool fLittleEndianSamples;
	std::unique_ptr<uint8[]> fScratch;
	int64 fScratchSize;
};

// True when the file starts with "FORM" and holds "AIFF" or "AIFC" at byte 8.
bool IsAiffFile(const char* path);
// As DescribeWavFile, with "AIFF ..." texts.
bool DescribeAiffFile(const char* path, char* text, size_t textSize);

// IEEE 754 80-bit extended numbers, big-endian.
void DoubleToExtended(double value, uint8* extended);
double ExtendedToDouble(const uint8* extended);
