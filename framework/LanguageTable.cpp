// Language tables: the folder scan, the language file reader and the lookup by number.
#include "LanguageTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PFile.h"
#include "PMessage.h"
#include "PPreferenceFile.h"

namespace {

LanguageTable* sInstance = nullptr;

char* CopyRange(const char* start, size_t length)
{
	char* copy = new char[length + 1];
	memcpy(copy, start, length);
	copy[length] = '\0';
	return copy;
}

void DeleteLanguage(LanguageEntry* language)
{
	for (int32 i = 0; i < language->texts.CountItems(); i++) {
		LanguageText* text = static_cast<LanguageText*>(language->texts.ItemAt(i));
		delete[] text->text;
		delete text;
	}
	delete[] language->tag;
	delete[] language->name;
	delete[] language->path;
	delete language;
}

bool IsLineEnd(char c)
{
	return c == '\r' || c == '\n';
}

// The decimal number at p: blanks skipped, an optional sign, digits up to the first other
// character; 0 without digits. Advances p past what it read.
int32 ReadNumber(const char*& p, const char* end)
{
	while (p < end && (*p == ' ' || *p == '\t'))
		p++;
	bool negative = false;
	if (p < end && (*p == '-' || *p == '+')) {
		negative = *p == '-';
		p++;
	}
	int64 value = 0;
	while (p < end && *p >= '0' && *p <= '9') {
		if (value < 0x80000000LL)
			value = value * 10 + (*p - '0');
		p++;
	}
	if (negative)
		value = -value;
	if (value > INT32_MAX)
		value = INT32_MAX;
	if (value < INT32_MIN)
		value = INT32_MIN;
	return (int32)value;
}

// Reads the quoted text whose opening quote p has just passed, with its escapes, up to the next
// unescaped quote or the end. Leaves p past the closing quote.
std::string ReadQuoted(const char*& p, const char* end)
{
	std::string text;
	while (p < end && *p != '"') {
		char c = *p++;
		if (c == '\\') {
			if (p >= end)
				break;
			char escaped = *p++;
			c = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
		}
		text += c;
	}
	if (p < end)
		p++;
	return text;
}

// Reads every numbered text of a language file into the list, in file order.
void ParseLanguageFile(const char* data, size_t size, PList* texts)
{
	// Reading stops at a NUL byte.
	const char* end = static_cast<const char*>(memchr(data, '\0', size));
	if (end == nullptr)
		end = data + size;
	const char* p = data;
	while (p < end) {
		// Empty lines and lines of blanks add nothing.
		while (p < end && (IsLineEnd(*p) || *p == ' ' || *p == '\t'))
			p++;
		if (p >= end)
			break;
		if (end - p >= 2 && p[0] == '/' && p[1] == '/') {
			while (p < end && !IsLineEnd(*p))
				p++;
			continue;
		}
		int32 number = ReadNumber(p, end);
		// The opening quote may lie on a later line: that line's text is then this number's.
		const char* quote = static_cast<const char*>(memchr(p, '"', (size_t)(end - p)));
		if (quote == nullptr)
			break;
		p = quote + 1;
		std::string text = ReadQuoted(p, end);
		texts->AddItem(new LanguageText{number, CopyRange(text.data(), text.size())});
		while (p < end && !IsLineEnd(*p))
			p++;
	}
}

}  // namespace

LanguageTable::LanguageTable(const char* folder) : fCurrent(-1), fPreferences(nullptr)
{
	fMissingText[0] = '\0';
	if (folder != nullptr)
		(void)LoadFolder(folder);
}

LanguageTable::~LanguageTable()
{
	LanguageEntry* current = _LanguageAt(fCurrent);
	if (current != nullptr && fPreferences != nullptr)
		fPreferences->SetString(P_LANGUAGE_SETTING, current->tag, true);
	for (int32 i = 0; i < fLanguages.CountItems(); i++)
		DeleteLanguage(static_cast<LanguageEntry*>(fLanguages.ItemAt(i)));
	if (sInstance == this)
		sInstance = nullptr;
}

LanguageTable* LanguageTable::Instance()
{
	if (sInstance == nullptr)
		sInstance = new LanguageTable();
	return sInstance;
}

void LanguageTable::DeleteInstance()
{
	delete sInstance;
	sInstance = nullptr;
}

status_t LanguageTable::Load(const char* folder)
{
	if (folder == nullptr)
		return P_OK;
	return LoadFolder(folder);
}

status_t LanguageTable::LoadFolder(const char* folder)
{
	if (folder == nullptr)
		return P_BAD_VALUE;
	PFile directory(folder, P_FILE_READ);
	if (directory.InitCheck() != P_OK)
		return directory.InitCheck();
	if (!directory.IsDirectory())
		return P_NOT_A_DIRECTORY;

	char entry[P_FILE_NAME_SIZE];
	for (status_t status = directory.GetFirstEntry(entry, nullptr, nullptr); status == P_OK;
		 status = directory.GetNextEntry(entry, nullptr)) {
		const char* open = strchr(entry, '(');
		const char* close = strchr(entry, ')');
		if (open == nullptr || close == nullptr || close < open + 2)
			continue;
		const char* nameEnd = open;
		while (nameEnd > entry && nameEnd[-1] == ' ')
			nameEnd--;

		LanguageEntry* language = new LanguageEntry;
		language->tag = CopyRange(open + 1, (size_t)(close - open - 1));
		language->name = CopyRange(entry, (size_t)(nameEnd - entry));
		std::string path = std::string(directory.Path()) + "/" + entry;
		language->path = CopyRange(path.data(), path.size());
		language->tagCode = NameCode(language->tag);
		language->nameCode = NameCode(language->name);
		fLanguages.AddItem(language);
	}
	return P_OK;
}

status_t LanguageTable::LoadLanguage(int32 index)
{
	LanguageEntry* language = _LanguageAt(index);
	if (language == nullptr)
		return P_ERROR;
	void* data = nullptr;
	int64 size = 0;
	{
		PFile file(language->path, P_FILE_READ);
		if (file.ReadAll(&data, &size) != P_OK || data == nullptr)
			return P_ERROR;
	}
	ParseLanguageFile(static_cast<const char*>(data), (size_t)size, &language->texts);
	free(data);
	return P_OK;
}

// #pragma mark - selection

void LanguageTable::SetPreferences(PPreferenceFile* preferences)
{
	fPreferences = preferences;
	if (preferences != nullptr)
		(void)SelectLanguage(preferences->GetString(P_LANGUAGE_SETTING, nullptr));
}

status_t LanguageTable::SelectLanguage(const char* name)
{
	if (name != nullptr)
		return SelectLanguageByCode(NameCode(name));
	return _Select(0);
}

status_t LanguageTable::SelectLanguageByCode(int32 code)
{
	for (int32 i = 0; i < fLanguages.CountItems(); i++) {
		LanguageEntry* language = _LanguageAt(i);
		if (language->tagCode == code || language->nameCode == code)
			return _Select(i);
	}
	return P_ERROR;
}

status_t LanguageTable::_Select(int32 index)
{
	LanguageEntry* language = _LanguageAt(index);
	if (language == nullptr)
		return P_ERROR;
	fCurrent = index;
	// A file that could not be read is tried again on the next selection.
	if (language->texts.IsEmpty())
		(void)LoadLanguage(index);
	return P_OK;
}

// #pragma mark - lookups

const char* LanguageTable::GetText(int32 number)
{
	LanguageEntry* language = _LanguageAt(fCurrent);
	if (language == nullptr)
		return "Invalid Language";
	const PList& texts = language->texts;
	int32 count = texts.CountItems();
	if (count > 0) {
		// The numbers are meant to ascend: only the half that should hold the number is searched.
		int32 middle = count / 2;
		int32 first = 0;
		int32 last = middle;
		if (number >= static_cast<LanguageText*>(texts.ItemAt(middle))->number) {
			first = middle;
			last = count - 1;
		}
		for (int32 i = first; i <= last; i++) {
			LanguageText* text = static_cast<LanguageText*>(texts.ItemAt(i));
			if (text->number == number)
				return text->text;
		}
	}
	snprintf(fMissingText, sizeof(fMissingText), "::%d", (int)number);
	return fMissingText;
}

int32 LanguageTable::CurrentLanguageCode() const
{
	LanguageEntry* language = _LanguageAt(fCurrent);
	return language != nullptr ? language->tagCode : -1;
}

const char* LanguageTable::CurrentLanguageTag() const
{
	LanguageEntry* language = _LanguageAt(fCurrent);
	return language != nullptr ? language->tag : "Invalid";
}

const char* LanguageTable::CurrentLanguageName() const
{
	LanguageEntry* language = _LanguageAt(fCurrent);
	return language != nullptr ? language->name : "Invalid";
}

const char* LanguageTable::LanguageTagAt(int32 index) const
{
	LanguageEntry* language = _LanguageAt(index);
	return language != nullptr ? language->tag : nullptr;
}

const char* LanguageTable::LanguageNameAt(int32 index) const
{
	LanguageEntry* language = _LanguageAt(index);
	return language != nullptr ? language->name : nullptr;
}

LanguageEntry* LanguageTable::_LanguageAt(int32 index) const
{
	return static_cast<LanguageEntry*>(fLanguages.ItemAt(index));
}

// #pragma mark - codes

int32 LanguageTable::NameCode(const char* text)
{
	if (text == nullptr)
		return HashName("");
	std::string copy(text);
	for (char& c : copy) {
		if (c == ' ' || c == '(')
			break;
		if (c >= 'a' && c <= 'z')
			c = (char)(c - 'a' + 'A');
	}
	return HashName(copy.c_str());
}

int32 LanguageTable::HashName(const char* text)
{
	return (int32)PMessage::HashName(text);
}
