// The SoundFont manager's files: folder scans, bank generation and the instrument files that
// put a SoundFont's presets into the instrument database.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include <fluidsynth.h>

#include "audio/FileHelpers.h"
#include "framework/PFile.h"
#include "framework/PStringUtils.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "music/RecordFile.h"
#include "music/WholeFile.h"
#include "platform/PlatFile.h"

#include "SoundFontManager.h"

namespace {

// Longest path shown in a bank's info text; longer ones keep their start and end.
constexpr size_t kInfoPathLength = 60;

// A test on the name alone, so ScanFolder can pass over other files before it resolves a path or
// has FluidSynth open anything.
bool HasSoundFontExtension(const char* name)
{
	size_t length = strlen(name);
	// A shorter name has no room for the extension, and the pointer below would start before the
	// string.
	if (length < 4)
		return false;
	const char* extension = name + length - 4;
	return strcmp(extension, ".sf2") == 0 || strcmp(extension, ".SF2") == 0
		|| strcmp(extension, ".Sf2") == 0;
}


// Writes the path into out, cutting the middle when it is longer than kInfoPathLength. An out
// buffer of kInfoPathLength bytes or less gets the plain copy, because the shortened form needs
// kInfoPathLength characters and a terminator.
void ShortenPath(const char* path, char* out, size_t size)
{
	size_t length = strlen(path);
	if (length <= kInfoPathLength || size <= kInfoPathLength) {
		StrCopy(out, path, size);
		return;
	}
	// Head, dots and tail add up to exactly kInfoPathLength: 60 / 3 = 20 characters from the
	// start, 3 dots and 60 - 20 - 3 = 37 from the end. The larger share goes to the end, where the
	// file name stands.
	size_t head = kInfoPathLength / 3;
	size_t tail = kInfoPathLength - head - 3;
	snprintf(out, size, "%.*s...%s", (int)head, path, path + length - tail);
}


// The copy comes from new[], so whoever ends up owning it frees it with delete[]. Null when memory
// runs out; callers check for that instead of catching an exception.
char* CopyText(const char* text)
{
	size_t length = strlen(text);
	char* copy = new (std::nothrow) char[length + 1];
	if (copy != nullptr)
		memcpy(copy, text, length + 1);
	return copy;
}


// One rule of CategoryFromName: a name that contains fKeyword gets the other three values. The
// keyword has to be in lower case, since it is searched for in a lowered copy of the name.
struct CategoryKeyword {
	const char* fKeyword;
	const char* fCategory;
	int32 fFunction;
	int32 fChord;
};

// The order matters, because the first keyword found anywhere in the name wins. Longer words stand
// before the words they contain: "bassoon" and "contrabass" before "bass", "violins" before
// "violin". It also settles names with two keywords: "Orchestra Hit" meets "hit" before "orchestr"
// and gets function 32, not 2.
const CategoryKeyword kCategoryKeywords[] = {
	{"piano", "Piano", 19, 0},
	{"rhode", "Piano", 19, 0},
	{"clavi", "Piano", 19, 0},
	{"celesta", "Chromatic Percussion", 19, 0},
	{"glocken", "Chromatic Percussion", 19, 0},
	{"box", "Chromatic Percussion", 19, 0},
	{"vibraph", "Chromatic Percussion", 19, 0},
	{"xyloph", "Chromatic Percussion", 19, 0},
	{"marimba", "Chromatic Percussion", 19, 0},
	{"tubular", "Chromatic Percussion", 19, 0},
	{"dulcimer", "Chromatic Percussion", 19, 0},
	{"clave", "Chromatic Percussion", 19, 0},
	{"organ", "Organ", 19, 0},
	{"hammond", "Organ", 19, 0},
	{"accordion", "Organ", 19, 0},
	{"harmonica", "Organ", 19, 0},
	{"overdrive", "Guitar", 19, 2},
	{"distort", "Guitar", 19, 2},
	{"guitar", "Guitar", 19, 1},
	{"violins", "Strings", 19, 0},
	{"violin", "Strings", 17, 0},
	{"violas", "Strings", 19, 0},
	{"viola", "Strings", 17, 0},
	{"celli", "Strings", 19, 0},
	{"cello", "Strings", 17, 0},
	{"marcato", "Strings", 19, 0},
	{"arco", "Strings", 19, 0},
	{"contrabass", "Strings", 17, 0},
	{"harp", "Strings", 19, 0},
	{"timpani", "Ensemble", 8, 0},
	{"ensemble", "Ensemble", 2, 0},
	{"ooh", "Ensemble", 19, 0},
	{"choir", "Ensemble", 2, 0},
	{"aah", "Ensemble", 19, 0},
	{"voice", "Ensemble", 19, 0},
	{"hit", "Ensemble", 32, 0},
	{"orchestr", "Ensemble", 2, 0},
	{"pizz", "Ensemble", 2, 0},
	{"quartet", "Ensemble", 19, 0},
	{"brass", "Brass", 19, 0},
	{"trombone", "Brass", 19, 0},
	{"tuba", "Brass", 17, 0},
	{"horns", "Brass", 19, 0},
	{"horn", "Brass", 19, 0},
	{"trumpets", "Brass", 19, 0},
	{"trumpet", "Brass", 17, 0},
	{"sax", "Reed", 1, 0},
	{"oboe", "Reed", 1, 0},
	{"horn", "Reed", 3, 0},
	{"bassoon", "Reed", 1, 0},
	{"clarinet", "Reed", 1, 0},
	{"piccolo", "Pipe", 1, 0},
	{"flute", "Pipe", 1, 0},
	{"recorder", "Pipe", 1, 0},
	{"blow", "Pipe", 1, 0},
	{"ocarina", "Pipe", 1, 0},
	{"shakuh", "Pipe", 1, 0},
	{"whistle", "Pipe", 1, 0},
	{"bell", "Percussive", 33, 0},
	{"drum", "Percussive", 8, 0},
	{"agogo", "Percussive", 8, 0},
	{"woodbloc", "Percussive", 8, 0},
	{"cymbal", "Percussive", 8, 0},
	{"blocks", "Percussive", 8, 0},
	{"snare", "Percussive", 8, 0},
	{"rim", "Percussive", 8, 0},
	{"kick", "Percussive", 8, 0},
	{"tom", "Percussive", 8, 0},
	{"cabasa", "Percussive", 8, 0},
	{"bongo", "Percussive", 8, 0},
	{"timbale", "Percussive", 8, 0},
	{"wood bloc", "Percussive", 8, 0},
	{"guiro", "Percussive", 8, 0},
	{"conga", "Percussive", 8, 0},
	{"cuica", "Percussive", 8, 0},
	{"maracas", "Percussive", 8, 0},
	{"triangle", "Percussive", 8, 0},
	{"hi-hat", "Percussive", 8, 0},
	{"hihat", "Percussive", 8, 0},
	{"stick", "Percussive", 8, 0},
	{"tambourin", "Percussive", 8, 0},
	{"telepho", "Sound Effects", 32, 0},
	{"noise", "Sound Effects", 32, 0},
	{"breath", "Sound Effects", 32, 0},
	{"explosi", "Sound Effects", 32, 0},
	{"seashore", "Sound Effects", 32, 0},
	{"bird", "Sound Effects", 32, 0},
	{"tweet", "Sound Effects", 32, 0},
	{"helicopter", "Sound Effects", 32, 0},
	{"applaus", "Sound Effects", 32, 0},
	{"gunshot", "Sound Effects", 32, 0},
	{"horror", "Sound Effects", 32, 0},
	{"wah", "Sound Effects", 32, 0},
	{"gun", "Sound Effects", 32, 0},
	{"atmos", "Sound Effects", 32, 0},
	{"clap", "Sound Effects", 32, 0},
	{"crash", "Sound Effects", 32, 0},
	{"crowd", "Sound Effects", 32, 0},
	{"scratch", "Sound Effects", 32, 0},
	{"sci-fi", "Sound Effects", 32, 0},
	{"scifi", "Sound Effects", 32, 0},
	{"bass", "Guitar", 4, 0},
	{"fretless", "Guitar", 4, 0},
	{"lead", "Synth Lead", 17, 0},
	{"pad", "Synth Pad", 2, 0},
	{"crystal", "Synth Pad", 2, 0},
	{"dream", "Synth Pad", 3, 0},
	{"fx", "Sound Effects", 32, 0},
	{"string", "Ensemble", 2, 0},
};

// Stops the build when an entry is added or lost without this count being changed too.
static_assert(sizeof(kCategoryKeywords) / sizeof(kCategoryKeywords[0]) == 109);

}  // namespace


// Derives category, function and chord from a preset's name by keyword. Each output may be null
// and is then skipped. A null name counts as empty; a name without a match gives function 0, chord
// 0 and an empty category. "Overdrive Guitar" gives Guitar, 19 and chord 2 through "overdrive",
// while "Clean Guitar" reaches the later "guitar" entry and gets chord 1.
void CategoryFromName(const char* name, void* /*unused*/, int32* function, char* category,
	int32 categorySize, int32* chord)
{
	char lower[128];
	StrCopy(lower, name != nullptr ? name : "");
	// The cast keeps bytes above 127 from reaching tolower as negative values, for which its
	// behaviour is undefined.
	for (char* c = lower; *c != '\0'; c++)
		*c = (char)tolower((unsigned char)*c);

	const char* found = "";
	int32 foundFunction = 0;
	int32 foundChord = 0;
	bool matched = false;
	for (const CategoryKeyword& entry : kCategoryKeywords) {
		if (strstr(lower, entry.fKeyword) != nullptr) {
			found = entry.fCategory;
			foundFunction = entry.fFunction;
			foundChord = entry.fChord;
			matched = true;
			break;
		}
	}
	if (!matched) {
		// "ep" as a word of its own at the start or after a blank: an electric piano.
		for (const char* at = strstr(lower, "ep"); at != nullptr; at = strstr(at + 1, "ep")) {
			bool wordStart = at == lower || at[-1] == ' ';
			// Blanks, control characters and the terminator are all below 33, so "EP 1" and
			// "Stereo EP" pass while "Epic" does not. Reading at[2] stays inside the string, as it
			// is at worst the terminator.
			bool wordEnd = (unsigned char)at[2] < 33;
			if (wordStart && wordEnd) {
				found = "Piano";
				foundFunction = 19;
				break;
			}
		}
	}
	if (function != nullptr)
		*function = foundFunction;
	if (chord != nullptr)
		*chord = foundChord;
	if (category != nullptr && categorySize > 0)
		StrCopy(category, found, (size_t)categorySize);
}


// Appends the path of every SoundFont found in the folder to the list, as new[] strings that the
// list's owner has to free. The depth is the number of subfolder levels still to enter; 0 scans
// this folder alone. A folder that cannot be opened adds nothing and reports no error.
void SoundFontManager::ScanFolder(PList* list, const char* folder, int32 depth)
{
	if (list == nullptr || folder == nullptr)
		return;
	PFile directory(folder, P_FILE_READ);
	if (directory.InitCheck() != P_OK || !directory.IsDirectory())
		return;
	char name[P_FILE_NAME_SIZE + 1];
	bool isDirectory = false;
	for (status_t status = directory.GetFirstEntry(name, nullptr, &isDirectory); status == P_OK;
		 status = directory.GetNextEntry(name, &isDirectory)) {
		char path[P_PATH_LENGTH + 1];
		// A result of the buffer's size or more means the path was cut; the entry is skipped, as a
		// cut path could name something else.
		if (snprintf(path, sizeof(path), "%s/%s", folder, name) >= (int)sizeof(path))
			continue;
		if (isDirectory) {
			// The leading dot rules out "." and "..", which would lead the recursion back to this
			// folder or its parent, and hidden folders with them.
			if (name[0] != '.' && depth > 0)
				ScanFolder(list, path, depth - 1);
			continue;
		}
		if (!HasSoundFontExtension(name))
			continue;
		std::string systemPath = PlatToSystemPath(path);
		// The extension proves nothing about the content, so FluidSynth looks at the file itself,
		// after the entry is known to be a plain file and not a folder or something else.
		if (PlatEntryKindOf(systemPath.c_str()) != kPlatFileEntry
			|| !fluid_is_soundfont(systemPath.c_str()))
			continue;
		char* copy = CopyText(path);
		// The list takes over the copy only when AddItem succeeds; otherwise it is freed here.
		if (copy != nullptr && !list->AddItem(copy))
			delete[] copy;
	}
}


// Collects the SoundFonts up to three folder levels below the given one, then passes them to
// GenerateInstrumentFile one at a time. Returns the sum of the preset counts. The progress
// function gets the number of files and the presets so far: once with 0 before the first file,
// then after each file. Paths put into added are separate copies that the caller frees.
int32 SoundFontManager::ScanAndGenerate(const char* folder, PList* added,
	SoundFontProgressFunc progress, void* cookie)
{
	PList found;
	ScanFolder(&found, folder, 3);
	int32 files = found.CountItems();
	if (progress != nullptr)
		progress(files, 0, cookie);
	int32 total = 0;
	for (int32 i = 0; i < files; i++) {
		char* path = (char*)found.ItemAt(i);
		// The return value cannot tell whether a bank was added, since a font without presets adds
		// one and still returns 0. The length of the bank list can.
		int32 banksBefore = fBankPaths.CountItems();
		total += GenerateInstrumentFile(path);
		if (progress != nullptr)
			progress(files, total, cookie);
		// Only a bank that this file added goes into the caller's list.
		if (added != nullptr && fBankPaths.CountItems() > banksBefore) {
			char* copy = CopyText((const char*)fBankPaths.ItemAt(fBankPaths.CountItems() - 1));
			if (copy != nullptr && !added->AddItem(copy))
				delete[] copy;
		}
		delete[] path;
	}
	return total;
}


// Registers a SoundFont as a bank and, where it has no instrument file yet, writes one into the
// database folder. Returns the number of presets, or 0 when the path is null, already registered
// (compared without regard to case) or cannot be loaded. The font is loaded only for the duration
// of this call.
int32 SoundFontManager::GenerateInstrumentFile(const char* path)
{
	if (path == nullptr)
		return 0;
	for (int32 i = 0; i < fBankPaths.CountItems(); i++) {
		if (strcasecmp((const char*)fBankPaths.ItemAt(i), path) == 0)
			return 0;
	}
	int32 fontId = LoadFont(path);
	if (fontId < 0)
		return 0;

	char name[128];
	FontName(fontId, name, sizeof(name));
	int32 count = CountPresets(fontId);
	char shortPath[kInfoPathLength + 1];
	ShortenPath(path, shortPath, sizeof(shortPath));
	char info[256];
	snprintf(info, sizeof(info), "%d preset%s in %s", (int)count, count > 1 ? "s" : "", shortPath);

	char* pathCopy = CopyText(path);
	char* nameCopy = CopyText(name);
	char* infoCopy = CopyText(info);
	// The three lists are parallel, one index standing for one bank, so an entry goes into all of
	// them or none. If a copy failed, the others are freed; deleting a null one does nothing.
	if (pathCopy != nullptr && nameCopy != nullptr && infoCopy != nullptr) {
		fBankPaths.AddItem(pathCopy);
		fBankNames.AddItem(nameCopy);
		fBankInfos.AddItem(infoCopy);
	} else {
		delete[] pathCopy;
		delete[] nameCopy;
		delete[] infoCopy;
	}

	// An instrument file that exists, beside the font or in the database folder, is kept and not
	// written again. For "/fonts/Grand.sf2" the first place is "/fonts/Grand.sf2.mvINST", the
	// second "Grand.sf2.mvINST" in the database folder.
	std::string besideFont = std::string(path) + ".mvINST";
	bool exists = FileExists(besideFont.c_str());
	if (!exists && gInstrumentDB != nullptr && gInstrumentDB->GetFolder() != nullptr) {
		std::string inDatabase =
			std::string(gInstrumentDB->GetFolder()) + "/" + GetFileNamePart(path) + ".mvINST";
		exists = FileExists(inDatabase.c_str());
	}
	if (!exists && gInstrumentDB != nullptr)
		(void)WriteInstrumentFile(fontId, path);
	UnloadFont(fontId);
	return count;
}


// Fills text with two header lines and one line per preset of the loaded font. Returns the length
// without the terminator, or -1 for bad arguments or a text that does not fit.
int32 SoundFontManager::BuildInstrumentText(int32 fontId, const char* path, char* text, int32 size)
{
	if (path == nullptr || text == nullptr || size < 1)
		return -1;
	int32 length = 0;
	// Once a line does not fit, length stays -1 and later calls do nothing, so callers need to
	// check only at the end. The test leaves room for the terminator: with size 10 and length 4, a
	// line of 5 characters fits and one of 6 does not.
	auto append = [&](const char* line, int written) {
		if (length < 0)
			return;
		if (written < 0 || written >= size - length)
			length = -1;
		else {
			memcpy(text + length, line, (size_t)written + 1);
			length += written;
		}
	};
	char line[1024];
	append(line,
		snprintf(line, sizeof(line), "#Instruments generated from Soundfont \"%s\" programs:\r\n",
			GetFileNamePart(path)));
	append(line,
		snprintf(line, sizeof(line),
			"#format: name=<name>; kind=<MIDI|VSTI|SF2>; program=<prg>; category=<cat>; "
			"function=<fn>;\r\n"));
	if (!StartPresets(fontId))
		return length;
	char name[64];
	int32 program = 0;
	int32 bank = 0;
	while (length >= 0 && NextPreset(fontId, name, &program, &bank)) {
		int32 function = 0;
		int32 chord = 0;
		char category[64] = "";
		// Folding may leave nothing of a name. Such a preset is called by its program number and
		// keeps function 0 and an empty category, as there is no word to judge it by.
		FoldToAscii(name);
		if (name[0] == '\0')
			snprintf(name, sizeof(name), "Preset #%d", (int)program);
		else
			CategoryFromName(name, nullptr, &function, category, sizeof(category), &chord);
		if (chord != 0) {
			append(line,
				snprintf(line, sizeof(line),
					"name=\"%s\"; _file=\"%s\"; kind=SF2; "
					"_program=%d; _bank=%d; category=\"%s\"; function=%d; _chord=%d\r\n",
					name, path, (int)program, (int)bank, category, (int)function, (int)chord));
		} else {
			append(line,
				snprintf(line, sizeof(line),
					"name=\"%s\"; _file=\"%s\"; kind=SF2; "
					"_program=%d; _bank=%d; category=\"%s\"; function=%d; \r\n",
					name, path, (int)program, (int)bank, category, (int)function));
		}
	}
	return length;
}


// Saves the text of a loaded font under the font's file name plus ".mvINST". Without a folder
// argument the database's folder is used; having neither is an error.
status_t SoundFontManager::WriteInstrumentFile(int32 fontId, const char* path, const char* folder)
{
	if (path == nullptr)
		return P_BAD_VALUE;
	if (folder == nullptr)
		folder = gInstrumentDB != nullptr ? gInstrumentDB->GetFolder() : nullptr;
	if (folder == nullptr)
		return P_ERROR;
	std::unique_ptr<char[]> text(new (std::nothrow) char[kInstrumentFileLimit]);
	if (text == nullptr)
		return P_ERROR;
	int32 length = BuildInstrumentText(fontId, path, text.get(), kInstrumentFileLimit);
	// A text past the limit is not written at all: no cut-off file for the database to read.
	if (length < 0)
		return P_ERROR;
	std::string target = std::string(folder) + "/" + GetFileNamePart(path) + ".mvINST";
	// A partly written file counts as a failure: only the full length gives P_OK.
	return SaveWholeFile(target.c_str(), text.get(), length) == length ? P_OK : P_ERROR;
}
