// The text clipboard of the edit boxes: kept in the process, and handed to the desktop's
// clipboard when a native backend is installed (the X11 windows install the CLIPBOARD selection).
#pragma once

#include <string>

// Installed by a window backend; calls may come from any thread.
class UIClipboardBackend {
public:
	virtual ~UIClipboardBackend() = default;
	// Offers the text to other programs.
	virtual void SetText(const std::string& text) = 0;
	// The desktop's clipboard text; false when it holds none (the process's own text is used).
	virtual bool GetText(std::string* text) = 0;
};

// The backend stays installed until replaced; null goes back to the process clipboard alone.
void SetClipboardBackend(UIClipboardBackend* backend);
void SetClipboardText(const std::string& text);
std::string ClipboardText();
