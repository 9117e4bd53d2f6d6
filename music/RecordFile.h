// Reader and writer of the key=value record text of every database file, and the one-byte
// scrambler some data files are written with.
#pragma once

#include <cstddef>

#include "framework/PTypes.h"

// One text, one record per line. As a reader it holds a file read whole (or views a part of
// another reader's text); as a writer it collects a file's text in memory and writes it with
// WriteFile, or when destroyed. A field is key=value; followed by a blank; a value is a list of
// quoted strings, {nested records} or unquoted runs separated by ','.
class RecordFile {
public:
	static constexpr size_t kFileWriterSize = 200000;
	static constexpr size_t kMemoryWriterSize = 20000;
	static constexpr size_t kGrowStep = 65536;
	// Exclusive-or key of the scrambler; bit 7 set, so a scrambled text starts with a high byte.
	static constexpr uint8 kScrambleKey = 0xB7;

	// Date and time forms of AddDateTime.
	enum {
		kDate = 0,
		kDateHourMinute,
		kDateTime,
		kHourMinute,
		kHourMinuteSecond
	};

	// With write set a writer for path; otherwise the reader of the whole file (a byte-order
	// mark is skipped, a scrambled text descrambled, leading comment lines passed over).
	// A file that cannot be read gives GetError() -1.
	RecordFile(const char* path, bool write, bool scramble = false);
	// A reader of parent's current record: its own copy with copy set, else sharing the text.
	RecordFile(const RecordFile* parent, bool copy);
	// An in-memory writer for nested records.
	RecordFile();
	// A reader over [text, end) that owns nothing.
	RecordFile(const char* text, const char* end);
	~RecordFile();

	RecordFile(const RecordFile&) = delete;
	RecordFile& operator=(const RecordFile&) = delete;

	// Reading
	status_t GetError() const { return fError; }
	// True when the file read holds what no record text does, a NUL byte, or ended before its
	// size: the lines that hold such bytes read as comments, so the other lines can still be
	// read, but the text is not the file's whole and must not be saved over it.
	bool IsDamaged() const { return fDamaged; }
	// Moves to the next line that is not a comment; -1, at the end of the text, when no line
	// end follows.
	int32 NextRecord();
	const char* GetCurrent() const { return fCurrent; }
	// The first CR or LF after current, or the end of the text, never beyond the view end.
	const char* GetRecordEnd() const;
	// True when current has reached the end of the readable text.
	bool AtEnd() const;
	void SetView(const char* text, const char* end);

	// The field key= or _key= of the current record, or null.
	const char* FindKey(const char* key) const;
	// 0, or -1 when the key or the list item is missing (out is then left as it was).
	[[nodiscard]] status_t GetInt(const char* key, int32* out, int32 index = 0) const;
	[[nodiscard]] status_t GetFloat(const char* key, float* out, int32 index = 0) const;
	// Copies at most outSize - 1 bytes, always terminated, never ending in a cut UTF-8
	// sequence; no escapes are undone.
	[[nodiscard]] status_t GetString(const char* key, char* out, size_t outSize, int32 index) const;
	// The text with the escapes written by AddText undone; at most outSize - 1 bytes of the
	// decoded text, always terminated, never ending in a cut UTF-8 sequence.
	[[nodiscard]] status_t GetText(const char* key, char* out, size_t outSize, int32 index) const;
	// out becomes a view of the index-th {...} item of the key's value.
	[[nodiscard]] status_t GetSubRecord(const char* key, RecordFile* out, int32 index = 0) const;

	template <size_t N>
	[[nodiscard]] status_t GetString(const char* key, char (&out)[N], int32 index = 0) const
	{
		return GetString(key, out, N, index);
	}
	template <size_t N>
	[[nodiscard]] status_t GetText(const char* key, char (&out)[N], int32 index = 0) const
	{
		return GetText(key, out, N, index);
	}

	// From a field's key to the ';' that ends it, the line end or the end of the text.
	const char* SkipField(const char* start) const;
	// Like SkipField, but stops after the value's first item and the blanks after it.
	const char* SkipFirstItem(const char* start) const;
	// The '}' matching the '{' at brace, or the end of the text.
	const char* FindClosingBrace(const char* brace) const;

	// Writing. A key the current record holds already gets one more list item.
	status_t AddInt(const char* key, int32 value);
	status_t AddFloat(const char* key, float value);
	status_t AddString(const char* key, const char* text);
	status_t AddText(const char* key, const char* text);
	status_t AddDateTime(const char* key, int32 form);
	// The current record of sub as key={...}.
	status_t AddSubRecord(const char* key, const RecordFile* sub);
	status_t AppendRaw(const char* text);
	// Ends the line with CR LF; the next record starts after them.
	status_t EndRecord();
	// A '#' comment line; the current record must still be empty.
	status_t AddComment(const char* text);
	// Empties the text and makes the object a plain reader of it.
	void Reset();
	void ScrambleBuffer();
	void Reserve(size_t needed);

	// Writes the collected text to the file now: into a temporary file beside it, flushed, then
	// renamed over the old file, so that a failed write leaves the old file as it was. The
	// object stops being a writer either way. 0, or -1 when the file could not be written.
	[[nodiscard]] status_t WriteFile();

	// The whole text and its length (writers: everything written so far).
	const char* Text() const { return fBuffer; }
	size_t TextLength() const;
	const char* FileName() const { return fFileName; }
	bool IsWriter() const { return fWriteMode; }

	static void Scramble(void* buffer, int32 length);
	// The same into another buffer of at least length bytes, in one pass.
	static void ScrambleCopy(void* target, const void* source, int32 length);

private:
	static constexpr size_t kNumberSize = 64;

	void _InitEmpty();
	size_t _WrittenLength() const;
	void _CopyNumber(const char* value, char* out, size_t outSize) const;
	bool _Allocate(size_t capacity);
	bool _ReadWholeFile(const char* path);
	void _SetAsideDamagedLines(size_t length);
	void _SkipComments();
	const char* _TextEnd() const;
	void _ForgetTextEnd();
	const char* _ValueItem(const char* key, int32 index) const;
	struct ItemMark;
	ItemMark* _MarkFor(const char* key, size_t length) const;
	const char* _FieldEnd(const char* field) const;
	status_t _AddValue(const char* key, const char* first, size_t firstLength, const char* more,
		size_t moreLength);

	bool fWriteMode;
	bool fScramble;
	char* fBuffer;
	size_t fCapacity;
	bool fOwnsBuffer;
	const char* fCurrent;
	const char* fViewEnd;
	char* fFileName;
	status_t fError;
	bool fDamaged;
	// An owned text that a view set with SetView still points into.
	char* fRetained;
	size_t fRetainedSize;
	// The end of the text (its first NUL) as last measured from fEndFrom, so that a reader of
	// a whole file measures the rest of it once rather than at every field. Every change of the
	// text forgets it.
	mutable const char* fEndFrom;
	mutable const char* fEndCache;
	// A reader's current record end as last measured from fLineFrom, and where the last
	// lookups of a few keys in the current record ended, so that reading a list item by item
	// walks the record once, not once per item. Every change of the text forgets both.
	struct ItemMark {
		static constexpr size_t kKeySize = 24;
		char key[kKeySize];
		const char* record;
		const char* field;
		int32 index;
		const char* item;
	};
	static constexpr int32 kItemMarks = 8;
	mutable const char* fLineFrom;
	mutable const char* fLineEnd;
	mutable ItemMark fItemMarks[kItemMarks];
	mutable int32 fNextMark;
};

// In place: accented Latin-1 letters to plain ASCII, double quotes to apostrophes, any other
// character from 0x80 up to '?'; a backslash and the byte after it are kept. Characters are
// read as UTF-8 (a two-byte sequence of U+0080..U+07FF folds like its Latin-1 code, a longer
// one gives '?'); a byte that starts no well-formed sequence is read as Latin-1.
void FoldToAscii(char* text);
// In place: cuts a UTF-8 sequence that a length limit left incomplete at the end of text.
void TrimPartialCharacter(char* text);
// In place: backslash n to CR, backslash r to LF, backslash quote to a quote.
void Unescape(char* text);
// Copies source with CR, LF and quotes escaped; dest needs twice the source's length plus one.
// Returns the end of dest's text.
char* Escape(const char* source, char* dest);
