// Sound files of the whole song, files dropped on the window and compositions the MIDI import
// delivers.
#include "EditorWindow.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <strings.h>

#include "app/edits/SongEdit.h"
#include "app/songview/SongView.h"
#include "audio/SoundFile.h"
#include "composition/Composition.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "playback/AudioRenderer.h"
#include "playback/RTSongRenderer.h"
#include "playback/SoundFontManager.h"
#include "ui/containers/UITabGroup.h"
#include "ui/core/UICursor.h"
#include "ui/core/UIWindow.h"

#include "EditorCommands.h"
#include "EditorLibraries.h"
#include "ShellDialogs.h"

namespace {

constexpr const char* kWavFilter = "WAV Files (*.wav):*.wav:All Files:*.*";
constexpr const char* kAiffFilter = "AIFF Files (*.aif, *.aiff):*.aif;*.aiff:All Files:*.*";
constexpr int32 kRenderFrames = 8192;
// The instruments' release: rendered on after the song's end until the output stays below
// this level for kQuietFrames frames, at most kMaxTailSeconds.
constexpr float kSilence = 0.0001f;
constexpr int32 kMaxTailSeconds = 10;
constexpr int32 kWaitCursor = 5;

int16 ToSample(float value)
{
	const float scaled = value * 32767.0f;
	if (scaled >= 32767.0f)
		return 32767;
	if (scaled <= -32768.0f)
		return -32768;
	return (int16)scaled;
}

}  // namespace

bool EditorWindow::_HandleExportMessage(PMessage* message)
{
	switch (message->what) {
		case kExportWav:
		case kExportAiff:
			ExportSoundCommand(message->what == kExportWav, message->GetString("file"));
			return true;
		case UI_MSG_FILES_DROPPED:
			_DroppedFiles(message);
			return true;
		case kImportedComposition:
			_ImportedComposition(message);
			return true;
		default:
			return false;
	}
}

// #pragma mark - sound files

void EditorWindow::ExportSoundCommand(bool wav, const char* path)
{
	std::string file = path != nullptr ? path : "";
	std::string name = kUntitledName;
	{
		SongRead read;
		if (read.IsLocked())
			name = read.Song()->Name();
	}
	if (file.empty()
		&& !AskShellFile(fWindow, true,
			wav ? "Export the composition as a WAV file" : "Export the composition as an AIFF file",
			wav ? kWavFilter : kAiffFilter, UserFilesFolder(fPrefs.audiodir).c_str(), name.c_str(),
			wav ? ".wav" : ".aiff", &file))
		return;
	(void)SetCursorShape(kWaitCursor);
	const status_t status = RenderToSoundFile(file.c_str(), wav);
	(void)RestoreCursor();
	if (status == P_OK) {
		char text[1200];
		snprintf(text, sizeof(text), "Sound file written:\n%s", file.c_str());
		ShowNoticePopup(text);
	}
}

status_t EditorWindow::RenderToSoundFile(const char* path, bool wav)
{
	if (path == nullptr || fAudio == nullptr || fPlayer == nullptr)
		return P_BAD_VALUE;
	const int32 rate = fAudio->SampleRate();
	SoundFormat format;
	format.format = kSampleFormatPCM;
	format.channels = 2;
	format.bitsPerSample = 16;
	format.sampleRate = (uint32)rate;
	std::unique_ptr<SoundFile> file(
		new SoundFile(path, wav ? kSoundFileTypeWav : kSoundFileTypeAiff, kSoundFileCreate));
	if (file->InitCheck() != P_OK || file->SetFormat(format) != P_OK) {
		file->Abort();
		ShowErrorPopup("Could not create sound file!");
		return P_ERROR;
	}

	// Nothing else plays meanwhile: the song player and the previews stop, the device is
	// suspended, and the engine renders block by block for the file alone.
	StopPlayerIfPlaying();
	for (int32 i = 1; i < 4; i++)
		fAudio->StopSource(i);
	fAudio->BeginOfflineRendering();
	// The synthesizer renders its channels side by side on the machine's cores (alone, as it
	// plays, where the sides cannot be made).
	SoundFontManager* synth = SoundFontManager::Instance();
	(void)synth->BeginSideBySide(synth->ExportSynths());
	const bool callbacks = fPlayer->CallbacksEnabled();
	fPlayer->SetCallbacksEnabled(false);

	std::unique_ptr<float[]> block(new float[2 * kRenderFrames]);
	std::unique_ptr<int16[]> samples(new int16[2 * kRenderFrames]);
	status_t status = P_OK;
	{
		// The player makes its windows from the composition as it is now.
		SongRead read;
		if (read.IsLocked())
			(void)read.Song()->RenderAll(0, 0x7FFFFF, 0);
		fPlayer->Start(0, 0, -1, false);
	}
	// The file holds the song as the device plays it, at its level: what goes past full scale
	// is clipped there as it is at the device.
	int32 quiet = 0;
	int64 tail = 0;
	const int64 maxTail = (int64)kMaxTailSeconds * rate;
	while (status == P_OK) {
		const bool playing = fPlayer->IsPlaying();
		if (!playing && (quiet >= rate / 4 || tail >= maxTail))
			break;
		if (fAudio->RenderOffline(block.get(), kRenderFrames) != P_OK) {
			status = P_ERROR;
			break;
		}
		float blockPeak = 0.0f;
		for (int32 i = 0; i < 2 * kRenderFrames; i++) {
			const float value = std::fabs(block[i]);
			blockPeak = value > blockPeak ? value : blockPeak;
			samples[i] = ToSample(block[i]);
		}
		if (!playing) {
			tail += kRenderFrames;
			quiet = blockPeak < kSilence ? quiet + kRenderFrames : 0;
		}
		if (file->WriteFrames(samples.get(), kRenderFrames) != P_OK)
			status = P_ERROR;
	}
	fPlayer->PlayNextOrStop();
	if (status != P_OK)
		file->Abort();
	const status_t closed = file->Close();
	file.reset();

	fPlayer->SetCallbacksEnabled(callbacks);
	synth->EndSideBySide();
	fAudio->EndOfflineRendering();
	if (status != P_OK || closed != P_OK) {
		ShowErrorPopup("The sound file could not be written! Disk Full?");
		return P_ERROR;
	}
	return P_OK;
}

// #pragma mark - drops and imports

void EditorWindow::_DroppedFiles(PMessage* message)
{
	int32 soundFonts = 0;
	std::string added, known, broken;
	int32 addedCount = 0;
	const char* path = nullptr;
	for (int32 i = 0;
		 message->FindString("file", &path, i) == P_OK && path != nullptr && path[0] != '\0'; i++) {
		if (EndsWithNoCase(path, ".sf2")) {
			// Into the SoundFont library, as its Add command would: the page that shows the
			// library is not built, the status line tells.
			if (soundFonts++ == 0) {
				ShowColoredPopup("Adding soundfont(s)", 0xFF8888EE);
				(void)SetCursorShape(kWaitCursor);
			}
			const std::string file = path;
			const std::string leaf = GetFileNamePart(file.c_str());
			SoundFontManager* synth = SoundFontManager::Instance();
			bool inLibrary = false;
			for (int32 bank = 0; bank < synth->CountBanks() && !inLibrary; bank++) {
				const char* bankPath = synth->BankPathAt(bank);
				inLibrary = bankPath != nullptr && strcasecmp(bankPath, file.c_str()) == 0;
			}
			if (inLibrary) {
				known = leaf;
				continue;
			}
			int32 presets = 0;
			{
				// A SoundFont may take seconds to read: the window goes on meanwhile.
				LooperLockGap gap(fWindow);
				presets = synth->GenerateInstrumentFile(file.c_str());
				if (presets > 0 && gInstrumentDB != nullptr)
					(void)gInstrumentDB->LoadInstrumentFile(file.c_str(), true);
			}
			if (presets > 0) {
				added = leaf;
				addedCount++;
			} else
				broken = leaf;
			continue;
		}
		if (EndsWithNoCase(path, ".mid") || EndsWithNoCase(path, ".smf")
			|| EndsWithNoCase(path, ".midi")) {
			Context* importer =
				fRootContext != nullptr ? fRootContext->FindChildByName("midiimporter") : nullptr;
			if (importer != nullptr) {
				PMessage open(kOpenComposition);
				open.AddString("file", path);
				(void)importer->PostMessage(&open, false);
			}
			if (fTabGroup != nullptr) {
				const int32 tab = fTabGroup->IndexOfTab(kEditorPageLabels[kPageMidiImport]);
				if (tab >= 0)
					fTabGroup->SelectTab(tab);
			}
			return;
		}
	}
	if (soundFonts == 0)
		return;
	fLibraries->BuildSoundFontList();
	RefreshInstrumentMenus();
	(void)RestoreCursor();
	char text[400];
	if (!broken.empty())
		snprintf(text, sizeof(text), "The SoundFont could not be read: %.300s", broken.c_str());
	else if (addedCount > 1)
		snprintf(text, sizeof(text), "%d SoundFonts added to the library", (int)addedCount);
	else if (addedCount == 1)
		snprintf(text, sizeof(text), "SoundFont added to the library: %.300s", added.c_str());
	else
		snprintf(text, sizeof(text), "The SoundFont is in the library already: %.300s",
			known.c_str());
	SetStatusText(broken.empty() ? kStatusInformation : kStatusError, text);
}

void EditorWindow::_ImportedComposition(PMessage* message)
{
	if (IsPlaying()) {
		ShowErrorPopup("MIDI Import is not allowed during playback!");
		return;
	}
	Composition* imported = nullptr;
	if (!LockSong())
		return;
	(void)message->FindPointer("song", &imported);
	if (imported == nullptr || imported == fComposition) {
		SendMidiProgramChanges(fComposition);
		// The lock taken above to install a composition; nothing of the song changed here.
		UnlockSong();
		// The import may have changed the tracks of the open composition.
		if (fSongView != nullptr)
			fSongView->Rebuild();
		if (fTabGroup != nullptr)
			fTabGroup->SelectTab(fTabGroup->IndexOfTab(kEditorPageLabels[kPageComposition]));
		FillPreviewInstrumentMenu();
		return;
	}
	// The page is shown once the song lock is released: its drawing takes the window's
	// hierarchy lock before the song lock.
	InstallComposition(imported);
	if (fTabGroup != nullptr)
		fTabGroup->SelectTab(fTabGroup->IndexOfTab(kEditorPageLabels[kPageComposition]));
	// The import is an edit of the document the user has open: the history keeps it.
	SongEdit edit;
	edit.Record("MIDI file imported");
}
