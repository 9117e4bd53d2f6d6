// Semicolon-separated text tables: one row per line, every field ended by ';', numbers in the C
// locale; and the small text-cursor readers the table reader is made of.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

// The text a writer can hold; the first field that would pass it and every field after it are
// dropped, so the file holds whole fields only.
constexpr int32 kDelimitedWriteBufferSize = 200000;
// The longest field a reader copies out, with its terminator.
constexpr int32 kDelimitedFieldSize = 1024;

class DelimitedTextFile {
public:
	// A writer with an empty buffer, or a reader of the whole file (binary, no descrambling);
	// a file that cannot be read gives error -1 and no text.
	DelimitedTextFile(const char* path, bool write);
	// A writer replaces the file with its text; a file that cannot be written is left alone.
	~DelimitedTextFile();

	DelimitedTextFile(const DelimitedTextFile&) = delete;
	DelimitedTextFile& operator=(const DelimitedTextFile&) = delete;

	int32 GetError() const { return fError; }
	// The writer's outcome once it wrote: 0, or -1 when the file could not be replaced.
	[[nodiscard]] status_t Flush();

	// Reading: each returns 0, or -1 at the end of the text.
	int32 NextLine();
	int32 ReadInt(int32* out);
	int32 ReadFloat(float* out);
	// Copies at most outSize - 1 bytes of the field.
	int32 ReadString(char* out, size_t outSize = kDelimitedFieldSize);
	int32 PeekString(char* out, size_t outSize = kDelimitedFieldSize);
	bool AtFieldEnd();

	// Writing
	void WriteInt(int32 value);
	void WriteFloat(float value);
	void WriteString(const char* text);
	void EndLine();

	// The text as read or written so far.
	const char* Text() const { return fBuffer; }

private:
	bool _SkipToField();
	void _PassField();
	void _Append(const char* text);

	char* fBuffer;
	size_t fLength;
	size_t fCursor;
	bool fWriteMode;
	bool fWritten;
	bool fFull;
	char* fFileName;
	int32 fError;
};

// Cursor readers: each moves the cursor past what it reads.
// After blanks and tabs, a double-quoted string is copied (cut to outSize) and the cursor moves
// past the closing quote; anything else leaves both the cursor and out as they were.
void ReadQuotedField(const char** cursor, char* out, size_t outSize);
int32 ParseIntAt(const char** cursor);
uint32 ParseUnsignedAt(const char** cursor);
float ParseFloatAt(const char** cursor);
// Passes blanks and tabs and returns the character there.
char SkipBlanksAt(const char** cursor);
// Passes one line end: CR LF or LF CR, or a lone CR or LF; a CR before a CR, or an LF before an
// LF, is left where it is.
void SkipLineEndAt(const char** cursor);
void SkipToNextLineAt(const char** cursor);
