// A headerless file of sample frames of a fixed size, read and written frame by frame.
#pragma once

#include <memory>
#include <string>

#include "framework/PTypes.h"

class RawFile {
public:
	// Open modes.
	enum {
		kRead = 0,
		kCreate = 1,
		kReadWrite = 2
	};

	// Opens at once when a path is given; without one the status is 0 and nothing is open.
	RawFile(const char* path = nullptr, int32 mode = kRead);
	// Closes the file; a created file then takes the place of any file of its name.
	virtual ~RawFile();

	RawFile(const RawFile&) = delete;
	RawFile& operator=(const RawFile&) = delete;

	// Closes what is open, then opens the path: mode 1 creates the file (written to a temporary
	// file beside it until closed), modes 0 and 2 open an existing one; -1 when that fails.
	[[nodiscard]] status_t SetTo(const char* path, int32 mode);
	status_t InitCheck() const { return fStatus; }

	// Frames; the frame size is 1 byte until set and never below 1.
	status_t SetFrameSize(int32 bytes);
	int32 FrameSize() const { return fFrameSize; }
	// Created files: the bytes written so far; otherwise the size at opening (grown by appends).
	int64 SizeBytes() const;
	int64 CountFrames() const { return SizeBytes() / fFrameSize; }
	// -1 below 0 or beyond the frame count.
	status_t SetFramePosition(int64 frame);
	// Reads up to *count frames at the current frame; at least one whole frame must come, then
	// *count is the frames read and the position moves on; otherwise *count is 0 and -1.
	[[nodiscard]] status_t ReadFrames(void* buffer, int64* count);
	// Appends frames; -1 for a file opened for reading, a missing buffer or a count below 1.
	[[nodiscard]] status_t WriteFrames(const void* buffer, int64 count);

	const char* Path() const { return fPath.empty() ? nullptr : fPath.c_str(); }
	// When the status is 0: closes the file and deletes it (a created file never replaces
	// another); the status becomes -1.
	status_t Abort();

private:
	void _Close();

	int32 fHandle;
	int32 fMode;
	status_t fStatus;
	int64 fFrame;
	int32 fFrameSize;
	int64 fFileSize;
	bool fWriteFailed;
	std::string fPath;
	std::string fTemporaryPath;
};
