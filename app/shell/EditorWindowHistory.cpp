// History recording: every edit of the open composition ends with one call of the AddHistory
// family, which stores a version under the song lock and writes it out at once, so that a crash
// right after the edit loses nothing.
#include "EditorWindow.h"

#include <cstdio>
#include <cstring>

#include "composition/Composition.h"
#include "composition/History.h"
#include "music/Instrument.h"

namespace {

constexpr size_t kDescriptionSize = 256;

}  // namespace

void EditorWindow::_StoreVersion(const char* text)
{
	if (!LockSong())
		return;
	if (fComposition != nullptr) {
		// One version without plug-in states keeps versions small; the write sets it again.
		if (fPrefs.histvsti == 0)
			fComposition->ClearWritePluginStates();
		History& history = TheHistory();
		(void)history.StoreComposition(text != nullptr ? text : "", fComposition);
		// Written now rather than within ten seconds: the version is the crash recovery's.
		history.Flush(false);
	}
	UnlockSong();
	// Outside the song lock: the list and the page take the window's hierarchy lock first.
	if (_HistoryTabShown())
		RefreshHistoryList();
	// Every version is an edit, wherever it was made: the Composition page shows the song as
	// it now is.
	RefreshOverview();
}

void EditorWindow::AddHistory(const char* text)
{
	_StoreVersion(text);
}

// The formats are the callers' own fixed texts ("Track '%s' added"); the arguments match them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

void EditorWindow::AddHistoryS(const char* format, const char* text)
{
	char description[kDescriptionSize];
	snprintf(description, sizeof(description), format, text);
	_StoreVersion(description);
}

void EditorWindow::AddHistorySS(const char* format, const char* first, const char* second)
{
	char description[kDescriptionSize];
	snprintf(description, sizeof(description), format, first, second);
	_StoreVersion(description);
}

void EditorWindow::AddHistorySSF(const char* format, const char* first, const char* second,
	int32 tick)
{
	char description[kDescriptionSize];
	snprintf(description, sizeof(description), format, first, second, HistoryBeats(tick));
	_StoreVersion(description);
}

void EditorWindow::AddHistoryI(const char* format, int32 value)
{
	char description[kDescriptionSize];
	snprintf(description, sizeof(description), format, (int)value);
	_StoreVersion(description);
}

void EditorWindow::AddHistoryF(const char* format, int32 tick)
{
	char description[kDescriptionSize];
	snprintf(description, sizeof(description), format, HistoryBeats(tick));
	_StoreVersion(description);
}

void EditorWindow::AddHistorySF(const char* format, const char* text, int32 tick)
{
	char description[kDescriptionSize];
	snprintf(description, sizeof(description), format, text, HistoryBeats(tick));
	_StoreVersion(description);
}

void EditorWindow::AddHistoryFile(const char* format, const char* path)
{
	char description[kDescriptionSize];
	snprintf(description, sizeof(description), format,
		path != nullptr ? GetFileNamePart(path) : "");
	_StoreVersion(description);
}

#pragma GCC diagnostic pop
