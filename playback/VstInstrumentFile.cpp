// The instrument file of a plug-in: a header naming the library and one line per program.
#include "VstInstrumentFile.h"

#include <atomic>
#include <string>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "framework/PStringUtils.h"
#include "music/InstrumentDB.h"
#include "music/RecordFile.h"
#include "platform/PlatFile.h"
#include "playback/VstInstance.h"

namespace {

// The text grows past this when a plug-in has many programs.
constexpr size_t kInitialTextSize = 262144;
constexpr size_t kProgramNameSize = 128;
// A plug-in that names MIDI programs without end is cut here.
constexpr int32 kMaxMidiPrograms = 16384;

// A name counts as empty when it holds nothing but blanks, control characters and hyphens: "-- --"
// gives false, "- A" gives true. The cast matters where char is signed, since bytes above 127
// would otherwise compare as negative and be taken for blanks.
bool _IsMeaningful(const char* name)
{
	for (const char* p = name; *p != '\0'; p++) {
		if ((uint8)*p > 32 && *p != '-')
			return true;
	}
	return false;
}

// Quotes, control characters and a final backslash would end or break the quoted value.
bool _FitsRecordText(const char* text)
{
	for (const char* p = text; *p != '\0'; p++) {
		if (*p == '"' || (uint8)*p < 32)
			return false;
	}
	size_t length = strlen(text);
	// The length test comes first so that an empty text, which is accepted, never indexes the byte
	// before its start.
	return length == 0 || text[length - 1] != '\\';
}

void _Append(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void _Append(std::string* text, const char* format, ...)
{
	char line[2048];
	va_list args;
	va_start(args, format);
	int length = vsnprintf(line, sizeof(line), format, args);
	va_end(args);
	// vsnprintf returns the length the whole line would have needed, not what it stored. A result
	// of 3000 therefore appends the 2047 characters that line holds, and a negative result (a
	// format error) appends nothing.
	if (length > 0)
		text->append(line, (size_t)length < sizeof(line) ? (size_t)length : sizeof(line) - 1);
}

// Atomic, so one thread can set it while another is writing a file; null means that programs are
// not classified.
std::atomic<VstProgramClassifier> sClassifier{nullptr};

// Both the function and the cookie must be set: a caller that passes a null cookie gets no
// progress reports.
void _Report(VstProgressFunction progress, void* cookie, const char* text)
{
	if (progress != nullptr && cookie != nullptr)
		progress(cookie, text);
}

}  // namespace

void SetVstProgramClassifier(VstProgramClassifier classifier)
{
	sClassifier = classifier;
}

void CleanProgramName(char* name)
{
	FoldToAscii(name);
	// Each replacement swaps one byte for one byte, so the loop works in place and never lengthens
	// the name: Pad\1 "Hi" becomes Pad/1 'Hi'.
	for (char* p = name; *p != '\0'; p++) {
		if (*p == '\\')
			*p = '/';
		else if ((uint8)*p < 32)
			*p = ' ';
		else if (*p == '"')
			*p = '\'';
	}
}

status_t WriteVstInstrumentFile(const char* libraryPath, VstInstance* instance, bool multiChannel,
	VstProgressFunction progress, void* cookie)
{
	if (gInstrumentDB == nullptr || gInstrumentDB->GetFolder() == nullptr)
		return P_NO_INIT;
	return WriteVstInstrumentFileIn(gInstrumentDB->GetFolder(), libraryPath, instance, multiChannel,
		progress, cookie);
}

status_t WriteVstInstrumentFileIn(const char* folder, const char* libraryPath,
	VstInstance* instance, bool multiChannel, VstProgressFunction progress, void* cookie)
{
	// The path goes unaltered into the header and into each record, so one that would break the
	// quoting is refused rather than cleaned; a cleaned path could name a different library.
	if (libraryPath == nullptr || instance == nullptr || !_FitsRecordText(libraryPath))
		return P_BAD_VALUE;
	if (folder == nullptr || folder[0] == '\0')
		return P_NO_INIT;
	const char* fileName = instance->Name();

	std::string text;
	text.reserve(kInitialTextSize);
	_Append(&text, "#Instruments generated from VSTi plugin \"%s\" programs:\r\n", libraryPath);
	text += "#format: vstiplugin=\"name.dll\";\r\n";
	_Append(&text,
		"vstiplugin=\"%s\"; create_new_instance=%d; preset_selection=0; sort=0; group=0;\r\n",
		libraryPath, multiChannel ? 0 : 1);
	text += "#format: name=<name>; kind=<MIDI|VSTI|SF2>; _program=<prg>; category=<cat>; "
			"function=<fn>; \r\n";

	char progressText[512];
	if (instance->UsesMidiProgramNames()) {
		MidiProgramName record;
		// The number of MIDI programs isn't known beforehand: the loop asks for channel 0 until an
		// index is refused, which is why the progress text shows no total.
		for (int32 i = 0;
			 i < kMaxMidiPrograms && instance->GetMidiProgramName(i, 0, &record, nullptr); i++) {
			char name[kProgramNameSize];
			if (record.name[0] == '\0')
				snprintf(name, sizeof(name), "Program #%d", (int)i);
			else
				StrCopy(name, record.name);
			CleanProgramName(name);
			snprintf(progressText, sizeof(progressText), "%s (%d) %s", fileName, (int)i + 1, name);
			_Report(progress, cookie, progressText);
			// The program and bank numbers come from the record, not from i.
			_Append(&text,
				"name=\"%s\"; _file=\"%s\"; kind=VSTI; _program=%d; _midibankmsb=%d; "
				"_midibanklsb=%d; category=\"\"; function=0; \r\n",
				name, libraryPath, (int)record.midiProgram, (int)record.midiBankMsb,
				(int)record.midiBankLsb);
		}
	} else {
		// CountPrograms answers at least 1, so a plug-in that reports no programs still gets one
		// line.
		int32 programs = instance->CountPrograms();
		for (int32 i = 0; i < programs; i++) {
			// The call takes no buffer size, so it gets a full kVstNameSize bytes; the shorter
			// record name is copied from that.
			char buffer[kVstNameSize];
			instance->GetProgramNameIndexed(i, buffer);
			char name[kProgramNameSize];
			StrCopy(name, buffer);
			CleanProgramName(name);
			char category[kProgramNameSize] = "";
			int32 functions = 0;
			int32 chord = 0;
			// Placeholder names skip the classifier and keep an empty category and function 0:
			// "---" at index 4 becomes "Preset #4", although its progress text counts from 1 and
			// shows 5.
			if (!_IsMeaningful(name) || strcasecmp(name, "empty") == 0
				|| strcmp(name, "<empty>") == 0)
				snprintf(name, sizeof(name), "Preset #%d", (int)i);
			else if (VstProgramClassifier classify = sClassifier.load(); classify != nullptr) {
				classify(name, nullptr, &functions, category, (int32)sizeof(category), &chord);
				// The classifier is a function set from outside, so the terminator is forced
				// before the category is read as a string. The category is then cleaned like the
				// name, because it also stands in quotes.
				category[sizeof(category) - 1] = '\0';
				CleanProgramName(category);
			}
			snprintf(progressText, sizeof(progressText), "%s (%d/%d) %s", fileName, (int)i + 1,
				(int)programs, name);
			_Report(progress, cookie, progressText);
			if (chord != 0) {
				_Append(&text,
					"name=\"%s\"; _file=\"%s\"; kind=VSTI; _program=%d; category=\"%s\"; "
					"function=%d; _chord=%d\r\n",
					name, libraryPath, (int)i, category, (int)functions, (int)chord);
			} else {
				_Append(&text,
					"name=\"%s\"; _file=\"%s\"; kind=VSTI; _program=%d; category=\"%s\"; "
					"function=%d;\r\n",
					name, libraryPath, (int)i, category, (int)functions);
			}
		}
	}

	std::string path(folder);
	path += '/';
	path += fileName;
	path += ".mvINST";
	// The text is complete in memory before this call, so a return further up leaves an existing
	// file as it was.
	if (!PlatReplaceFile(PlatToSystemPath(path.c_str()).c_str(), text.data(), text.size()))
		return P_ERROR;
	return P_OK;
}
