// Semicolon-separated text tables and the cursor readers they are read with.
#include "DelimitedTextFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/PStringUtils.h"
#include "music/WholeFile.h"

namespace {

// Tables are small; a larger file is not taken for one.
constexpr int32 kDelimitedReadLimit = 64 * 1024 * 1024;

bool IsLineEnd(char c)
{
	return c == '\r' || c == '\n';
}

// Line ends do not count as blanks, so skipping blanks never carries a read over into the next
// row.
bool IsBlank(char c)
{
	return c == ' ' || c == '\t';
}

}  // namespace

// A reader loads the whole file here and then works from memory. A writer only collects text,
// which reaches the disk in Flush or in the destructor.
DelimitedTextFile::DelimitedTextFile(const char* path, bool write) :
	fBuffer(nullptr),
	fLength(0),
	fCursor(0),
	fWriteMode(write),
	fWritten(false),
	fFull(false),
	fFileName(strdup(path != nullptr ? path : "")),
	fError(0)
{
	if (write) {
		// If this allocation fails, fBuffer stays null; the write methods then do nothing and
		// Flush returns -1.
		fBuffer = static_cast<char*>(calloc(kDelimitedWriteBufferSize, 1));
		return;
	}
	void* data = nullptr;
	int32 size = path != nullptr ? LoadWholeFile(path, &data, kDelimitedReadLimit) : -1;
	if (size < 0) {
		fError = -1;
		return;
	}
	// The extra byte holds a terminating NUL, because strchr, strtol and strtof run on this buffer
	// without being given its length.
	fBuffer = static_cast<char*>(malloc(size_t(size) + 1));
	if (fBuffer == nullptr) {
		free(data);
		fError = -1;
		return;
	}
	if (size > 0)
		memcpy(fBuffer, data, size_t(size));
	free(data);
	fBuffer[size] = '\0';
	// A NUL inside the file ends the table there, as it ends any C text.
	fLength = strlen(fBuffer);
}

DelimitedTextFile::~DelimitedTextFile()
{
	if (fWriteMode)
		(void)Flush();
	free(fBuffer);
	free(fFileName);
}

// Only the first call on a writer saves. fWritten is set before the attempt, so the destructor
// does not try again after a failure, later calls repeat the first outcome, and text added
// afterwards is not saved.
status_t DelimitedTextFile::Flush()
{
	if (!fWriteMode || fBuffer == nullptr)
		return -1;
	if (fWritten)
		return fError;
	fWritten = true;
	if (SaveWholeFile(fFileName, fBuffer, int32(fLength)) != int32(fLength))
		fError = -1;
	return fError;
}

// Reading

bool DelimitedTextFile::_SkipToField()
{
	if (fBuffer == nullptr || fWriteMode)
		return false;
	// Opening quotes are passed along with the blanks, so quoted and plain fields read alike. A
	// line end stops the skip and still counts as a position in the text.
	while (fCursor < fLength && (IsBlank(fBuffer[fCursor]) || fBuffer[fCursor] == '"'))
		fCursor++;
	return fCursor < fLength;
}

// Moves past whatever is left of the field, so in "12abc;5" the next read starts at 5. A field
// ended by its line leaves the cursor on the line end, where NextLine takes over; once no ';'
// follows anywhere, the cursor goes to the end of the text.
void DelimitedTextFile::_PassField()
{
	while (fCursor < fLength && fBuffer[fCursor] != ';' && !IsLineEnd(fBuffer[fCursor]))
		fCursor++;
	if (fCursor < fLength && fBuffer[fCursor] == ';')
		fCursor++;
	else if (fCursor < fLength && strchr(fBuffer + fCursor, ';') == nullptr)
		fCursor = fLength;
}

int32 DelimitedTextFile::NextLine()
{
	if (fBuffer == nullptr || fWriteMode)
		return -1;
	while (fCursor < fLength && !IsLineEnd(fBuffer[fCursor]))
		fCursor++;
	// A whole run of line ends is passed at once, so CR LF counts as one break and empty rows are
	// never visited.
	while (fCursor < fLength && IsLineEnd(fBuffer[fCursor]))
		fCursor++;
	return fCursor < fLength ? 0 : -1;
}

int32 DelimitedTextFile::ReadInt(int32* out)
{
	if (!_SkipToField())
		return -1;
	// Parsing uses a copy of the position; only _PassField moves fCursor, so characters the number
	// parser does not take cannot leak into the next field.
	const char* cursor = fBuffer + fCursor;
	int32 value = ParseIntAt(&cursor);
	if (out != nullptr)
		*out = value;
	_PassField();
	return 0;
}

int32 DelimitedTextFile::ReadFloat(float* out)
{
	if (!_SkipToField())
		return -1;
	const char* cursor = fBuffer + fCursor;
	float value = ParseFloatAt(&cursor);
	if (out != nullptr)
		*out = value;
	_PassField();
	return 0;
}

// Leaves the field unread, though fCursor does move past leading blanks and quotes. For "ab"; with
// its quotes, the opening quote is skipped, three bytes remain before the ';', and dropping the
// closing quote gives ab.
int32 DelimitedTextFile::PeekString(char* out, size_t outSize)
{
	if (!_SkipToField())
		return -1;
	// The field runs to its ';' or the line end, whichever comes first; to the end of the text
	// when no ';' follows at all.
	size_t end = fCursor;
	if (strchr(fBuffer + fCursor, ';') == nullptr)
		end = fLength;
	else {
		while (end < fLength && fBuffer[end] != ';' && !IsLineEnd(fBuffer[end]))
			end++;
	}
	size_t length = end - fCursor;
	if (length > 0 && fBuffer[fCursor + length - 1] == '"')
		length--;
	if (out != nullptr && outSize > 0) {
		size_t copied = length < outSize - 1 ? length : outSize - 1;
		memcpy(out, fBuffer + fCursor, copied);
		out[copied] = '\0';
	}
	return 0;
}

int32 DelimitedTextFile::ReadString(char* out, size_t outSize)
{
	if (PeekString(out, outSize) != 0)
		return -1;
	_PassField();
	return 0;
}

bool DelimitedTextFile::AtFieldEnd()
{
	if (fBuffer == nullptr || fWriteMode)
		return true;
	while (fCursor < fLength && IsBlank(fBuffer[fCursor]))
		fCursor++;
	return fCursor >= fLength || fBuffer[fCursor] == ';' || IsLineEnd(fBuffer[fCursor]);
}

// Writing

void DelimitedTextFile::_Append(const char* text)
{
	if (!fWriteMode || fBuffer == nullptr || fFull)
		return;
	size_t length = strlen(text);
	// The added 1 is the NUL, so the text can reach 199999 bytes. Once fFull is set it stays set,
	// and later fields and line ends are refused even if they would fit.
	if (fLength + length + 1 > size_t(kDelimitedWriteBufferSize)) {
		// Whole fields only: a table cut inside a field would read back as another value.
		fFull = true;
		return;
	}
	memcpy(fBuffer + fLength, text, length + 1);
	fLength += length;
	fCursor = fLength;
}

void DelimitedTextFile::WriteInt(int32 value)
{
	char field[24];
	snprintf(field, sizeof(field), "%d;", value);
	_Append(field);
}

void DelimitedTextFile::WriteFloat(float value)
{
	// The largest float needs 39 digits before the point, so sign, decimals, ';' and NUL all fit
	// in 64 bytes. Values keep three decimals: 0.12345 is written as "0.123;".
	char field[64];
	snprintf(field, sizeof(field), "%.3f;", double(value));
	_Append(field);
}

// Text and ';' are checked as one piece (the 2 is ';' plus NUL), so a field is never stored
// without its end. The text goes in unescaped and must hold no ';' or line end, since those end a
// field on reading. Null writes an empty field.
void DelimitedTextFile::WriteString(const char* text)
{
	if (!fWriteMode || fBuffer == nullptr || fFull)
		return;
	size_t length = text != nullptr ? strlen(text) : 0;
	if (fLength + length + 2 > size_t(kDelimitedWriteBufferSize)) {
		fFull = true;
		return;
	}
	if (length > 0)
		memcpy(fBuffer + fLength, text, length);
	fBuffer[fLength + length] = ';';
	fBuffer[fLength + length + 1] = '\0';
	fLength += length + 1;
	fCursor = fLength;
}

void DelimitedTextFile::EndLine()
{
	_Append("\r\n");
}

// Cursor readers

char SkipBlanksAt(const char** cursor)
{
	while (IsBlank(**cursor))
		(*cursor)++;
	return **cursor;
}

void ReadQuotedField(const char** cursor, char* out, size_t outSize)
{
	// Work is done on a copy, so the caller's cursor stays put when no quote is found. An unclosed
	// string runs to the NUL and the cursor stops there.
	const char* p = *cursor;
	while (IsBlank(*p))
		p++;
	if (*p != '"')
		return;
	p++;
	size_t length = 0;
	while (p[length] != '\0' && p[length] != '"')
		length++;
	if (out != nullptr && outSize > 0) {
		size_t copied = length < outSize - 1 ? length : outSize - 1;
		memcpy(out, p, copied);
		out[copied] = '\0';
	}
	p += length;
	if (*p == '"')
		p++;
	*cursor = p;
}

// Text without a number gives 0 and leaves the cursor on it, so a loop over numbers needs its own
// check that it advances.
int32 ParseIntAt(const char** cursor)
{
	SkipBlanksAt(cursor);
	int32 value = int32(strtol(*cursor, nullptr, 10));
	while ((**cursor >= '0' && **cursor <= '9') || **cursor == '-' || **cursor == '+')
		(*cursor)++;
	return value;
}

// strtoul accepts a minus sign and wraps: "-1" gives 4294967295.
uint32 ParseUnsignedAt(const char** cursor)
{
	SkipBlanksAt(cursor);
	uint32 value = uint32(strtoul(*cursor, nullptr, 10));
	while ((**cursor >= '0' && **cursor <= '9') || **cursor == '-' || **cursor == '+')
		(*cursor)++;
	return value;
}

float ParseFloatAt(const char** cursor)
{
	SkipBlanksAt(cursor);
	// strtof follows the C locale the program runs in: '.' is the decimal point.
	float value = strtof(*cursor, nullptr);
	while ((**cursor >= '0' && **cursor <= '9') || **cursor == '.' || **cursor == '-'
		|| **cursor == '+')
		(*cursor)++;
	return value;
}

void SkipLineEndAt(const char** cursor)
{
	const char* p = *cursor;
	if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r'))
		*cursor = p + 2;
	else if ((p[0] == '\r' || p[0] == '\n') && p[1] != p[0])
		*cursor = p + 1;
}

// At the end of the text the cursor stays on the NUL, since SkipLineEndAt moves only over CR or
// LF.
void SkipToNextLineAt(const char** cursor)
{
	while (**cursor != '\0' && !IsLineEnd(**cursor))
		(*cursor)++;
	SkipLineEndAt(cursor);
}
