// The record text reader and writer: field lookup, list items, nested records, escapes,
// Latin-1 folding, the scrambler and the safe write of a collected file.
#include "RecordFile.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <locale.h>

#include "framework/PStringUtils.h"
#include "platform/PlatFile.h"

namespace {

// The text of a reader that holds nothing; never written to (writers reserve first).
char sEmptyText[1] = {'\0'};

// Files above this size are refused rather than read into memory.
constexpr int64_t kMaxFileSize = 268435456;

bool IsKeyChar(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
		|| c == '-';
}

bool IsBlank(char c)
{
	return c == ' ' || c == '\t';
}

bool IsLineEnd(char c)
{
	return c == '\r' || c == '\n';
}

const char* SkipBlanks(const char* p, const char* limit)
{
	while (p < limit && IsBlank(*p))
		p++;
	return p;
}

// Past a field's key and the blanks after it: at its '=' when it has one.
const char* SkipKey(const char* p, const char* limit)
{
	while (p < limit && IsKeyChar(*p))
		p++;
	return SkipBlanks(p, limit);
}

// From an opening quote to its closing quote (or limit), stepping over escaped characters.
const char* SkipQuotedText(const char* quote, const char* limit)
{
	const char* p = quote + 1;
	while (p < limit && *p != '"') {
		if (*p == '\\' && p + 1 < limit)
			p++;
		p++;
	}
	return p;
}

bool OpensEnclosedItem(const char* p, const char* limit)
{
	return p < limit && (*p == '"' || *p == '{');
}

// Past a quoted string or a braced record that starts at p.
const char* SkipEnclosedItem(const RecordFile& file, const char* p, const char* limit)
{
	p = *p == '"' ? SkipQuotedText(p, limit) : file.FindClosingBrace(p);
	return p < limit ? p + 1 : p;
}

// Numbers are written and read in the C locale whatever the process locale is.
locale_t CLocale()
{
	static locale_t sLocale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
	return sLocale;
}

std::string FormatInt(int32 value)
{
	char text[16];
	snprintf(text, sizeof(text), "%d", (int)value);
	return text;
}

std::string FormatFloat(float value)
{
	char text[64];
	snprintf(text, sizeof(text), "%.3f", (double)value);
	for (char* p = text; *p != '\0'; p++) {
		if (*p == ',')
			*p = '.';
	}
	return text;
}

}  // namespace

// #pragma mark - Construction

void RecordFile::_InitEmpty()
{
	fWriteMode = false;
	fScramble = false;
	fBuffer = sEmptyText;
	fCapacity = 0;
	fOwnsBuffer = false;
	fCurrent = fBuffer;
	fViewEnd = nullptr;
	fFileName = nullptr;
	fError = 0;
	fDamaged = false;
	fRetained = nullptr;
	fRetainedSize = 0;
	fEndFrom = nullptr;
	fEndCache = nullptr;
	fNextMark = 0;
	_ForgetTextEnd();
}

void RecordFile::_ForgetTextEnd()
{
	fEndCache = nullptr;
	fLineFrom = nullptr;
	fLineEnd = nullptr;
	for (ItemMark& mark : fItemMarks)
		mark.record = nullptr;
}

bool RecordFile::_Allocate(size_t capacity)
{
	char* buffer = (char*)malloc(capacity);
	if (buffer == nullptr)
		return false;
	buffer[0] = '\0';
	_ForgetTextEnd();
	fBuffer = buffer;
	fCapacity = capacity;
	fOwnsBuffer = true;
	fCurrent = fBuffer;
	fViewEnd = nullptr;
	return true;
}

RecordFile::RecordFile(const char* path, bool write, bool scramble)
{
	_InitEmpty();
	if (path != nullptr)
		fFileName = strdup(path);
	if (write) {
		if (!_Allocate(kFileWriterSize))
			fError = -1;
		fWriteMode = fError == 0;
		fScramble = scramble;
		return;
	}
	if (path == nullptr || !_ReadWholeFile(path)) {
		fError = -1;
		return;
	}
	_SkipComments();
}

RecordFile::RecordFile(const RecordFile* parent, bool copy)
{
	_InitEmpty();
	if (parent == nullptr)
		return;
	if (!copy) {
		fBuffer = parent->fBuffer;
		fCurrent = parent->fCurrent;
		fViewEnd = parent->fViewEnd;
		// The line reader of a whole file shares its measure of the text's end.
		if (fViewEnd == nullptr) {
			fEndCache = parent->_TextEnd();
			fEndFrom = fCurrent;
		}
		return;
	}
	const char* start = parent->fCurrent;
	const char* end = parent->fViewEnd != nullptr ? parent->fViewEnd : parent->GetRecordEnd();
	size_t length = end > start ? (size_t)(end - start) : 0;
	if (!_Allocate(length + 128)) {
		fError = -1;
		return;
	}
	memcpy(fBuffer, start, length);
	fBuffer[length] = '\0';
	fViewEnd = fBuffer + length;
}

RecordFile::RecordFile()
{
	_InitEmpty();
	if (!_Allocate(kMemoryWriterSize))
		fError = -1;
}

RecordFile::RecordFile(const char* text, const char* end)
{
	_InitEmpty();
	SetView(text, end);
}

RecordFile::~RecordFile()
{
	if (fWriteMode)
		(void)WriteFile();
	if (fOwnsBuffer)
		free(fBuffer);
	free(fRetained);
	free(fFileName);
}

bool RecordFile::_ReadWholeFile(const char* path)
{
	std::string systemPath = PlatToSystemPath(path);
	int fd = -1;
	if (PlatOpenFile(systemPath.c_str(), kPlatRead, kPlatMustExist, &fd) != kPlatOpened)
		return false;
	int64_t size = PlatFileSize(fd);
	if (size < 0 || size > kMaxFileSize || !_Allocate((size_t)size + 1)) {
		PlatCloseFile(fd);
		return false;
	}
	int64_t got = size > 0 ? PlatReadFile(fd, fBuffer, (size_t)size) : 0;
	PlatCloseFile(fd);
	if (got < 0)
		return false;
	fBuffer[got] = '\0';
	// A file that ends before its size was cut while it was read.
	if (got < size)
		fDamaged = true;

	// A byte-order mark would otherwise look like a scrambled text.
	size_t skip = 0;
	if (got >= 3 && (uint8)fBuffer[0] == 0xEF && (uint8)fBuffer[1] == 0xBB
		&& (uint8)fBuffer[2] == 0xBF) {
		skip = 3;
	}
	if (skip > 0) {
		memmove(fBuffer, fBuffer + skip, (size_t)got - skip + 1);
		got -= (int64_t)skip;
	}
	if (got > 0 && ((uint8)fBuffer[0] & 0x80) != 0)
		Scramble(fBuffer, (int32)got);
	_SetAsideDamagedLines((size_t)got);
	_ForgetTextEnd();
	fCurrent = fBuffer;
	return true;
}

// A NUL would end the text there and hide every line after it: each line that holds one
// becomes a comment, its NULs blanks, and the text is marked damaged.
void RecordFile::_SetAsideDamagedLines(size_t length)
{
	for (char* nul = (char*)memchr(fBuffer, '\0', length); nul != nullptr;
		 nul = (char*)memchr(nul, '\0', length - (size_t)(nul - fBuffer))) {
		fDamaged = true;
		char* lineStart = nul;
		while (lineStart > fBuffer && !IsLineEnd(lineStart[-1]))
			lineStart--;
		char* lineEnd = nul;
		while (lineEnd < fBuffer + length && !IsLineEnd(*lineEnd)) {
			if (*lineEnd == '\0')
				*lineEnd = ' ';
			lineEnd++;
		}
		*lineStart = '#';
		nul = lineEnd;
	}
}

// #pragma mark - Reading

const char* RecordFile::_TextEnd() const
{
	if (fViewEnd != nullptr)
		return fViewEnd;
	// The first NUL after fEndFrom is also the first after any point up to it.
	if (fEndCache != nullptr && fCurrent >= fEndFrom && fCurrent <= fEndCache)
		return fEndCache;
	fEndFrom = fCurrent;
	fEndCache = fCurrent + strlen(fCurrent);
	return fEndCache;
}

bool RecordFile::AtEnd() const
{
	return (fViewEnd != nullptr && fCurrent >= fViewEnd) || *fCurrent == '\0';
}

const char* RecordFile::GetRecordEnd() const
{
	// A reader's text stays as it is between changes, so its record end does too.
	if (!fWriteMode && fLineFrom != nullptr && fLineFrom == fCurrent)
		return fLineEnd;
	const char* p = fCurrent;
	while ((fViewEnd == nullptr || p < fViewEnd) && *p != '\0' && !IsLineEnd(*p))
		p++;
	if (!fWriteMode) {
		fLineFrom = fCurrent;
		fLineEnd = p;
	}
	return p;
}

void RecordFile::_SkipComments()
{
	// NextRecord passes any further comment lines itself.
	if (!AtEnd() && *fCurrent == '#')
		(void)NextRecord();
}

int32 RecordFile::NextRecord()
{
	for (;;) {
		const char* lineEnd = GetRecordEnd();
		if (AtEnd() || (fViewEnd != nullptr && lineEnd >= fViewEnd) || *lineEnd == '\0') {
			fCurrent = lineEnd;
			return -1;
		}
		const char* next = lineEnd + 1;
		bool inRange = fViewEnd == nullptr || next < fViewEnd;
		if (inRange && ((*lineEnd == '\r' && *next == '\n') || (*lineEnd == '\n' && *next == '\r')))
			next++;
		fCurrent = next;
		if (AtEnd() || *fCurrent != '#')
			return 0;
	}
}

namespace {

bool Inside(const char* text, const char* block, size_t size)
{
	uintptr_t at = (uintptr_t)text;
	return block != nullptr && at >= (uintptr_t)block && at <= (uintptr_t)block + size;
}

}  // namespace

void RecordFile::SetView(const char* text, const char* end)
{
	// A view into a text this object owns keeps that text alive until the object goes.
	bool inOwned = fOwnsBuffer && text != nullptr && Inside(text, fBuffer, fCapacity);
	bool inRetained = text != nullptr && Inside(text, fRetained, fRetainedSize);
	if (inOwned) {
		free(fRetained);
		fRetained = fBuffer;
		fRetainedSize = fCapacity;
	} else {
		if (fOwnsBuffer)
			free(fBuffer);
		if (!inRetained) {
			free(fRetained);
			fRetained = nullptr;
			fRetainedSize = 0;
		}
	}
	fOwnsBuffer = false;
	fCapacity = 0;
	_ForgetTextEnd();
	fBuffer = text != nullptr ? (char*)text : sEmptyText;
	fCurrent = fBuffer;
	fViewEnd = text != nullptr ? end : nullptr;
	fWriteMode = false;
	fScramble = false;
	fError = 0;
}

const char* RecordFile::SkipField(const char* start) const
{
	const char* limit = _TextEnd();
	const char* p = SkipKey(start, limit);
	if (p >= limit || *p != '=')
		return p;
	p++;
	for (;;) {
		p = SkipBlanks(p, limit);
		if (!OpensEnclosedItem(p, limit))
			break;
		p = SkipEnclosedItem(*this, p, limit);
		p = SkipBlanks(p, limit);
		if (p >= limit || *p != ',')
			break;
		p++;
	}
	while (p < limit && *p != ';' && !IsLineEnd(*p))
		p++;
	return p;
}

const char* RecordFile::SkipFirstItem(const char* start) const
{
	const char* limit = _TextEnd();
	const char* p = SkipKey(start, limit);
	if (p >= limit || *p != '=')
		return p;
	p++;
	if (OpensEnclosedItem(p, limit)) {
		p = SkipEnclosedItem(*this, p, limit);
	} else {
		while (p < limit && *p != ';' && *p != ',' && !IsLineEnd(*p))
			p++;
	}
	return SkipBlanks(p, limit);
}

const char* RecordFile::FindClosingBrace(const char* brace) const
{
	const char* limit = _TextEnd();
	int32 depth = 0;
	for (const char* p = brace; p < limit; p++) {
		if (*p == '"') {
			p = SkipQuotedText(p, limit);
			if (p >= limit)
				return limit;
		} else if (*p == '{') {
			depth++;
		} else if (*p == '}') {
			if (--depth <= 0)
				return p;
		}
	}
	return limit;
}

const char* RecordFile::FindKey(const char* key) const
{
	if (key == nullptr)
		return nullptr;
	size_t length = strlen(key);
	const char* end = GetRecordEnd();
	const char* p = fCurrent;
	while (p < end) {
		while (p < end && IsBlank(*p))
			p++;
		if (p >= end)
			break;
		if (strncmp(p, key, length) == 0 && p + length < end && p[length] == '=')
			return p;
		if (*p == '_' && strncmp(p + 1, key, length) == 0 && p + 1 + length < end
			&& p[1 + length] == '=') {
			return p;
		}
		const char* next = SkipField(p);
		if (next < end && *next == ';')
			p = next + 1;
		else if (next > p && next < end)
			p = next;
		else
			break;
	}
	return nullptr;
}

// The mark of key in the current record (a fresh one, its field looked up, when there is
// none), or null for writers and long keys.
RecordFile::ItemMark* RecordFile::_MarkFor(const char* key, size_t length) const
{
	if (fWriteMode || length >= ItemMark::kKeySize)
		return nullptr;
	for (ItemMark& mark : fItemMarks) {
		if (mark.record == fCurrent && strcmp(mark.key, key) == 0)
			return &mark;
	}
	ItemMark& mark = fItemMarks[fNextMark];
	fNextMark = (fNextMark + 1) % kItemMarks;
	memcpy(mark.key, key, length + 1);
	mark.record = fCurrent;
	mark.field = FindKey(key);
	mark.index = 0;
	mark.item = nullptr;
	return &mark;
}

const char* RecordFile::_ValueItem(const char* key, int32 index) const
{
	if (key == nullptr)
		return nullptr;
	size_t length = strlen(key);
	ItemMark* mark = _MarkFor(key, length);
	const char* field = mark != nullptr ? mark->field : FindKey(key);
	if (field == nullptr)
		return nullptr;
	const char* value = field[length] == '=' && strncmp(field, key, length) == 0
		? field + length + 1
		: field + length + 2;
	if (index <= 0)
		return value;
	const char* end = GetRecordEnd();
	const char* p = value;
	int32 commas = 0;
	// A list read item by item goes on from the item before.
	if (mark != nullptr && mark->item != nullptr && mark->index <= index) {
		p = mark->item;
		commas = mark->index;
		if (commas == index)
			return p;
	}
	while (p < end && *p != ';') {
		if (*p == ',' && ++commas == index) {
			if (mark != nullptr) {
				mark->index = index;
				mark->item = p + 1;
			}
			return p + 1;
		}
		p++;
	}
	return nullptr;
}

// The number text at value, cut at the record end so that a view is never read past.
void RecordFile::_CopyNumber(const char* value, char* out, size_t outSize) const
{
	const char* end = GetRecordEnd();
	size_t length = 0;
	while (value + length < end && length + 1 < outSize && value[length] != ';'
		&& value[length] != ',')
		length++;
	memcpy(out, value, length);
	out[length] = '\0';
}

status_t RecordFile::GetInt(const char* key, int32* out, int32 index) const
{
	const char* value = _ValueItem(key, index);
	if (value == nullptr || out == nullptr)
		return -1;
	char text[kNumberSize];
	_CopyNumber(value, text, sizeof(text));
	long long number = strtoll(text, nullptr, 10);
	if (number > INT32_MAX)
		number = INT32_MAX;
	else if (number < INT32_MIN)
		number = INT32_MIN;
	*out = (int32)number;
	return 0;
}

status_t RecordFile::GetFloat(const char* key, float* out, int32 index) const
{
	const char* value = _ValueItem(key, index);
	if (value == nullptr || out == nullptr)
		return -1;
	char text[kNumberSize];
	_CopyNumber(value, text, sizeof(text));
	*out = (float)strtod_l(text, nullptr, CLocale());
	return 0;
}

status_t RecordFile::GetString(const char* key, char* out, size_t outSize, int32 index) const
{
	const char* value = _ValueItem(key, index);
	if (value == nullptr || out == nullptr || outSize == 0)
		return -1;
	const char* end = GetRecordEnd();
	size_t written = 0;
	bool cut = false;
	auto put = [&](char c) {
		if (written + 1 < outSize)
			out[written++] = c;
		else
			cut = true;
	};
	const char* p = value;
	if (p < end && *p == '"') {
		p++;
		while (p < end && *p != '"') {
			int32 pair = (*p == '\\' && p + 1 < end) ? 2 : 1;
			for (int32 i = 0; i < pair; i++, p++)
				put(*p);
		}
	} else {
		while (p < end && *p != ';' && *p != ',')
			put(*p++);
	}
	out[written] = '\0';
	if (cut)
		TrimPartialCharacter(out);
	return 0;
}

status_t RecordFile::GetText(const char* key, char* out, size_t outSize, int32 index) const
{
	const char* value = _ValueItem(key, index);
	if (value == nullptr || out == nullptr || outSize == 0)
		return -1;
	// The whole escaped value first (it lies within one line), so that the limit applies to
	// the decoded text: a text of line breaks takes twice as many bytes escaped.
	const char* end = GetRecordEnd();
	std::string text;
	const char* p = value;
	if (p < end && *p == '"') {
		p++;
		while (p < end && *p != '"') {
			int32 pair = (*p == '\\' && p + 1 < end) ? 2 : 1;
			text.append(p, (size_t)pair);
			p += pair;
		}
	} else {
		while (p < end && *p != ';' && *p != ',')
			text.push_back(*p++);
	}
	Unescape(text.data());
	size_t length = strlen(text.c_str());
	bool cut = length > outSize - 1;
	if (cut)
		length = outSize - 1;
	memcpy(out, text.data(), length);
	out[length] = '\0';
	if (cut)
		TrimPartialCharacter(out);
	return 0;
}

status_t RecordFile::GetSubRecord(const char* key, RecordFile* out, int32 index) const
{
	if (out == nullptr || index < 0)
		return -1;
	const char* value = _ValueItem(key, 0);
	if (value == nullptr)
		return -1;
	const char* end = GetRecordEnd();
	const char* p = value;
	for (int32 i = 0;; i++) {
		while (p < end && IsBlank(*p))
			p++;
		if (p >= end || *p != '{')
			return -1;
		const char* close = FindClosingBrace(p);
		if (close >= end || *close != '}')
			return -1;
		if (i == index) {
			out->SetView(p + 1, close);
			return 0;
		}
		p = close + 1;
		while (p < end && IsBlank(*p))
			p++;
		if (p >= end || *p != ',')
			return -1;
		p++;
	}
}

// #pragma mark - Writing

size_t RecordFile::TextLength() const
{
	return strlen(fBuffer);
}

// Writers keep their current record at the end of the text, so the text ends where the current
// record does; measuring from there keeps collecting a large file linear.
size_t RecordFile::_WrittenLength() const
{
	return (size_t)(fCurrent - fBuffer) + strlen(fCurrent);
}

void RecordFile::Reserve(size_t needed)
{
	if (fOwnsBuffer && needed <= fCapacity)
		return;
	size_t length = _WrittenLength();
	if (needed < length + 1)
		needed = length + 1;
	// By half again at least, so that a long text written field by field costs linear time.
	size_t capacity = std::max(needed + kGrowStep, fOwnsBuffer ? fCapacity + fCapacity / 2 : 0);
	char* grown = (char*)malloc(capacity);
	if (grown == nullptr)
		return;
	_ForgetTextEnd();
	memcpy(grown, fBuffer, length + 1);
	fCurrent = grown + (fCurrent - fBuffer);
	if (fViewEnd != nullptr)
		fViewEnd = grown + (fViewEnd - fBuffer);
	if (fOwnsBuffer)
		free(fBuffer);
	fBuffer = grown;
	fCapacity = capacity;
	fOwnsBuffer = true;
}

status_t RecordFile::_AddValue(const char* key, const char* first, size_t firstLength,
	const char* more, size_t moreLength)
{
	size_t keyLength = strlen(key);
	size_t offset = (size_t)(fCurrent - fBuffer);
	size_t recordLength = strlen(fCurrent);
	size_t extra = firstLength > moreLength ? firstLength : moreLength;
	const char* field = FindKey(key);
	size_t fieldEnd = field != nullptr ? (size_t)(SkipField(field) - fBuffer) : 0;
	Reserve(offset + recordLength + keyLength + extra + 32);
	if (!fOwnsBuffer || offset + recordLength + keyLength + extra + 32 > fCapacity)
		return -1;
	_ForgetTextEnd();

	char* textEnd = fBuffer + offset + recordLength;
	if (field == nullptr) {
		memcpy(textEnd, first, firstLength);
		textEnd[firstLength] = '\0';
		return 0;
	}
	char* at = fBuffer + fieldEnd;
	memmove(at + moreLength, at, (size_t)(textEnd - at) + 1);
	memcpy(at, more, moreLength);
	return 0;
}

status_t RecordFile::AddInt(const char* key, int32 value)
{
	std::string number = FormatInt(value);
	std::string first = std::string(key) + "=" + number + "; ";
	std::string more = "," + number;
	return _AddValue(key, first.data(), first.size(), more.data(), more.size());
}

status_t RecordFile::AddFloat(const char* key, float value)
{
	std::string number = FormatFloat(value);
	std::string first = std::string(key) + "=" + number + "; ";
	std::string more = "," + number;
	return _AddValue(key, first.data(), first.size(), more.data(), more.size());
}

status_t RecordFile::AddString(const char* key, const char* text)
{
	if (text == nullptr)
		text = "";
	std::string folded(text);
	FoldToAscii(folded.data());
	std::string first = std::string(key) + "=\"" + text + "\"; ";
	std::string more = ",\"" + std::string(folded.c_str()) + "\"";
	return _AddValue(key, first.data(), first.size(), more.data(), more.size());
}

status_t RecordFile::AddText(const char* key, const char* text)
{
	if (text == nullptr)
		text = "";
	// Every escaped character takes two bytes.
	std::string escaped(strlen(text) * 2 + 1, '\0');
	char* end = Escape(text, escaped.data());
	escaped.resize((size_t)(end - escaped.data()));
	std::string folded(escaped);
	FoldToAscii(folded.data());
	std::string first = std::string(key) + "=\"" + escaped + "\"; ";
	std::string more = ",\"" + folded + "\"";
	return _AddValue(key, first.data(), first.size(), more.data(), more.size());
}

status_t RecordFile::AddDateTime(const char* key, int32 form)
{
	time_t now = time(nullptr);
	struct tm local;
	localtime_r(&now, &local);
	char text[64];
	int year = local.tm_year + 1900;
	int month = local.tm_mon + 1;
	switch (form) {
		case kDateHourMinute:
			snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d", year, month, local.tm_mday,
				local.tm_hour, local.tm_min);
			break;
		case kDateTime:
			snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", year, month,
				local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
			break;
		case kHourMinute:
			snprintf(text, sizeof(text), "%02d:%02d", local.tm_hour, local.tm_min);
			break;
		case kHourMinuteSecond:
			snprintf(text, sizeof(text), "%02d:%02d:%02d", local.tm_hour, local.tm_min,
				local.tm_sec);
			break;
		default:
			snprintf(text, sizeof(text), "%04d-%02d-%02d", year, month, local.tm_mday);
			break;
	}
	return AddString(key, text);
}

status_t RecordFile::AddSubRecord(const char* key, const RecordFile* sub)
{
	if (sub == nullptr)
		return -1;
	std::string text(sub->GetCurrent(), sub->GetRecordEnd());
	std::string first = std::string(key) + "={" + text + "}; ";
	std::string more = ",{" + text + "}";
	return _AddValue(key, first.data(), first.size(), more.data(), more.size());
}

status_t RecordFile::AppendRaw(const char* text)
{
	if (text == nullptr)
		return 0;
	size_t length = _WrittenLength();
	size_t add = strlen(text);
	Reserve(length + add + 32);
	if (!fOwnsBuffer || length + add + 1 > fCapacity)
		return -1;
	_ForgetTextEnd();
	memcpy(fBuffer + length, text, add + 1);
	return 0;
}

status_t RecordFile::EndRecord()
{
	status_t status = AppendRaw("\r\n");
	fCurrent = fBuffer + _WrittenLength();
	return status;
}

status_t RecordFile::AddComment(const char* text)
{
	if (*fCurrent != '\0')
		(void)EndRecord();
	std::string line = std::string("#") + (text != nullptr ? text : "");
	status_t status = AppendRaw(line.c_str());
	if (status != 0)
		return status;
	return EndRecord();
}

void RecordFile::Reset()
{
	_ForgetTextEnd();
	if (fOwnsBuffer)
		fBuffer[0] = '\0';
	else
		fBuffer = sEmptyText;
	fCurrent = fBuffer;
	fViewEnd = nullptr;
	fWriteMode = false;
	fScramble = false;
	free(fFileName);
	fFileName = nullptr;
	fError = 0;
	fDamaged = false;
}

void RecordFile::ScrambleBuffer()
{
	_ForgetTextEnd();
	if (fOwnsBuffer)
		Scramble(fBuffer, (int32)strlen(fBuffer));
}

void RecordFile::Scramble(void* buffer, int32 length)
{
	uint8* bytes = (uint8*)buffer;
	for (int32 i = 0; i < length; i++)
		bytes[i] ^= kScrambleKey;
}

void RecordFile::ScrambleCopy(void* target, const void* source, int32 length)
{
	uint8* to = (uint8*)target;
	const uint8* from = (const uint8*)source;
	for (int32 i = 0; i < length; i++)
		to[i] = from[i] ^ kScrambleKey;
}

status_t RecordFile::WriteFile()
{
	bool wasWriter = fWriteMode;
	fWriteMode = false;
	if (!wasWriter || fFileName == nullptr || fError != 0)
		return -1;

	size_t length = strlen(fBuffer);
	_ForgetTextEnd();
	if (fScramble)
		Scramble(fBuffer, (int32)length);
	bool ok = PlatReplaceFile(PlatToSystemPath(fFileName).c_str(), fBuffer, length);
	if (fScramble)
		Scramble(fBuffer, (int32)length);
	return ok ? 0 : -1;
}

// #pragma mark - Text helpers

namespace {

// The folded form of one Latin-1 character from 0x80 up.
char FoldLatin1(uint32 c)
{
	if (c >= 0xC0 && c <= 0xC6)
		return 'A';
	if (c >= 0xC8 && c <= 0xCB)
		return 'E';
	if (c >= 0xCC && c <= 0xCF)
		return 'I';
	if (c >= 0xD2 && c <= 0xD6)
		return 'O';
	if (c >= 0xD9 && c <= 0xDC)
		return 'U';
	if (c >= 0xE0 && c <= 0xE6)
		return 'a';
	if (c >= 0xE8 && c <= 0xEB)
		return 'e';
	if (c >= 0xEC && c <= 0xEF)
		return 'i';
	if (c >= 0xF2 && c <= 0xF6)
		return 'o';
	if ((c >= 0xF9 && c <= 0xFC) || c == 0xB5)
		return 'u';
	return '?';
}

// The length of the well-formed UTF-8 sequence at p, or 0 when p does not start one.
int32 Utf8SequenceLength(const uint8* p)
{
	int32 length;
	if (p[0] >= 0xC2 && p[0] <= 0xDF)
		length = 2;
	else if (p[0] >= 0xE0 && p[0] <= 0xEF)
		length = 3;
	else if (p[0] >= 0xF0 && p[0] <= 0xF4)
		length = 4;
	else
		return 0;
	for (int32 i = 1; i < length; i++) {
		if ((p[i] & 0xC0) != 0x80)
			return 0;
	}
	return length;
}

}  // namespace

void FoldToAscii(char* text)
{
	if (text == nullptr)
		return;
	uint8* out = (uint8*)text;
	for (const uint8* p = (const uint8*)text; *p != 0;) {
		uint8 c = *p;
		if (c == '\\') {
			*out++ = *p++;
			if (*p == 0)
				break;
			*out++ = *p++;
			continue;
		}
		if (c < 0x80) {
			*out++ = c == '"' ? '\'' : c;
			p++;
			continue;
		}
		// Texts are UTF-8: a character takes one folded byte whatever its encoded length.
		// A byte that starts no well-formed sequence is taken as a Latin-1 character.
		int32 length = Utf8SequenceLength(p);
		if (length == 2)
			*out++ = (uint8)FoldLatin1(((uint32)(p[0] & 0x1F) << 6) | (p[1] & 0x3F));
		else if (length > 2)
			*out++ = '?';
		else {
			*out++ = (uint8)FoldLatin1(c);
			length = 1;
		}
		p += length;
	}
	*out = 0;
}

void TrimPartialCharacter(char* text)
{
	if (text == nullptr)
		return;
	size_t length = strlen(text);
	// Look back over at most three continuation bytes for the sequence's first byte.
	size_t back = 0;
	while (back < 3 && back < length && ((uint8)text[length - 1 - back] & 0xC0) == 0x80)
		back++;
	if (back == length)
		return;
	uint8 lead = (uint8)text[length - 1 - back];
	size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
	if (lead >= 0xC0 && back + 1 < needed)
		text[length - 1 - back] = '\0';
}

void Unescape(char* text)
{
	if (text == nullptr)
		return;
	char* out = text;
	for (const char* p = text; *p != '\0'; p++) {
		if (*p == '\\' && (p[1] == 'n' || p[1] == 'r' || p[1] == '"')) {
			p++;
			*out++ = *p == 'n' ? '\r' : *p == 'r' ? '\n' : '"';
			continue;
		}
		if (*p == '\\' && p[1] != '\0') {
			*out++ = *p++;
		}
		*out++ = *p;
	}
	*out = '\0';
}

char* Escape(const char* source, char* dest)
{
	char* out = dest;
	for (const char* p = source != nullptr ? source : ""; *p != '\0'; p++) {
		if (*p == '\r') {
			*out++ = '\\';
			*out++ = 'n';
		} else if (*p == '\n') {
			*out++ = '\\';
			*out++ = 'r';
		} else if (*p == '"') {
			*out++ = '\\';
			*out++ = '"';
		} else
			*out++ = *p;
	}
	*out = '\0';
	return out;
}
