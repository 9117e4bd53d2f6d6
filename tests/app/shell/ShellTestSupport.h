// The program's start, run and quit inside the test process on the headless window backend: the
// same App steps the real program takes on '_RTR' and 'QWIT', over a private user folder seeded
// from the build's data tree, with the audio output disabled and no JACK server reached.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <stdlib.h>

#include <gtest/gtest.h>

#include "app/AppDriver.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "framework/PApplication.h"
#include "framework/PPreferenceFile.h"
#include "graphics/PBitmap.h"
#include "graphics/PNativeFont.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "platform/PlatWindow.h"
#include "platform/PlatWindowHeadless.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIAlert.h"
#include "ui/core/UIFilePanel.h"
#include "ui/core/UIInit.h"
#include "ui/core/UIWindow.h"

#include "App.h"
#include "EditorBrowserPanels.h"
#include "EditorHistoryPage.h"
#include "EditorLibraries.h"
#include "EditorMixer.h"
#include "EditorPreviews.h"
#include "EditorRecording.h"
#include "EditorWindow.h"

inline void StartHeadlessToolkit()
{
	static bool sStarted = [] {
		PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
		// The program reaches no JACK server the test did not give it.
		setenv("JACK_NO_START_SERVER", "1", 1);
		setenv("JACK_DEFAULT_SERVER", "melvanta-test-no-server", 1);
		PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
		(void)UIInit();
		(void)UIControlsInit();
		return true;
	}();
	(void)sStarted;
}

// The description of the newest version of the history.
inline std::string LastVersionText()
{
	const char* text = nullptr;
	History& history = TheHistory();
	if (history.GetVersionInfo(history.CountVersions() - 1, nullptr, nullptr, nullptr, nullptr,
			nullptr, nullptr, &text, nullptr, nullptr)
		!= P_OK)
		return std::string();
	return text != nullptr ? text : "";
}

// The song lock as a test takes it to read the song or to change it from outside the program,
// with the edit scope the composition then accepts (its changes are no command's: no version).
inline bool LockSongForTest(EditorWindow* editor)
{
	if (editor == nullptr || !editor->LockSong())
		return false;
	if (Composition* composition = editor->CurrentComposition())
		composition->OpenEdit();
	return true;
}

inline void UnlockSongForTest(EditorWindow* editor)
{
	if (Composition* composition = editor->CurrentComposition())
		composition->CloseEdit();
	editor->UnlockSong();
}

// An edit of the open composition as the program's commands make them: the change inside a
// SongEdit, its version under the text (stored only when the song changed). False when no edit
// could be opened.
template <typename Change>
bool EditSong(const char* text, Change change)
{
	SongEdit edit;
	if (!edit.IsOpen())
		return false;
	change(edit.Song());
	if (text != nullptr)
		edit.Record(text);
	return true;
}

// A riff of four notes, one a beat, rising by whole tones from C3; a bar long (1024 ticks).
inline std::unique_ptr<PlacedPhrase> FourNoteRiff(const char* name = nullptr)
{
	constexpr int32 bar = 1024;
	auto riff = std::make_unique<PlacedPhrase>();
	Phrase* phrase = riff->GetPhrase();
	if (name != nullptr)
		phrase->SetName(name);
	phrase->SetLength(bar);
	for (int32 beat = 0; beat < 4; beat++) {
		PhraseEvent note;
		note.fStart = beat * 256;
		note.fLength = 200;
		note.fKey = (int16)(48 + 2 * beat);
		note.fIndex = (int8)note.fKey;
		note.fFlags = kEventAbsoluteForm;
		note.fLevel = 0.8f;
		note.fLevelCode = 100;
		phrase->AddEvent(note);
	}
	riff->SetLength(bar);
	return riff;
}

// A click of the left button at the point, as a headless window's input makes it; false for a
// window that is not headless.
inline bool ClickWindowAt(UIWindow* window, PPoint point)
{
	auto* native = dynamic_cast<PlatWindowHeadless*>(window->NativeWindow());
	if (native == nullptr)
		return false;
	PlatEvent event;
	event.x = (int32)point.x;
	event.y = (int32)point.y;
	event.clicks = 1;
	event.type = kPlatEventMouseDown;
	event.buttons = 1;
	native->Inject(event);
	event.type = kPlatEventMouseUp;
	event.buttons = 0;
	native->Inject(event);
	return true;
}

class HeadlessProgram {
public:
	HeadlessProgram()
	{
		StartHeadlessToolkit();
		char pattern[] = "/tmp/melvanta-shell-XXXXXX";
		if (mkdtemp(pattern) != nullptr)
			fRoot = pattern;
		fFolder = fRoot + "/Melvanta";
		setenv("MELVANTA_HOME", fFolder.c_str(), 1);
		setenv("MELVANTA_DATA", (std::string(MELVANTA_BUILD_DIR) + "/data").c_str(), 1);
		// The plug-in library looks in a folder of the program's own (none there) unless the
		// test names others before the start.
		setenv("VST_PATH", (fRoot + "/vst").c_str(), 1);
		unsetenv("LXVST_PATH");
		// The file panels' first folder, which the start also clears of what killed saves left:
		// one of the test's own, never the user's documents.
		std::error_code made;
		std::filesystem::create_directories(fRoot + "/Documents", made);
		setenv("XDG_DOCUMENTS_DIR", (fRoot + "/Documents").c_str(), 1);
		ClearAlertAnswers();
		ClearFilePanelAnswers();
		// Only scripted answers: no dialog window that nobody could answer.
		SetFilePanelRunner(nullptr);
	}

	~HeadlessProgram()
	{
		// A test that ends with unsaved work drops it, as "No" at the question does.
		if (fRunning) {
			if (Editor() != nullptr && Editor()->HasUnsavedChanges())
				PushAlertAnswer(1);
			(void)Quit();
		}
		delete fApp;
		unsetenv("MELVANTA_HOME");
		unsetenv("MELVANTA_DATA");
		unsetenv("VST_PATH");
		unsetenv("XDG_DOCUMENTS_DIR");
		ClearAlertAnswers();
		ClearFilePanelAnswers();
		std::error_code ignored;
		if (!fRoot.empty())
			std::filesystem::remove_all(fRoot, ignored);
	}

	HeadlessProgram(const HeadlessProgram&) = delete;
	HeadlessProgram& operator=(const HeadlessProgram&) = delete;

	// The folders and the settings; false when no DB folder was found (the alert answered).
	bool SetUp()
	{
		if (fApp == nullptr) {
			fApp = new PApplication(kAppSignature);
			fApp->SetProgramPath((fRoot + "/bin/melvanta").c_str());
		}
		if (App::SetupDirectories(fApp) != P_OK)
			return false;
		App::Settings()->SetString("hostapi", "Audio Disabled", true);
		return true;
	}

	// SetUp (unless done), the editor, its databases and preferences, and its start.
	bool Start(bool skipRecovery = false)
	{
		if (App::Settings() == nullptr && !SetUp())
			return false;
		App::LoadDatabases();
		EditorWindow* editor = EditorWindow::Instance();
		if (editor == nullptr || editor->Start(skipRecovery) != P_OK)
			return false;
		fRunning = true;
		return true;
	}

	// The quit as the application runs it on 'QWIT'; false when it was cancelled.
	bool Quit()
	{
		const bool quit = App::ConfirmSaveOnQuit();
		if (quit)
			fRunning = false;
		return quit;
	}

	EditorWindow* Editor() const { return EditorWindow::Instance(); }
	const std::string& Folder() const { return fFolder; }
	std::string Path(const std::string& leaf) const { return fFolder + "/" + leaf; }
	bool Exists(const std::string& leaf) const { return std::filesystem::exists(Path(leaf)); }
	std::string Read(const std::string& leaf) const
	{
		std::ifstream file(Path(leaf), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}

	// The open composition's name, read under the song lock.
	std::string CompositionName()
	{
		EditorWindow* editor = Editor();
		std::string name;
		if (editor != nullptr && LockSongForTest(editor)) {
			if (editor->CurrentComposition() != nullptr)
				name = editor->CurrentComposition()->Name();
			UnlockSongForTest(editor);
		}
		return name;
	}

	// The window's back bitmap as it is composited now, written as a PNG.
	bool WritePicture(const std::string& path)
	{
		UIWindow* window = Editor() != nullptr ? Editor()->Window() : nullptr;
		if (window == nullptr)
			return false;
		window->InvalidateAll();
		window->UpdateNow();
		if (!window->LockHierarchy())
			return false;
		// The client area of the back bitmap, written through the drivers' one PNG writer.
		const PRect client = window->ClientRect();
		ScreenPicture picture;
		PBitmap* back = window->BackView();
		if (back != nullptr && back->Pixels() != nullptr) {
			picture.width = std::min(client.IntegerWidth(), back->Width());
			picture.height = std::min(client.IntegerHeight(), back->Height());
			for (int32 y = 0; y < picture.height; y++)
				for (int32 x = 0; x < picture.width; x++)
					picture.pixels.push_back(back->Pixels()[(size_t)y * back->Width() + x]);
		}
		window->UnlockHierarchy();
		return picture.WritePng(path);
	}

private:
	std::string fRoot;
	std::string fFolder;
	PApplication* fApp = nullptr;
	bool fRunning = false;
};
