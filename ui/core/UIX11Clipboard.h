// The edit boxes' clipboard on X11: the CLIPBOARD selection, owned and served by a small window
// on a display connection and thread of its own, and read from other programs on request.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <X11/Xlib.h>

#include "framework/PTypes.h"

#include "UIClipboard.h"

class UIX11Clipboard : public UIClipboardBackend {
public:
	// Largest text taken from another program, in bytes.
	static constexpr long kMaxTextBytes = 1024 * 1024;
	// How long a paste waits for another program's answer.
	static constexpr int32 kAnswerMilliseconds = 1000;

	// Null display name: the DISPLAY variable. InitCheck tells whether the display opened.
	explicit UIX11Clipboard(const char* displayName);
	~UIX11Clipboard() override;

	UIX11Clipboard(const UIX11Clipboard&) = delete;
	UIX11Clipboard& operator=(const UIX11Clipboard&) = delete;

	status_t InitCheck() const { return fDisplay != nullptr ? P_OK : P_NO_INIT; }

	void SetText(const std::string& text) override;
	bool GetText(std::string* text) override;

private:
	void _Serve();
	void _Answer(const XSelectionRequestEvent& request);
	void _Wake();

	Display* fDisplay = nullptr;
	Window fWindow = None;
	Atom fClipboard = None, fUtf8 = None, fTargets = None, fProperty = None;

	std::mutex fLock;
	std::condition_variable fChanged;
	std::string fText;
	bool fOwnRequested = false;  // SetText asks the thread to take the selection
	bool fOwner = false;
	bool fReadRequested = false;
	bool fReadDone = false;
	bool fReadOk = false;
	std::string fReadText;
	bool fQuit = false;
	// Written to wake the thread; read by it.
	int fWakePipe[2] = {-1, -1};
	std::thread fThread;
};
