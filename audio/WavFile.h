// RIFF/WAVE sound files: "fmt " and "data" chunks and an optional "LIST"/"INFO" list of texts.
#pragma once

#include <cstddef>

#include "SoundFileBase.h"

class WavFile : public SoundFileBase {
public:
	// Opens the path at once when one is given.
	WavFile(const char* path = nullptr, int32 mode = kSoundFileRead);
	// Finishes a created file (final sizes, texts after the samples) and closes it.
	~WavFile() override;

	[[nodiscard]] status_t SetFormat(const SoundFormat& format) override;
	status_t SetInfo(uint32 key, const char* text) override;
	const char* GetInfo(uint32 key) const override;
	const char* GetInfoAt(int32 index, uint32* key) const override;

protected:
	bool _AcceptTopContainer(SoundChunk* chunk) override;
	void _NoteChunk(SoundChunk* chunk, bool inInfoList) override;
	bool _HoldsData(uint32 tag, bool inInfoList) const override;
	void _ReadFormat() override;
	int64 _SampleStart() const override;
	int64 _SampleEnd() const override;
	void _Finish() override;
	void _ForgetChunks() override;

private:
	SoundChunk* fRiff;
	SoundChunk* fFormatChunk;
	SoundChunk* fDataChunk;
};

// True when the file starts with "RIFF" and holds "WAVE" at byte 8.
bool IsWavFile(const char* path);
// "WAV stereo 16-bit PCM @ 44100 Hz" and the like; "WAV [open error]" when the file cannot be
// used, "WAV [prg error]" without a path. True only on success.
bool DescribeWavFile(const char* path, char* text, size_t textSize);

// Shared by the descriptions of both formats.
const char* ChannelWord(int32 channels);
const char* SampleFormatWord(uint32 format);
