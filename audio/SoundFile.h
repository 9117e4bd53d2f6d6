// The one interface through which the program reads and writes audio files: a WAV (type 3) or an
// AIFF/AIFC (type 4) file behind a common set of calls.
#pragma once

#include <memory>

#include "framework/PTypes.h"

#include "SoundFileBase.h"
#include "SoundFormat.h"

// File types.
enum {
	kSoundFileTypeWav = 3,
	kSoundFileTypeAiff = 4,
};

class SoundFile {
public:
	// A known type opens the path (when one is given) in the mode; any other type leaves the
	// object without a file and with the status -10.
	SoundFile(const char* path, int32 type, int32 mode);
	// Finishes a created file (headers with the final sizes) and closes it; a created file takes
	// the place of any file of its name only now, and only when everything was written.
	~SoundFile();

	SoundFile(const SoundFile&) = delete;
	SoundFile& operator=(const SoundFile&) = delete;

	// 0 ready, -1 cannot open or create, -2 not a file of the type, -3 sample format not
	// supported, -10 unknown type.
	status_t InitCheck() const;
	// Opens another path; the type must be the one given at construction.
	[[nodiscard]] status_t SetTo(const char* path, int32 type, int32 mode);

	// For a created file, once, before any frames; 0, -1, -3 (AIFF: a format it cannot write)
	// or -10.
	[[nodiscard]] status_t SetFormat(const SoundFormat& format);
	// The format of the open file; null without one or for an unknown type.
	const SoundFormat* Format() const;

	// Texts, keyed 'INAM', 'IART', 'ICOP' or 'ICMT'; only a created file takes new ones.
	status_t SetInfo(uint32 key, const char* text);
	const char* GetInfo(uint32 key) const;
	const char* GetInfoAt(int32 index, uint32* key) const;

	// Frames are interleaved as stored, 16-bit samples in little-endian order.
	status_t SetFramePosition(int64 frame);
	// Reads up to *count frames at the current frame; *count becomes the frames read.
	[[nodiscard]] status_t ReadFrames(void* buffer, int64* count);
	// Appends frames to a created file.
	[[nodiscard]] status_t WriteFrames(const void* buffer, int64 count);
	// A created file is discarded at its close; an earlier file of its name stays.
	void Abort();
	// Finishes and closes now: P_OK when a created file took the place of its name, an error
	// when it was discarded (or the object has no file).
	[[nodiscard]] status_t Close();

private:
	std::unique_ptr<SoundFileBase> fFile;
	int32 fType;
	status_t fStatus;
};
