// The panels' preview players, their end callback, and the preview instruments they choose from.
#include "BrowserPreview.h"

#include <cstdio>

#include "app/controls/EditorCodes.h"
#include "app/controls/LiveControls.h"
#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PLocker.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/Instrument.h"
#include "phrases/PlacementServices.h"
#include "playback/AudioRenderer.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

namespace {


// Plays a temporary composition through a player that the audio engine holds, and offers the
// instruments it can be played with. The preview keeps the player's id rather than a pointer, so
// stopping, querying and destruction look the player up again under the renderer lock. Starting
// registers the end callback, which only posts to the window; the looper there releases the
// button. The menu code gives each usable entry an index, and PreviewChoiceInstrument later turns
// such an index back into an instrument.
AudioRenderer* Engine()
{
	return Editor() != nullptr ? Editor()->AudioEngine() : nullptr;
}

// Any kind other than VST and SoundFont is shown as MIDI. snprintf cuts a long text to size and
// still terminates it.
void DescribeInstrument(const Instrument* instrument, char* text, size_t size)
{
	switch (instrument->fKind) {
		case kInstrumentKindVST:
			snprintf(text, size, "[VSTi] %s: %s", GetFileNamePart(instrument->fFileName),
				instrument->fName);
			break;
		case kInstrumentKindSoundFont:
			snprintf(text, size, "[SF2] %s: %s", GetFileNamePart(instrument->fFileName),
				instrument->fName);
			break;
		default:
			snprintf(text, size, "[MIDI] %s", instrument->fName);
			break;
	}
}

void AddChoice(PMenu* menu, const char* label, const Instrument* instrument, int32 index)
{
	// An entry without a named instrument is kept but disabled and has no message. Leaving it out
	// would shift the positions that MarkPreviewChoice counts from the menu's end.
	if (instrument == nullptr || instrument->fName[0] == '\0') {
		menu->AddItem(new PMenuItem(label, nullptr));
		menu->ItemAt(menu->CountItems() - 1)->SetEnabled(false);
		return;
	}
	PMessage message(kPreviewInstrumentChoice);
	message.AddPointer("instr", instrument);
	message.AddInt32("instr_index", index);
	menu->AddItem(new PMenuItem(label, &message));
}

}  // namespace

BrowserPreview::BrowserPreview() :
	fButton(nullptr),
	fPanel(nullptr),
	fWindow(nullptr),
	fPlayerId(0),
	fRuns(0)
{
}

BrowserPreview::~BrowserPreview()
{
	// An id of 0 means that nothing was ever started.
	AudioRenderer* engine = Engine();
	if (engine == nullptr || fPlayerId == 0)
		return;
	RTSongRenderer* player = nullptr;
	{
		RenderLocker locker(engine->RendererLock());
		player = dynamic_cast<RTSongRenderer*>(engine->FindSource(fPlayerId));
		if (player != nullptr) {
			// Callbacks go off before the stop, because stopping can call the end callback on this
			// very thread, and it would post pointers to a button and panel that may be going
			// away.
			player->SetCallbacksEnabled(false);
			if (player->IsPlaying())
				player->PlayNextOrStop();
			// Out of the list the render thread reads no more of it.
			engine->RemoveSource(player);
		}
	}
	// Deleted after the lock is released, when the engine no longer lists it. If the lookup found
	// nothing, this deletes null, which does nothing.
	delete player;
}

void BrowserPreview::SetButton(UIButton* button, Context* panel)
{
	fButton = button;
	fPanel = panel;
}

bool BrowserPreview::IsPlaying() const
{
	AudioRenderer* engine = Engine();
	if (engine == nullptr || fPlayerId == 0)
		return false;
	RenderLocker locker(engine->RendererLock());
	auto* player = dynamic_cast<RTSongRenderer*>(engine->FindSource(fPlayerId));
	return player != nullptr && player->IsPlaying();
}

bool BrowserPreview::StopIfPlaying()
{
	AudioRenderer* engine = Engine();
	if (engine == nullptr || fPlayerId == 0)
		return false;
	// Under the renderer lock the player can neither finish nor be deleted meanwhile.
	RenderLocker locker(engine->RendererLock());
	auto* player = dynamic_cast<RTSongRenderer*>(engine->FindSource(fPlayerId));
	// A player that is still listed but no longer playing counts as stopped, so the caller learns
	// that nothing was interrupted.
	if (player == nullptr || !player->IsPlaying())
		return false;
	player->PlayNextOrStop();
	return true;
}

bool BrowserPreview::Start(Composition* composition)
{
	AudioRenderer* engine = Engine();
	if (composition == nullptr)
		return false;
	if (engine == nullptr || fButton == nullptr) {
		// Ownership passes in with the call, so the composition is freed here as well, where no
		// player takes it over.
		delete composition;
		return false;
	}
	// Editor() cannot be null here, since the engine was obtained through it.
	fWindow = fButton->Window() != nullptr ? fButton->Window() : Editor()->Window();
	SendMidiProgramChanges(composition);
	RTSongRenderer* player = new RTSongRenderer(composition, true, true, true);
	// Set before the player is added and started, so that even a very short run reports its end.
	player->SetCallbacks(nullptr, OnPreviewFinished, this);
	// The button's address in the low bits, the run above every address.
	fRuns = (fRuns + 1) & 0xFFFF;
	// On the first run fRuns is 1, so 2 << 48 is mixed into the address. At 0xFFFF the shifted
	// value overflows to 0 in 64 bits and the id is the plain address, still not 0. Ids repeat
	// after 65536 runs.
	fPlayerId = (uintptr_t)fButton ^ ((uintptr_t)(fRuns + 1) << 48);
	(void)engine->AddSource(player, fPlayerId);
	player->Start(0, 0, -1, false);
	return true;
}

void BrowserPreview::OnPreviewFinished(void* userData)
{
	// Audio thread or the stopping thread: only a message to the window, whose looper releases
	// the button.
	BrowserPreview* preview = static_cast<BrowserPreview*>(userData);
	if (preview == nullptr || preview->fButton == nullptr || preview->fWindow == nullptr)
		return;
	UIWindow* window = preview->fWindow;
	PMessage message(kPreviewFinished);
	// The panel is the cookie because _Released checks it before it uses the button from the
	// message.
	message.SetCallback(_Released, preview->fPanel);
	message.AddPointer("button", preview->fButton);
	(void)window->PostMessage(&message);
}

bool BrowserPreview::_Released(void* cookie, PMessage* message)
{
	// The panel (and with it its button) may have gone since the post.
	if (cookie == nullptr || !IsLiveControl(cookie))
		return true;
	UIButton* button = static_cast<UIButton*>(message->GetPointer("button"));
	if (button == nullptr)
		return true;
	UIHierarchyLocker locker(button->Window());
	button->SetEnabled(true);
	button->SetValue(0);
	return true;
}

// #pragma mark - instruments

Instrument* UsablePreviewInstrument(int32 index)
{
	Instrument* instrument = Editor() != nullptr ? Editor()->PreviewInstrument(index) : nullptr;
	// An instrument with an empty name counts as not chosen.
	return instrument != nullptr && instrument->fName[0] != '\0' ? instrument : nullptr;
}

const Instrument* PreviewChoiceInstrument(int32 choice)
{
	if (choice >= 0) {
		Composition* composition = Editor() != nullptr ? Editor()->CurrentComposition() : nullptr;
		Track* track = composition != nullptr ? composition->TrackAt(choice) : nullptr;
		return track != nullptr ? track->GetInstrument() : nullptr;
	}
	return UsablePreviewInstrument(
		choice == kPreviewChordInstrument ? kChordPreviewIndex : kScalePreviewIndex);
}

void SendMidiProgramChanges(const Composition* composition)
{
	if (composition == nullptr)
		return;
	// Fetched at the first track that needs it, so a composition without MIDI instruments never
	// asks for the devices.
	MidiDevices* midi = nullptr;
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		Track* track = composition->TrackAt(i);
		const Instrument* instrument = track != nullptr ? track->GetInstrument() : nullptr;
		// A negative program means there is none to send.
		if (instrument == nullptr || instrument->fKind != kInstrumentKindMIDI
			|| instrument->fProgram < 0)
			continue;
		// Tracks count channels from 1, the device call from 0: channel 10 is sent as 9, and
		// anything below 1 as 0.
		const int32 channel = track->MidiChannel() >= 1 ? track->MidiChannel() - 1 : 0;
		if (midi == nullptr)
			midi = MidiDevices::Get();
		midi->SendProgramChange(channel, instrument->fProgram);
	}
}

void BuildPreviewInstrumentMenu(PMenu* menu)
{
	if (menu == nullptr)
		return;
	char text[256];
	char instrument[192];
	{
		// The song is held for reading only while its tracks are listed; the two preview entries
		// below do not need it.
		SongRead read;
		Composition* composition = read.Song();
		for (int32 i = 0; composition != nullptr && i < composition->CountTracks(); i++) {
			Track* track = composition->TrackAt(i);
			// Skipped tracks still use up an index. With an audio track in second place, the
			// entries carry 0 and 2, so an entry's position is not its track index.
			if (track == nullptr || track->Kind() == kTrackKindAudio)
				continue;
			const Instrument* playing = track->GetInstrument();
			if (playing == nullptr || playing->fName[0] == '\0')
				snprintf(text, sizeof(text), "Track '%s': <instrument not set>",
					track->DisplayName());
			else {
				DescribeInstrument(playing, instrument, sizeof(instrument));
				snprintf(text, sizeof(text), "Track '%s': %s", track->DisplayName(), instrument);
			}
			AddChoice(menu, text, playing, i);
		}
	}
	const Instrument* chord = UsablePreviewInstrument(kChordPreviewIndex);
	if (chord != nullptr) {
		DescribeInstrument(chord, instrument, sizeof(instrument));
		snprintf(text, sizeof(text), "Chord Preview: %s", instrument);
	} else
		snprintf(text, sizeof(text), "<No chord preview instrument selected>");
	AddChoice(menu, text, chord, kPreviewChordInstrument);
	const Instrument* scale = UsablePreviewInstrument(kScalePreviewIndex);
	if (scale != nullptr) {
		DescribeInstrument(scale, instrument, sizeof(instrument));
		snprintf(text, sizeof(text), "Scale Preview: %s", instrument);
	} else
		snprintf(text, sizeof(text), "<No scale preview instrument selected>");
	// The scale entry must stay last and the chord entry just before it, as MarkPreviewChoice
	// finds them by position.
	AddChoice(menu, text, scale, kPreviewScaleInstrument);
}

int32 MarkPreviewChoice(PMenu* menu, int32 choice)
{
	if (menu == nullptr)
		return choice;
	menu->ClearMarks();
	const int32 count = menu->CountItems();
	int32 tracks = 0;
	{
		SongRead read;
		Composition* composition = read.Song();
		tracks = composition != nullptr ? composition->CountTracks() : 0;
	}
	// Without tracks, every choice but the scale preview falls back to the chord preview.
	if (choice != kPreviewScaleInstrument && (choice == kPreviewChordInstrument || tracks == 0)) {
		choice = kPreviewChordInstrument;
		if (PMenuItem* item = menu->ItemAt(count - 2))
			item->SetMarked(true);
		return choice;
	}
	if (choice == kPreviewScaleInstrument) {
		if (PMenuItem* item = menu->ItemAt(count - 1))
			item->SetMarked(true);
		return choice;
	}
	// At least one track exists here, so the last index is valid: choice 5 with three tracks
	// becomes 2, and so does a stray -3.
	if (choice < 0 || choice >= tracks)
		choice = tracks - 1;
	// The entry whose "instr_index" is the track; none for an audio track.
	for (int32 i = 0; i < count; i++) {
		const PMessage* message = menu->ItemAt(i)->Message();
		int32 index = 0;
		// A track whose entry is disabled has no message and stays unmarked, yet its index is
		// still returned as the choice.
		if (message != nullptr && message->FindInt32("instr_index", &index) == P_OK
			&& index == choice) {
			menu->ItemAt(i)->SetMarked(true);
			break;
		}
	}
	return choice;
}
