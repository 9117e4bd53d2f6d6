// The edit boxes' text clipboard.
#include "UIClipboard.h"

#include <mutex>

namespace {

// Keeps the last text set in the process and forwards it to an installed backend; reading asks the
// backend first and falls back to the kept text. One mutex guards both the text and the backend
// pointer.
std::mutex sClipboardLock;
std::string sClipboardText;
UIClipboardBackend* sClipboardBackend = nullptr;

}  // namespace

void SetClipboardBackend(UIClipboardBackend* backend)
{
	std::lock_guard<std::mutex> hold(sClipboardLock);
	sClipboardBackend = backend;
}

void SetClipboardText(const std::string& text)
{
	// The pointer is copied under the lock and called after it is released, so a backend that
	// calls back into these functions does not block on the non-recursive mutex.
	UIClipboardBackend* backend;
	{
		std::lock_guard<std::mutex> hold(sClipboardLock);
		sClipboardText = text;
		backend = sClipboardBackend;
	}
	if (backend != nullptr)
		backend->SetText(text);
}

std::string ClipboardText()
{
	UIClipboardBackend* backend;
	{
		std::lock_guard<std::mutex> hold(sClipboardLock);
		backend = sClipboardBackend;
	}
	std::string text;
	if (backend != nullptr && backend->GetText(&text))
		return text;
	std::lock_guard<std::mutex> hold(sClipboardLock);
	return sClipboardText;
}
