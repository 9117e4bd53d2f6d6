// The application start, its handler and the quit in order.
#include "App.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "framework/LanguageTable.h"
#include "framework/PApplication.h"
#include "framework/PContext.h"
#include "framework/PDamagedFile.h"
#include "framework/PEntry.h"
#include "framework/PMessage.h"
#include "framework/PPreferenceFile.h"
#include "framework/PStringUtils.h"
#include "graphics/PFontManager.h"
#include "music/DatabaseRegistry.h"
#include "platform/PlatFile.h"
#include "platform/PlatUserFolder.h"
#include "playback/VstHost.h"
#include "ui/core/UIAlert.h"
#include "ui/core/UIFilePanel.h"
#include "ui/core/UIWindow.h"

#include "AppFolder.h"
#include "CrashGuard.h"
#include "EditorWindow.h"
#include "ShellDialogs.h"
#include "ShellServices.h"

namespace {

constexpr const char* kNoRecoveryArgument = "--no-recovery";
constexpr const char* kSaveTitle = "Save the composition";
constexpr const char* kSaveFilter = "Composition Files (*.mvCOMP):*.mvCOMP:All Files:*.*";
constexpr const char* kSaveErrorText = "Error When Saving The Composition! Disk Full?";
constexpr const char* kSaveErrorTitle = "Save Error";
constexpr const char* kCrashTitle = "Melvanta Crashed";

// The process-wide state of the start and the quit; the application looper's thread only.
struct AppState {
	PPreferenceFile* settings = nullptr;
	EditorWindow* editor = nullptr;
	bool skipRecovery = false;
	int32 status = 0;
};

AppState sState;

// Ends a start that cannot go on: the user has been told; nothing more is written.
void AbortStart(PApplication* app)
{
	sState.status = kStartupFailedStatus;
	(void)app->PostWhat(P_QUIT_REQUESTED);
}

void HandleArguments(PMessage* message)
{
	const char* word = nullptr;
	for (int32 i = 0; message->FindString("argv", &word, i) == P_OK; i++) {
		if (word != nullptr && strcmp(word, kNoRecoveryArgument) == 0)
			sState.skipRecovery = true;
	}
}

void HandleAlert(PMessage* message)
{
	const char* text = message->GetString("msg");
	const char* title = message->GetString("title");
	ShowShellAlert(sState.editor != nullptr ? sState.editor->Window() : nullptr,
		title != nullptr ? title : "Warning",
		text != nullptr ? text : "An unspecified error occured.");
}

// 'save' and 'open': a file dialog on behalf of another looper, answered with "file".
void RunFileDialog(PMessage* message, bool save)
{
	int32 replyWhat = 0;
	PLooper* looper = nullptr;
	(void)message->FindInt32("message", &replyWhat);
	if (message->FindPointer("looper", &looper) != P_OK || looper == nullptr)
		return;
	const char* folder = message->GetString("path");
	const char* title = message->GetString("title");
	const char* filters = message->GetString("filters");
	UIFilePanel panel(save ? kFilePanelSave : 0, folder != nullptr ? folder : "",
		save ? message->GetString("fname") : nullptr, title != nullptr ? title : "", nullptr,
		nullptr, nullptr);
	if (filters != nullptr)
		panel.SetFilter(filters);
	if (panel.Go(sState.editor != nullptr ? sState.editor->Window() : nullptr) != 0) {
		// A requester that waits for the panel's end hears of a cancel too.
		int32 cancelWhat = 0;
		if (message->FindInt32("cancelmessage", &cancelWhat) == P_OK && cancelWhat != 0)
			(void)looper->PostWhat((uint32)cancelWhat);
		return;
	}
	void* handler = nullptr;
	void* cookie = nullptr;
	if (!save && message->FindPointer("handler", &handler) == P_OK && handler != nullptr) {
		(void)message->FindPointer("handlerdata", &cookie);
		(void)looper->PostTypedMessageWithCallback((uint32)replyWhat,
			(bool (*)(void*, PMessage*))handler, cookie, "s:file", panel.Path());
		return;
	}
	(void)looper->PostTypedMessage((uint32)replyWhat, "s:file", panel.Path());
}

// Saves before the quit; false (the user told, the quit cancelled) when the save failed.
bool SaveForQuit(EditorWindow* editor, const char* path)
{
	if (editor->SaveComposition(path) == P_OK)
		return true;
	ShowShellAlert(editor->Window(), kSaveErrorTitle, kSaveErrorText);
	return false;
}

// The files the start found damaged, each with where its bytes are kept: one line each on
// standard error, and one alert once the window is up.
void TellDamagedFiles(PApplication* app)
{
	std::string text;
	if (!TakeDamagedFilesText(&text))
		return;
	PMessage alert(kAlertRequest);
	alert.AddString("title", kDamagedFilesTitle);
	alert.AddString("msg", text.c_str());
	(void)app->PostMessage(&alert);
}

// The crash message. After a crash in a plug-in (or after one had failed) it offers to open the
// song with that plug-in left unloaded; true when the user chose so.
bool TellCrash(const CrashNote& note, PApplication* app)
{
	std::string text = CrashNoteMessage(note, app->Directory());
	fprintf(stderr, "melvanta: %.*s\n", (int)text.find('\n'), text.c_str());
	if (note.plugin.empty()) {
		ShowShellAlert(nullptr, kCrashTitle, text.c_str());
		return false;
	}
	if (text.size() < 2 || text.compare(text.size() - 2, 2, "\n\n") != 0)
		text += "\n";
	text += "Open the song with the plug-in \"" + note.plugin
		+ "\" left unloaded? Its tracks keep the plug-in and its settings, and stay silent.";
	const bool withheld =
		AskShellChoice(nullptr, kCrashTitle, text.c_str(), "Open Without Plug-in", "Open Normally");
	fprintf(stderr, "melvanta: the song opens %s\n",
		withheld ? "with the plug-in left unloaded" : "as usual");
	return withheld;
}

// Names each plug-in the start left unloaded on the status line.
void TellWithheldPlugins(EditorWindow* editor)
{
	VstHost* host = VstHost::Existing();
	if (host == nullptr || editor == nullptr)
		return;
	const std::string text = host->WithheldText();
	if (text.empty())
		return;
	fprintf(stderr, "melvanta: %s\n", text.c_str());
	editor->UpdateSoundStatus();
}

}  // namespace

int32 App::Run(PApplication* app)
{
	if (app == nullptr)
		return P_BAD_VALUE;
	StrCopy(app->Signature(), kAppSignature, P_APP_SIGNATURE_SIZE);
	// Registered after the application's own catch-all, so it is asked first.
	app->AddHandler(P_ANY_WHAT, App::MessageReceived, app);
	app->Run();
	return sState.status;
}

PPreferenceFile* App::Settings()
{
	return sState.settings;
}

bool App::MessageReceived(void* cookie, PMessage* message)
{
	PApplication* app = static_cast<PApplication*>(cookie);
	if (app == nullptr || message == nullptr)
		return false;
	switch (message->what) {
		case P_ARGV_RECEIVED:
			HandleArguments(message);
			return true;
		case P_READY_TO_RUN:
			(void)PFontManager::Get();
			if (SetupDirectories(app) != P_OK) {
				AbortStart(app);
				return true;
			}
			LoadDatabases();
			// A crash of the last run is told before its work comes back.
			if (CrashNote note; TakeCrashNote(app->Directory(), &note) && TellCrash(note, app))
				VstHost::SetWithheldPlugin(note.plugin.c_str());
			if (sState.editor == nullptr || sState.editor->Start(sState.skipRecovery) != P_OK) {
				ShowShellAlert(nullptr, "Melvanta", "Startup Error. Abort.");
				AbortStart(app);
				return true;
			}
			// Only the song the start opens goes without it.
			VstHost::SetWithheldPlugin(nullptr);
			TellWithheldPlugins(sState.editor);
			SetCrashEditorOpen(true);
			TellDamagedFiles(app);
			return true;
		case kQuitRequest:
			if (ConfirmSaveOnQuit())
				(void)app->PostWhat(P_QUIT_REQUESTED);
			return true;
		case kWelcomeShown:
		case kUpdateMessage:
			return true;
		case kAlertRequest:
			HandleAlert(message);
			return true;
		case kVstPluginParameterNotice:
			// The song is changed on the editor window's looper, as by the plug-in's other
			// notices.
			if (EditorWindow* editor = EditorWindow::Instance();
				editor != nullptr && editor->Window() != nullptr)
				(void)editor->Window()->PostMessage(message);
			return true;
		case kVstPluginFailedNotice:
			if (EditorWindow* editor = EditorWindow::Instance();
				editor != nullptr && message->GetString("msg") != nullptr)
				editor->SetStatusText(kStatusError, message->GetString("msg"));
			return true;
		case kSaveDialogRequest:
		case kOpenDialogRequest:
			RunFileDialog(message, message->what == kSaveDialogRequest);
			return true;
		default:
			return HandleAudioMessage(message);
	}
}

void App::GetUserFolder(char* path, size_t size)
{
	if (path == nullptr || size == 0)
		return;
	StrCopy(path, PlatUserDataFolder().c_str(), size);
}

status_t App::SetupDirectories(PApplication* app)
{
	char folder[P_APP_PATH_SIZE];
	GetUserFolder(folder, sizeof(folder));
	std::string looked;
	const std::string shipped = FindShippedDataTree(&looked);
	// A first start makes the user's folder from the shipped tree; a later one only adds the
	// files a newer program ships, and never replaces the user's own.
	if (folder[0] != '\0' && !shipped.empty())
		(void)CompleteFolderFrom(shipped, folder);
	if (folder[0] != '\0' && PlatEntryKindOf(folder) == kPlatDirectoryEntry)
		StrCopy(app->Directory(), folder, P_APP_PATH_SIZE);
	InstallCrashHandler(app->Directory());

	const std::string base = app->Directory();
	if (PlatEntryKindOf(PlatToSystemPath((base + "/DB").c_str()).c_str()) != kPlatDirectoryEntry) {
		char text[3 * P_APP_PATH_SIZE];
		snprintf(text, sizeof(text),
			"DB directory not found.\nMelvanta was not installed properly.\nDB should exist in "
			"%s\nand the program's data in %s\n",
			base.c_str(), shipped.empty() ? looked.c_str() : shipped.c_str());
		fprintf(stderr, "melvanta: no databases: DB should exist in %s (data looked for in %s)\n",
			base.c_str(), shipped.empty() ? looked.c_str() : shipped.c_str());
		ShowShellAlert(nullptr, "", text);
		return P_NOT_FOUND;
	}

	const std::string settingsFolder = base + "/SettingsV2";
	TheHistory().SetBaseFolder(settingsFolder.c_str());
	// The versions' files are written behind the edits, on the history's own thread.
	TheHistory().SetWritesInBackground(true);
	sState.settings = new PPreferenceFile("settings", settingsFolder.c_str(), true);
	LanguageTable* languages = LanguageTable::Instance();
	(void)languages->Load((base + "/Languages").c_str());
	languages->SetPreferences(sState.settings);
	return P_OK;
}

void App::LoadDatabases()
{
	InstallShellServices();
	EditorWindow* editor = new EditorWindow(sState.settings);
	if (editor->InitCheck() != P_OK) {
		delete editor;
		return;
	}
	sState.editor = editor;
	editor->SetSplashText("Loading databases...");
	InitDatabases(gApplication->Directory());
	editor->LoadPreferences(sState.settings);
	editor->LoadPreviewInstruments();
}

bool App::ConfirmSaveOnQuit()
{
	EditorWindow* editor = sState.editor;
	if (editor != nullptr) {
		// Note editing in progress becomes its one version before the question.
		editor->FinishNoteEditing();
		const bool openLast = editor->Prefs().open_last > 0;
		bool untitled = true;
		std::string name = kUntitledName;
		{
			SongRead read;
			Composition* composition = read.Song();
			untitled = composition == nullptr || composition->FilePath() == nullptr;
			name = composition != nullptr ? composition->Name() : kUntitledName;
		}
		if (!openLast && editor->HasUnsavedChanges()) {
			const int32 answer = AskYesNoCancel(editor->Window(), "Composition Changed",
				"The composition was changed.\nDo you want to save the changes?");
			if (answer == 0 && !untitled) {
				if (!SaveForQuit(editor, nullptr))
					return false;
			} else if (answer == 0) {
				std::string path;
				if (!AskShellFile(editor->Window(), true, kSaveTitle, kSaveFilter,
						UserFilesFolder(editor->Prefs().compdir).c_str(), name.c_str(),
						kCompositionExtension, &path)
					|| editor->SaveAs(path.c_str()) != P_OK)
					return false;
			} else if (answer == 1) {
				// The versions made since the last save go; the file stays as it was.
				editor->DropUnsavedVersions();
			} else
				return false;
		} else if (openLast) {
			// The composition reopens at the next start: it is written now, where a failure
			// can still keep the program running.
			std::string path;
			if (untitled)
				path = std::string(gApplication->Directory()) + "/" + name + kCompositionExtension;
			if (!SaveForQuit(editor, untitled ? path.c_str() : nullptr))
				return false;
		}
	}

	// Untitled work that was neither saved nor kept leaves no recovery file behind.
	const std::string recovery = editor != nullptr ? editor->RecoveryPath() : "";
	SetCrashEditorOpen(false);
	StopServerWatch();
	delete editor;
	sState.editor = nullptr;
	LanguageTable::DeleteInstance();
	delete sState.settings;
	sState.settings = nullptr;
	DeleteDatabases();
	Context::QuitContextLooper();
	TheHistory().Close();
	// Its thread ends here rather than in the static's destructor.
	TheHistory().SetWritesInBackground(false);
	EditorWindow::RemoveFileAndHistory(recovery.c_str());
	// The files dragged out to other programs were theirs to copy while the program ran.
	PlatRemovePrivateFolder();
	return true;
}
