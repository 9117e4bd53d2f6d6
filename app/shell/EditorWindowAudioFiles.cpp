// Audio files imported onto audio tracks: the application's open panel is asked for a WAV or
// AIFF file ('AuFi'), and its answer ('AudO') becomes an audio phrase at the position the
// inspector named.
#include "EditorWindow.h"

#include <cstring>
#include <string>

#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PApplication.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Instrument.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "playback/RTSongRenderer.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIWindow.h"

#include "App.h"

namespace {

constexpr const char* kOpenErrorTitle = "Audio File Open Error";

// What the user is told of a file that could not be imported: why, in the file's own words.
std::string ImportErrorText(status_t loaded, const char* path)
{
	const char* name = GetFileNamePart(path);
	std::string text = std::string(kOpenErrorTitle) + "\n";
	if (loaded == P_NOT_FOUND)
		text += std::string("The file \"") + name + "\" could not be opened.";
	else if (loaded == P_DAMAGED)
		text += std::string("The file \"") + name
			+ "\" is damaged:\nit does not read as a WAV or AIFF file.";
	else if (loaded == P_BAD_VALUE)
		text +=
			"Only mono or stereo 16-, 24- or 32-bit PCM or float\nWAV or AIFF files can be imported.";
	else
		text += std::string("The file \"") + name + "\" could not be read.";
	return text;
}
constexpr int32 kAudioTrackKind = 3;
constexpr int32 kWaitCursor = 5;

}  // namespace

bool EditorWindow::_HandleAudioFileMessage(PMessage* message)
{
	switch (message->what) {
		case kAskForAudioFile:
			_AskForAudioFile();
			return true;
		case kAudioFileChosen:
			fAudioImportAsked = false;
			_ImportAudioFile(message);
			return true;
		case kAudioFileCancelled:
			fAudioImportAsked = false;
			return true;
		default:
			return false;
	}
}

// Remembered by ID: the reply comes later, when the track may have gone.
void EditorWindow::SetAudioImportTarget(Track* track, int32 tick)
{
	fAudioImportTrackID = track != nullptr ? track->ID() : -1;
	fAudioImportTick = tick;
}

// One panel at a time: asked again while its panel (or an alert before it) is up, the second
// ask would open a second panel after it, and import again.
void EditorWindow::_AskForAudioFile()
{
	if (fAudioImportAsked)
		return;
	fAudioImportAsked = true;
	PMessage request(kOpenDialogRequest);
	request.AddInt32("message", (int32)kAudioFileChosen);
	request.AddInt32("cancelmessage", (int32)kAudioFileCancelled);
	request.AddPointer("looper", fWindow);
	request.AddString("path", fPrefs.audiodir);
	request.AddString("title", "Select an audio file to open");
	request.AddString("filters",
		"Audio Files (*.wav, *.aif, *.aiff):*.wav;*.aif;*.aiff:All Files:*.*");
	PostToApplication(request);
}

void EditorWindow::_ImportAudioFile(PMessage* message)
{
	const char* path = nullptr;
	if (message->FindString("file", &path) != P_OK || path == nullptr)
		return;
	bool audio = false;
	float tempo = 120.0f;
	{
		SongRead read;
		Track* track = read.IsLocked() ? read.Song()->FindTrackByID(fAudioImportTrackID) : nullptr;
		// A target that is no audio track (any more) ignores the reply.
		audio = track != nullptr && track->Kind() == kAudioTrackKind;
		tempo = audio ? read.Song()->TempoAt(fAudioImportTick) : 120.0f;
	}
	if (!audio)
		return;

	// The file is read without the song lock: a long file takes a while.
	PlacedPhrase* placement = new PlacedPhrase();
	SetCursorShape(kWaitCursor);
	const status_t loaded = placement->GetPhrase()->LoadAudio(path, tempo);
	RestoreCursor();
	if (loaded != P_OK) {
		delete placement;
		PostAlert(ImportErrorText(loaded, path).c_str(), nullptr);
		return;
	}

	bool placed = false;
	{
		SongEdit edit(SongEdit::kStructure);
		Track* track = edit.IsOpen() ? edit.Song()->FindTrackByID(fAudioImportTrackID) : nullptr;
		if (track != nullptr && track->Kind() == kAudioTrackKind) {
			PAutoLocker trackLocker(track->Locker());
			placed = track->AddPhrase(placement, fAudioImportTick) != 0;
		}
		// No version holds the import, yet the composition now differs from its file.
		if (placed) {
			edit.MarkChanged();
			edit.TellPlayer();
		}
	}
	if (!placed) {
		delete placement;
		return;
	}
	// The folder of the file, without its separator; a bare name leaves the application's.
	const char* name = GetFileNamePartOrNull(path);
	if (name != nullptr && name > path) {
		// A file at the top of the tree keeps "/" as its folder.
		const size_t length = name - path > 1 ? (size_t)(name - path - 1) : 1;
		if (length < sizeof(fPrefs.audiodir)) {
			memcpy(fPrefs.audiodir, path, length);
			fPrefs.audiodir[length] = '\0';
		}
	} else if (gApplication != nullptr)
		StrCopy(fPrefs.audiodir, gApplication->Directory(), sizeof(fPrefs.audiodir));
	RefreshSongViews();
}
