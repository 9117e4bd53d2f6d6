// Shows in-place edit boxes in a window: typed keys go to the open box, its control draws it.
#include "UIWindowEditHost.h"

#include <map>
#include <memory>
#include <mutex>

#include "UIControlTheme.h"
#include "framework/PMessage.h"
#include "ui/core/UIWindow.h"

namespace {

// Guards the map from the lookup to the filling of a new entry, so two threads asking for the same
// window get one host.
std::mutex sHostsLock;
std::map<UIWindow*, std::unique_ptr<UIWindowEditHost>>& Hosts()
{
	static std::map<UIWindow*, std::unique_ptr<UIWindowEditHost>> sHosts;
	return sHosts;
}

}  // namespace

UIWindowEditHost* UIWindowEditHost::For(UIWindow* window)
{
	if (window == nullptr)
		return nullptr;
	std::lock_guard<std::mutex> lock(sHostsLock);
	// Indexing adds an empty entry for a new window, which the null test below then fills. Entries
	// are not removed, so the host stays valid as the handler's cookie and for callers that keep
	// the pointer.
	std::unique_ptr<UIWindowEditHost>& host = Hosts()[window];
	if (host == nullptr) {
		host.reset(new UIWindowEditHost(window));
		// The handler list belongs to the looper's thread: the handler is added there.
		PMessage install(FourCC('e', 'd', 'h', 'o'));
		install.SetCallback(
			[](void* cookie, PMessage*) {
				UIWindowEditHost* h = (UIWindowEditHost*)cookie;
				(void)h->fWindow->AddHandler(UI_MSG_KEY_DOWN, _KeyHandler, h);
				return true;
			},
			host.get());
		(void)window->PostMessage(&install);
	}
	return host.get();
}

const char* UIWindowEditHost::TextForKey(int32 key, uint32 modifiers, char* buffer)
{
	const bool shift = (modifiers & 1) != 0;
	// With modifier 2 or 4 held a key types nothing and reaches the box through PostKey instead.
	if ((modifiers & (2 | 4)) != 0)
		return nullptr;
	// Letters arrive as capitals: 'A' (65) without shift gives 65 - 65 + 97 = 97, 'a'. The buffer
	// needs two bytes, one for the character and one for the terminator.
	if (key >= 'A' && key <= 'Z')
		buffer[0] = (char)(shift ? key : key - 'A' + 'a');
	else if (key >= '0' && key <= '9' && !shift)
		buffer[0] = (char)key;
	else if (key == ' ' || key == '.' || key == ',' || key == '-' || key == '/')
		buffer[0] = (char)key;
	else if (key == 42 || key == 43 || key == 45 || key == 46 || key == 47)
		buffer[0] = (char)key;
	else
		return nullptr;
	buffer[1] = '\0';
	return buffer;
}

bool UIWindowEditHost::_KeyHandler(void* cookie, PMessage* message)
{
	UIWindowEditHost* host = (UIWindowEditHost*)cookie;
	if (message->what != UI_MSG_KEY_DOWN)
		return false;
	// DetachEditBox clears fBox under this lock before the box is deleted, so the box read below
	// lives until the unlock.
	if (!host->fWindow->LockHierarchy())
		return false;
	UIEditBox* box = host->fBox;
	if (box != nullptr) {
		const int32 key = message->GetInt32("key");
		const uint32 modifiers = (uint32)message->GetInt32("modifiers");
		char text[4];
		if (TextForKey(key, modifiers, text) != nullptr)
			box->PostText(text);
		else
			box->PostKey(key, modifiers);
	}
	host->fWindow->UnlockHierarchy();
	// Only compares the pointer: after the unlock the box may already be gone.
	return box != nullptr;
}

bool UIWindowEditHost::AttachEditBox(UIEditBox* box)
{
	// A refusal makes OpenEditBox fail at once instead of waiting for keys in a window that is not
	// running.
	if (!fWindow->IsRunning() || !fWindow->LockHierarchy())
		return false;
	fBox = box;
	fWindow->UnlockHierarchy();
	return true;
}

void UIWindowEditHost::DetachEditBox(UIEditBox* box)
{
	// Drawing holds the hierarchy lock; once this returns no drawing sees the box.
	const bool locked = fWindow->LockHierarchy();
	// Only the box on show is taken away, so detaching an earlier box leaves a later one in place.
	if (fBox == box)
		fBox = nullptr;
	if (locked)
		fWindow->UnlockHierarchy();
	// The negative inset grows the area by 2 on each side. The box must still exist here;
	// OpenEditBox deletes it afterwards.
	PRect frame = box->Frame();
	frame.InsetBy(-2, -2);
	fWindow->InvalidateRect(frame, 0, nullptr);
}

void UIWindowEditHost::InvalidateEditBox(UIEditBox* /*box*/, PRect rect)
{
	fWindow->InvalidateRect(rect, 0, nullptr);
}

PPoint UIWindowEditHost::ScreenToHost(PPoint screen)
{
	return fWindow->ConvertFromScreen(screen);
}

void UIWindowEditHost::DrawBox(const PBitmap* bitmap)
{
	if (fBox != nullptr)
		fBox->Draw(bitmap, &ThemeOf(fWindow));
}
