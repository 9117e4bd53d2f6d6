// Chord entry from MIDI input: the listeners of the List and Scale Degrees views and of the
// Palette view. They run on the MIDI input thread, touch only atomics and hand the held keys to
// the palette window in a posted message; the chord is recognised on the window's thread.
#include "playback/MidiDevices.h"
#include "ui/core/UIWindow.h"

#include "ChordPalette.h"
#include "ChordPaletteContext.h"
#include "ChordPaletteSettings.h"
#include "PaletteMessages.h"

namespace {

constexpr int32 kKeyCount = 128;
// Fewer held keys are no chord.
constexpr int32 kFewestChordKeys = 3;

// Posts the chord of the held keys, or the stop once every key is let go, with the callback
// that takes it on the window's thread.
void HandKeysOver(MidiDevices* devices, std::atomic<int32>* highMark, uint32 chordWhat,
	PMessageCallback callback, void* cookie)
{
	UIWindow* window = ChordPalette::window.load();
	const int32 held = devices->HeldNoteCount();
	if (held >= kFewestChordKeys && held >= highMark->load()) {
		highMark->store(held);
		uint8 keys[kKeyCount];
		devices->CopyHeldNotes(keys);
		PMessage message(chordWhat);
		AddKeysField(&message, "keys", keys);
		message.SetCallback(callback, cookie);
		if (window != nullptr)
			(void)window->PostMessage(&message);
		return;
	}
	highMark->store(held);
	if (held == 0 && window != nullptr) {
		PMessage stop(kStopPreviewWhat);
		stop.SetCallback(callback, cookie);
		(void)window->PostMessage(&stop);
	}
}

}  // namespace

bool ChordPalette::OnViewMidiInput(void* cookie)
{
	MidiDevices* devices = (MidiDevices*)cookie;
	if (devices == nullptr || !EnterMidiListener())
		return false;
	const int32 view = PaletteSettings().viewMode.load();
	bool taken = false;
	if ((view == kPaletteViewList || view == kPaletteViewScaleDegrees) && state.midiIn.load() != 0
		&& state.paletteOpen.load()) {
		HandKeysOver(devices, &state.midiHighMark,
			view == kPaletteViewList ? kListChordWhat : kDegreesChordWhat, OnViewOptionMessage,
			&state);
		taken = true;
	}
	LeaveMidiListener();
	return taken;
}

bool ChordPaletteContext::OnMidiInput(void* cookie)
{
	MidiDevices* devices = (MidiDevices*)cookie;
	if (devices == nullptr || !ChordPalette::EnterMidiListener())
		return false;
	bool taken = false;
	ChordPaletteContext* self = ChordPalette::context.load();
	// A closed palette listens no more, whatever view it last showed.
	if (self != nullptr && ChordPalette::state.paletteOpen.load() && self->fData.shown.load() != 0
		&& self->fData.midiIn.load() != 0) {
		HandKeysOver(devices, &self->fData.midiHighMark, kListChordWhat, OnPaletteMessage, self);
		taken = true;
	}
	ChordPalette::LeaveMidiListener();
	return taken;
}
