// The recent files panel: a short-lived inspector over the whole window that lists recently
// opened files as large buttons, newest first. A click posts the caller's result message with
// the file's "path" to the window and closes the panel; once closed the inspector deletes itself.
#pragma once

#include "framework/PPoint.h"
#include "framework/PTypes.h"

class Context;
class PMessage;
class UIInspector;
class UIWindow;

constexpr uint32 kRecentItem = FourCC('r', 'e', 'c', 'e');

// The sizes of a listed entry's texts, their NUL included.
constexpr int32 kRecentInfoSize = 256;
constexpr int32 kRecentPathSize = 1024;

struct RecentFileEntry {
	int64 date;  // seconds since 1970-01-01 UTC
	char info[kRecentInfoSize];
	char path[kRecentPathSize];
	char info2[kRecentPathSize];
	char info3[kRecentPathSize];
};

class RecentFilesPanel {
public:
	// The list holds indexed "info", "date" (int64), "info2", "info3" and "path" fields, ending
	// at the first index without "info". Shows at most maximumRows of the newest, at position.
	// The inspector owns itself from then on; it is returned for the caller's tests only.
	static UIInspector* Build(Context* parent, UIWindow* window, PPoint position,
		const PMessage* list, int32 maximumRows, const char* title, const PMessage* result);
	// A row's message callback (the inspector is the cookie): true for 'rece'.
	static bool OnItem(void* cookie, PMessage* message);
	// The inspector's handler: 'cls!' deletes it.
	static bool OnClosed(void* context, PMessage* message);
	// The larger date first.
	static bool CompareByDate(const RecentFileEntry* a, const RecentFileEntry* b);
	// The row's two texts.
	static void RowTexts(const RecentFileEntry* entry, char* label, size_t labelSize, char* second,
		size_t secondSize);
};
