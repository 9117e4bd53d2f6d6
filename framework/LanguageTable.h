// Translations of user-interface texts: one numbered text file per language in a folder, the
// selected language's texts looked up by number, and the selection kept in the settings file.
#pragma once

#include <cstddef>

#include "PList.h"
#include "PTypes.h"

class PPreferenceFile;

// The settings key under which the selected language's tag is kept.
constexpr const char* P_LANGUAGE_SETTING = "current_language";

// One numbered text of a language.
struct LanguageText {
	int32 number;
	char* text;  // owned
};

// One language file: "Name (tag)..." in the folder. Owns its texts.
struct LanguageEntry {
	int32 tagCode;
	int32 nameCode;
	char* tag;    // owned: the text between the first "(" and the first ")"
	char* name;   // owned: the text before the "(", without the blanks in front of it
	char* path;   // owned: the folder, '/' and the file name
	PList texts;  // of LanguageText, in file order; empty until loaded
};

// Created, loaded and deleted on the application's looper thread; the lookups are meant for
// the window threads once the table no longer changes.
class LanguageTable {
public:
	// Size of the buffer that holds the text answered for a missing number.
	static constexpr size_t kMissingTextSize = 32;

	// Loads the folder when one is given.
	explicit LanguageTable(const char* folder = nullptr);
	// Stores the selected language's tag in the preferences (persisted), when both are set.
	~LanguageTable();

	LanguageTable(const LanguageTable&) = delete;
	LanguageTable& operator=(const LanguageTable&) = delete;

	// The process-wide table, made on the first call without a folder; DeleteInstance deletes
	// it (storing the selection) and the next Instance makes a new one.
	static LanguageTable* Instance();
	static void DeleteInstance();

	// LoadFolder, when the folder is not null; 0 otherwise.
	status_t Load(const char* folder);
	// Adds every file of the folder whose name holds a non-empty tag in parentheses, in listing
	// order. The status of opening the folder when it cannot be opened.
	status_t LoadFolder(const char* folder);
	// Reads the texts of the index-th language; -1 when there is no such language or its file
	// gives no data.
	status_t LoadLanguage(int32 index);

	// Keeps the preferences (not owned) and selects the language they name, or the first.
	void SetPreferences(PPreferenceFile* preferences);
	// By its name or tag, compared through NameCode; null selects the first language. Loads the
	// texts when none are loaded. 0, or -1 with the selection unchanged.
	status_t SelectLanguage(const char* name);
	status_t SelectLanguageByCode(int32 code);

	// The text of that number in the selected language: "Invalid Language" without a selection,
	// "::<number>" (in a buffer valid until the next miss) when the number is not found.
	const char* GetText(int32 number);

	int32 CurrentLanguageCode() const;
	// "Invalid" without a selection.
	const char* CurrentLanguageTag() const;
	const char* CurrentLanguageName() const;
	// Null past the end.
	const char* LanguageTagAt(int32 index) const;
	const char* LanguageNameAt(int32 index) const;
	int32 CountLanguages() const { return fLanguages.CountItems(); }
	int32 CurrentIndex() const { return fCurrent; }

	// The text with a-z turned upper case before its first blank or "(", hashed whole.
	static int32 NameCode(const char* text);
	// The message layer's name hash.
	static int32 HashName(const char* text);

private:
	LanguageEntry* _LanguageAt(int32 index) const;
	status_t _Select(int32 index);

	int32 fCurrent;
	PList fLanguages;  // of LanguageEntry, owned
	char fMissingText[kMissingTextSize];
	PPreferenceFile* fPreferences;
};
