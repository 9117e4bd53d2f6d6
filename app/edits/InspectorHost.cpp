// The installed inspector host and the harmless one.
#include "InspectorHost.h"

#include <atomic>

#include "music/Instrument.h"
#include "playback/MidiDevices.h"
#include "playback/SoundFontManager.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

namespace {

// The plain base class, whose default methods give the harmless answers while no host is
// installed.
InspectorHost sQuietHost;
std::atomic<InspectorHost*> sHost{nullptr};

}  // namespace

// Channels count from 1 here and from 0 in the calls below, so channel 10 is sent as 9. Other
// instrument kinds, and a SoundFont whose ID is negative, send nothing.
void InspectorHost::SendProgram(const Instrument* instrument, int32 channel)
{
	if (instrument == nullptr || channel < 1 || channel > 16)
		return;
	if (instrument->fKind == kInstrumentKindMIDI)
		MidiDevices::Get()->SendProgramChange(channel - 1, instrument->fProgram);
	else if (instrument->fKind == kInstrumentKindSoundFont && instrument->fSoundFontId >= 0)
		SoundFontManager::Instance()->SelectProgram(instrument->fSoundFontId, instrument->fProgram,
			instrument->fBankMSB, channel - 1);
}

bool InspectorHost::AskForName(UIElement* below, char* buffer, int32 size)
{
	UIWindow* window = below != nullptr ? below->Window() : nullptr;
	if (window == nullptr || buffer == nullptr || size < 2 || !window->IsLockedByCurrentThread())
		return false;
	const PRect frame = below->Frame();
	auto* request =
		new EditBoxRequest(PRect(frame.left, frame.bottom, frame.right, frame.bottom + 20), buffer,
			size < 128 ? size : 128, kEditBoxRenameFlags, nullptr, nullptr, nullptr);
	request->SetHost(EditBoxHostOf(window));
	window->SetOpenEditBox(request);
	// Taken up again after the box closes. If that fails, the window is not touched and the result
	// is false.
	window->Unlock();
	const int32 result = OpenEditBox(request);
	const bool locked = window->Lock();
	// Cleared only if it is still this request, so a box opened in the meantime stays registered.
	if (locked && window->OpenEditBox() == request)
		window->SetOpenEditBox(nullptr);
	return locked && result == 0 && buffer[0] != '\0';
}

InspectorHost* Inspectors()
{
	InspectorHost* host = sHost.load(std::memory_order_acquire);
	return host != nullptr ? host : &sQuietHost;
}

void SetInspectorHost(InspectorHost* host)
{
	// Only the pointer is kept, never deleted; storing null brings the quiet host back.
	sHost.store(host, std::memory_order_release);
}
