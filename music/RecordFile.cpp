// The record text reader and writer: field lookup, list items, nested records, escapes,
// Latin-1 folding, the scrambler and the safe write of a collected file.
#include "RecordFile.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <string>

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
}

bool RecordFile::_Allocate(size_t capacity)
{
	char* buffer = (char*)malloc(capacity);
	if (buffer == nullptr)
		return false;
	buffer[0] = '\0';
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
	fCurrent = fBuffer;
	return true;
}

// #pragma mark - Reading

const char* RecordFile::_TextEnd() const
{
	if (fViewEnd != nullptr)
		return fViewEnd;
	return fCurrent + strlen(fCurrent);
}

bool RecordFile::AtEnd() const
{
	return (fViewEnd != nullptr && fCurrent >= fViewEnd) || *fCurrent == '\0';
}

const char* RecordFile::GetRecordEnd() const
{
	const char* p = fCurrent;
	while ((fViewEnd == nullptr || p < fViewEnd) && *p != '\0' && !IsLineEnd(*p))
		p++;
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

void RecordFile::SetView(const char* text, const char* end)
{
	if (fOwnsBuffer)
		free(fBuffer);
	fOwnsBuffer = false;
	fCapacity = 0;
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
	const char* p = start;
	while (p < limit && IsKeyChar(*p))
		p++;
	while (p < limit && IsBlank(*p))
		p++;
	if (p >= limit || *p != '=')
		return p;
	p++;
	for (;;) {
		while (p < limit && IsBlank(*p))
			p++;
		if (p < limit && *p == '"') {
			p++;
			while (p < limit && *p != '"') {
				if (*p == '\\' && p + 1 < limit)
					p++;
				p++;
			}
			if (p < limit)
				p++;
		} else if (p < limit && *p == '{') {
			p = FindClosingBrace(p);
			if (p < limit)
				p++;
		} else {
			while (p < limit && *p != ';' && !IsLineEnd(*p))
				p++;
			return p;
		}
		while (p < limit && IsBlank(*p))
			p++;
		if (p < limit && *p == ',') {
			p++;
			continue;
		}
		while (p < limit && *p != ';' && !IsLineEnd(*p))
			p++;
		return p;
	}
}

const char* RecordFile::SkipFirstItem(const char* start) const
{
	const char* limit = _TextEnd();
	const char* p = start;
	while (p < limit && IsKeyChar(*p))
		p++;
	while (p < limit && IsBlank(*p))
		p++;
	if (p >= limit || *p != '=')
		return p;
	p++;
	if (p < limit && *p == '"') {
		p++;
		while (p < limit && *p != '"') {
			if (*p == '\\' && p + 1 < limit)
				p++;
			p++;
		}
		if (p < limit)
			p++;
	} else if (p < limit && *p == '{') {
		p = FindClosingBrace(p);
		if (p < limit)
			p++;
	} else {
		while (p < limit && *p != ';' && *p != ',' && !IsLineEnd(*p))
			p++;
	}
	while (p < limit && IsBlank(*p))
		p++;
	return p;
}

const char* RecordFile::FindClosingBrace(const char* brace) const
{
	const char* limit = _TextEnd();
	int32 depth = 0;
	for (const char* p = brace; p < limit; p++) {
		if (*p == '"') {
			p++;
			while (p < limit && *p != '"') {
				if (*p == '\\' && p + 1 < limit)
					p++;
				p++;
			}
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

const char* RecordFile::_ValueItem(const char* key, int32 index) const
{
	const char* field = FindKey(key);
	if (field == nullptr)
		return nullptr;
	size_t length = strlen(key);
	const char* value = field[length] == '=' && strncmp(field, key, length) == 0
		? field + length + 1 : field + length + 2;
	if (index <= 0)
		return value;
	const char* end = GetRecordEnd();
	const char* p = value;
	int32 commas = 0;
	while (p < end && *p != ';') {
		if (*p == ',' && ++commas == index)
			return p + 1;
		p++;
	}
	return nullptr;
}

status_t RecordFile::GetInt(const char* key, int32* out, int32 index) const
{
	const char* value = _ValueItem(key, index);
	if (value == nullptr)
		return -1;
	long number = strtol(value, nullptr, 10);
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
	if (value == nullptr)
		return -1;
	*out = (float)strtod_l(value, nullptr, CLocale());
	return 0;
}

status_t RecordFile::GetString(const char* key, char* out, size_t outSize, int32 index) const
{
	const char* value = _ValueItem(key, index);
	if (value == nullptr || out == nullptr || outSize == 0)
		return -1;
	const char* end = GetRecordEnd();
	size_t written = 0;
	const char* p = value;
	if (p < end && *p == '"') {
		p++;
		while (p < end && *p != '"') {
			int32 pair = (*p == '\\' && p + 1 < end) ? 2 : 1;
			for (int32 i = 0; i < pair; i++, p++) {
				if (written + 1 < outSize)
					out[written++] = *p;
			}
		}
	} else {
		while (p < end && *p != ';' && *p != ',') {
			if (written + 1 < outSize)
				out[written++] = *p;
			p++;
		}
	}
	out[written] = '\0';
	return 0;
}

status_t RecordFile::GetText(const char* key, char* out, size_t outSize, int32 index) const
{
	status_t status = GetString(key, out, outSize, index);
	if (status == 0)
		Unescape(out);
	return status;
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

void RecordFile::Reserve(size_t needed)
{
	if (fOwnsBuffer && needed <= fCapacity)
		return;
	size_t length = strlen(fBuffer);
	if (needed < length + 1)
		needed = length + 1;
	char* grown = (char*)malloc(needed + kGrowStep);
	if (grown == nullptr)
		return;
	memcpy(grown, fBuffer, length + 1);
	fCurrent = grown + (fCurrent - fBuffer);
	if (fViewEnd != nullptr)
		fViewEnd = grown + (fViewEnd - fBuffer);
	if (fOwnsBuffer)
		free(fBuffer);
	fBuffer = grown;
	fCapacity = needed + kGrowStep;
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
	size_t length = strlen(fBuffer);
	size_t add = strlen(text);
	Reserve(length + add + 32);
	if (!fOwnsBuffer || length + add + 1 > fCapacity)
		return -1;
	memcpy(fBuffer + length, text, add + 1);
	return 0;
}

status_t RecordFile::EndRecord()
{
	status_t status = AppendRaw("\r\n");
	fCurrent = fBuffer + strlen(fBuffer);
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
}

void RecordFile::ScrambleBuffer()
{
	if (fOwnsBuffer)
		Scramble(fBuffer, (int32)strlen(fBuffer));
}

void RecordFile::Scramble(void* buffer, int32 length)
{
	uint8* bytes = (uint8*)buffer;
	for (int32 i = 0; i < length; i++)
		bytes[i] ^= kScrambleKey;
}

status_t RecordFile::WriteFile()
{
	bool wasWriter = fWriteMode;
	fWriteMode = false;
	if (!wasWriter || fFileName == nullptr || fError != 0)
		return -1;

	size_t length = strlen(fBuffer);
	std::string target = PlatToSystemPath(fFileName);
	std::string temporary = target + ".tmp";
	int fd = -1;
	if (PlatOpenFile(temporary.c_str(), kPlatWrite, kPlatCreateOrTruncate, &fd) != kPlatOpened)
		return -1;
	if (fScramble)
		Scramble(fBuffer, (int32)length);
	int64_t written = length > 0 ? PlatWriteFile(fd, fBuffer, length) : 0;
	if (fScramble)
		Scramble(fBuffer, (int32)length);
	bool ok = written == (int64_t)length && PlatSyncFile(fd);
	PlatCloseFile(fd);
	if (ok)
		ok = PlatRename(temporary.c_str(), target.c_str());
	if (!ok) {
		PlatRemoveFile(temporary.c_str());
		return -1;
	}
	return 0;
}

// #pragma mark - Text helpers

void FoldToAscii(char* text)
{
	if (text == nullptr)
		return;
	for (uint8* p = (uint8*)text; *p != 0; p++) {
		uint8 c = *p;
		if (c == '\\') {
			if (p[1] == 0)
				return;
			p++;
			continue;
		}
		if (c == '"')
			*p = '\'';
		else if (c < 0x80)
			continue;
		else if (c >= 0xC0 && c <= 0xC6)
			*p = 'A';
		else if (c >= 0xC8 && c <= 0xCB)
			*p = 'E';
		else if (c >= 0xCC && c <= 0xCF)
			*p = 'I';
		else if (c >= 0xD2 && c <= 0xD6)
			*p = 'O';
		else if (c >= 0xD9 && c <= 0xDC)
			*p = 'U';
		else if (c >= 0xE0 && c <= 0xE6)
			*p = 'a';
		else if (c >= 0xE8 && c <= 0xEB)
			*p = 'e';
		else if (c >= 0xEC && c <= 0xEF)
			*p = 'i';
		else if (c >= 0xF2 && c <= 0xF6)
			*p = 'o';
		else if ((c >= 0xF9 && c <= 0xFC) || c == 0xB5)
			*p = 'u';
		else
			*p = '?';
	}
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
