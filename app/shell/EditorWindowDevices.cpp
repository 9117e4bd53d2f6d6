// The editor window's MIDI cases: the ports chosen by name and the chord held on the MIDI
// keyboard; the sound handler's dispatch to the families and components of the sound cases, the
// views' refresh after their edits and their requests to the application.
#include "EditorWindow.h"

#include <cstdio>
#include <cstring>

#include "app/controls/MidiRecording.h"
#include "app/controls/UIChordController.h"
#include "app/edits/SongEdit.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PApplication.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"
#include "ui/core/UIWindow.h"

#include "App.h"
#include "EditorCommands.h"
#include "EditorLibraries.h"
#include "EditorMixer.h"
#include "EditorPreviews.h"
#include "EditorRecording.h"

bool EditorWindow::HandleSoundMessage(PMessage* message)
{
	return _HandleDeviceMessage(message) || _HandleAudioFileMessage(message)
		|| _HandlePluginMessage(message) || fPreviews->HandleMessage(message)
		|| fLibraries->HandleMessage(message) || fMixer->HandleMessage(message)
		|| fRecording->HandleMessage(message) || _HandleValueMessage(message);
}

bool EditorWindow::_HandleDeviceMessage(PMessage* message)
{
	if (fMidi == nullptr)
		return false;
	switch (message->what) {
		case kSelectMidiIn:
			_SelectMidiPort(message, false);
			return true;
		case kSelectMidiOut:
			_SelectMidiPort(message, true);
			return true;
		case kLiveChordInput:
			_NameLiveChord();
			return true;
		default:
			return false;
	}
}

// #pragma mark - ports and position

// The name is kept before the port opens: a port that failed is still the stored choice.
void EditorWindow::_SelectMidiPort(PMessage* message, bool output)
{
	const char* name = nullptr;
	if (message->FindString("Name", &name) != P_OK || name == nullptr)
		return;
	char* stored = output ? fPrefs.midiout : fPrefs.midiin;
	StrCopy(stored, name, sizeof(fPrefs.midiout));
	const status_t status = output ? fMidi->SelectOutByName(stored) : fMidi->SelectInByName(stored);
	if (status == P_OK)
		return;
	char text[256];
	snprintf(text, sizeof(text),
		output ? "Could not set MIDI Output Device:\n%s" : "Could not set MIDI Input Device:\n%s",
		stored);
	ShowErrorPopup(text);
}

// The chord of the keys held on the MIDI keyboard, found or made in the chord database; the
// composition plays it in place of the master track's while live chord input is on.
void EditorWindow::_NameLiveChord()
{
	if (gChordDB == nullptr)
		return;
	uint8 keys[kMidiKeys];
	fMidi->CopyHeldNotes(keys);
	Chord chord;
	gChordDB->FindOrCreateChordFromKeys(keys, &chord, false, true, true);
	const char* name = chord.GetLongDisplayName(0, nullptr);
	StrCopy(fLiveChordLabel, name != nullptr ? name : "", sizeof(fLiveChordLabel));
	if (fSongView != nullptr)
		fSongView->SetLiveChordLabel(fLiveChordLabel);
	{
		// The held chord is the live input's, not the song's: only what plays is made again.
		SongRead read;
		if (read.IsLocked())
			read.Song()->InvalidateRange(0, kSongEndTick);
	}
	RefreshSongViews();
}

// #pragma mark - the views and the alerts

// The views of the open composition after an edit of these families: the "Composition" page's
// summary and the song view's lanes. Song lock free.
void EditorWindow::RefreshSongViews()
{
	RefreshOverview();
	if (fSongView != nullptr)
		fSongView->Rebuild();
}

void EditorWindow::PostToApplication(const PMessage& message)
{
	if (fApplicationLooper != nullptr)
		(void)fApplicationLooper->PostMessage(&message);
	else if (gApplication != nullptr)
		(void)gApplication->PostMessage(&message);
}

void EditorWindow::PostAlert(const char* text, const char* title)
{
	PMessage alert(kAlertRequest);
	alert.AddString("msg", text);
	if (title != nullptr)
		alert.AddString("title", title);
	PostToApplication(alert);
}
