// The MIDI import's context: its list of recent MIDI files.
#include "MidiImportContext.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/controls/EditorCodes.h"
#include "app/edits/EditorServices.h"
#include "framework/PFile.h"
#include "framework/PMessage.h"
#include "platform/PlatFile.h"

namespace {

// Checks a file handed to the MIDI import for a Standard MIDI File header and keeps it at the head
// of a recents list. MessageReceived takes the path out of a message, lets AddRecent do the
// checking and storing, and reports the outcome on the status line. The list is one message nested
// in the context's state. AddRecent rebuilds it whole from a copy, so a refused file leaves it as
// it was.
constexpr const char* kRecentsKey = "Recents";
// The longest path an entry of the recent-files panel keeps.
constexpr size_t kLongestPath = 1023;
constexpr int32 kHeaderSize = 14;

// The track count of a Standard MIDI File's header; -1 when the file does not begin with one.
int32 MidiTrackCount(const char* path)
{
	PFile file(path, P_FILE_READ);
	unsigned char header[kHeaderSize];
	if (file.InitCheck() != P_OK || file.Read(header, kHeaderSize) != kHeaderSize
		|| memcmp(header, "MThd", 4) != 0)
		return -1;
	// The length is big-endian: the bytes 0, 0, 0, 6 give 6.
	const uint32 length =
		(uint32)header[4] << 24 | (uint32)header[5] << 16 | (uint32)header[6] << 8 | header[7];
	// Format, track count and time division fill six bytes; a longer header still has them in the
	// same place.
	if (length < 6)
		return -1;
	// Two bytes give 0 to 65535, so a real count never meets the -1 of a refusal.
	return header[10] << 8 | header[11];
}

}  // namespace

MidiImportContext::MidiImportContext(Context* parent) :
	Context(parent, kMidiImportContextName, false)
{
}

bool MidiImportContext::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	if (message->what != kOpenFile && message->what != kMidiImportOpenRecent)
		return Context::MessageReceived(message);
	// The two messages carry the same kind of path under different names.
	const char* path = message->GetString(message->what == kOpenFile ? "file" : "path");
	EditorServices* editor = Editor();
	if (path == nullptr || path[0] == '\0')
		return true;
	const std::string name = strrchr(path, '/') != nullptr ? strrchr(path, '/') + 1 : path;
	char text[320];
	if (!AddRecent(path)) {
		snprintf(text, sizeof(text), "'%.200s' is not a MIDI file that can be read.", name.c_str());
		if (editor != nullptr)
			editor->SetStatusText(kStatusError, text);
		return true;
	}
	snprintf(text, sizeof(text),
		"MIDI import is not available yet: '%.200s' is kept in the recent MIDI files.",
		name.c_str());
	if (editor != nullptr)
		editor->SetStatusText(kStatusInformation, text);
	return true;
}

bool MidiImportContext::AddRecent(const char* path)
{
	// The kind is checked before the file is opened, so that a folder or a device is never read.
	if (path == nullptr || strlen(path) > kLongestPath
		|| PlatEntryKindOf(PlatToSystemPath(path).c_str()) != kPlatFileEntry)
		return false;
	const int32 tracks = MidiTrackCount(path);
	if (tracks < 0)
		return false;
	const std::string file = path;
	const size_t slash = file.find_last_of('/');
	char count[32];
	snprintf(count, sizeof(count), tracks == 1 ? "%d track" : "%d tracks", (int)tracks);
	// "/music/a.mid" gives "/music"; "/a.mid", whose slash is at 0, gives "/".
	const std::string folder =
		slash != std::string::npos && slash > 0 ? file.substr(0, slash) : "/";

	PMessage old;
	CopyRecents(&old);
	PMessage list;
	list.AddString("info", slash != std::string::npos ? file.c_str() + slash + 1 : file.c_str());
	list.AddString("path", file.c_str());
	list.AddString("info2", count);
	list.AddString("info3", ("in " + folder).c_str());
	list.AddInt64("date", (int64)time(nullptr));
	// The new entry counts as the first, so of ten old ones with other paths the nine newest stay.
	int32 kept = 1;
	const char* info = nullptr;
	for (int32 i = 0; kept < kMaxRecentMidiFiles && old.FindString("info", &info, i) == P_OK; i++) {
		const char* other = nullptr;
		if (old.FindString("path", &other, i) != P_OK || strcmp(other, path) == 0)
			continue;
		const char* info2 = nullptr;
		const char* info3 = nullptr;
		int64 date = 0;
		(void)old.FindString("info2", &info2, i);
		(void)old.FindString("info3", &info3, i);
		(void)old.FindInt64("date", &date, i);
		// The fields are parallel lists matched by index: an absent value is added as "" or 0, or
		// later entries would shift.
		list.AddString("info", info);
		list.AddString("path", other);
		list.AddString("info2", info2 != nullptr ? info2 : "");
		list.AddString("info3", info3 != nullptr ? info3 : "");
		list.AddInt64("date", date);
		kept++;
	}
	PMessage* state = StateMessage();
	(void)state->RemoveName(kRecentsKey);
	state->AddMessage(kRecentsKey, &list);
	return true;
}

void MidiImportContext::CopyRecents(PMessage* list)
{
	if (list == nullptr)
		return;
	*list = PMessage();
	(void)StateMessage()->FindMessage(kRecentsKey, list);
}
