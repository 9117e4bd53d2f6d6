// The editor window's handler: the frame every command shares (the key pre-test, the families of
// codes, the answer), the title and composer fields, the window's activation greeting, the
// notices that go on to the application, the support page and the close request.
#include "EditorWindow.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include <sys/utsname.h>

#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PApplication.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "ui/controls/UITextControl.h"
#include "ui/controls/UIURLOpen.h"
#include "ui/core/UIWindow.h"

#include "App.h"
#include "CompositionOverview.h"
#include "EditorBrowserPanels.h"

namespace {


constexpr const char* kSupportAddress = "support@melvanta.invalid";
constexpr const char* kForumAddress = "https://melvanta.invalid/forum";
constexpr const char* kHistoryAddress = "https://melvanta.invalid/history.html";

bool IsApplicationRequest(uint32 what)
{
	switch (what) {
		case kAudioResetNotice:
		case kAudioBufferSizeNotice:
		case kAudioSampleRateNotice:
		case kAudioChannelRequest:
		case kAudioDeviceRequest:
		case kAudioApiRequest:
		case kAudioPanelRequest:
		case kSampleRateRequest:
		case kBufferLengthRequest:
			return true;
		default:
			return false;
	}
}

// The support page's mails and pages go to the system's mail program and browser.
void OpenSupportLink(uint32 what)
{
	char subject[128];
	snprintf(subject, sizeof(subject), "%s %s %s", kProductName, kProductVersion,
		what == EditorWindow::kReportBug ? "Bug Report" : "Feature Request");
	if (what == EditorWindow::kReportBug || what == EditorWindow::kRequestFeature) {
		char body[128] = "Features requested:";
		if (what == EditorWindow::kReportBug) {
			struct utsname system;
			snprintf(body, sizeof(body), "Linux Version %s\n",
				uname(&system) == 0 ? system.release : "unknown");
		}
		(void)SendMail(kSupportAddress, subject, body);
		return;
	}
	(void)OpenURL(what == EditorWindow::kOpenForum ? kForumAddress : kHistoryAddress);
}

}  // namespace

bool EditorWindow::MessageReceived(void* cookie, PMessage* message)
{
	EditorWindow* editor = static_cast<EditorWindow*>(cookie);
	if (editor == nullptr || message == nullptr)
		return false;
	// The window's own layout request goes on to the window's handler.
	if (message->what == UI_MSG_CALC_LIMITS)
		return false;
	if (message->what == UI_MSG_KEY_DOWN) {
		bool open = false;
		{
			SongRead read;
			open = read.IsLocked();
		}
		if (open)
			editor->HandleKeyDown(UIKeyEventOf(message));
		return true;
	}
	if (message->what == UI_MSG_KEY_UP)
		return true;
	if (message->what == kRenameComposition || message->what == kSetComposer) {
		editor->_ChangeComposition(message);
		return true;
	}
	// Every family answers for its own codes; a code nobody knows is taken without effect.
	(void)(editor->_HandleDropMessage(message) || editor->_HandleNoticeMessage(message)
		|| editor->_HandleFileMessage(message) || editor->_HandleHistoryMessage(message)
		|| editor->_HandleTransportMessage(message) || editor->_HandleExportMessage(message)
		|| editor->_HandleServiceMessage(message) || editor->_HandleChordPaletteMessage(message)
		|| editor->fBrowserPanels->HandleMessage(message)
		|| editor->_HandlePhraseEditorMessage(message) || editor->HandleSoundMessage(message));
	return true;
}

bool EditorWindow::_HandleNoticeMessage(PMessage* message)
{
	if (IsApplicationRequest(message->what)) {
		if (gApplication != nullptr)
			(void)gApplication->PostMessage(message);
		return true;
	}
	switch (message->what) {
		case UI_MSG_ACTIVATED: {
			// One greeting per run: the welcome after a first start, else the update notice.
			// The start reads the version on its own thread, under the preferences' lock.
			uint32 greeting = 0;
			{
				std::lock_guard<std::mutex> hold(fPrefsLock);
				if (fWelcomeShown.exchange(1) == 0) {
					fPrefs.lastver[0] = '\0';
					greeting = kWelcomeShown;
				} else if (fPrefs.lastver[0] != '\0'
					&& strcmp(fPrefs.lastver, kProductVersion) != 0) {
					fPrefs.lastver[0] = '\0';
					greeting = kUpdateMessage;
				}
			}
			if (greeting != 0 && gApplication != nullptr)
				(void)gApplication->PostWhat(greeting);
			return true;
		}
		case kCheckForUpdate:
			// No update server is known to this build: the check says so.
			SetStatusText(kStatusError, "Error connecting to server.");
			return true;
		case kReportBug:
		case kRequestFeature:
		case kOpenForum:
		case kOpenReleaseHistory:
			OpenSupportLink(message->what);
			return true;
		case kShowCredits:
		case kShowReleaseNotes:
			return true;
		default:
			return false;
	}
}

// The title and composer fields: the change is an edit of the composition like any other.
void EditorWindow::_ChangeComposition(PMessage* message)
{
	bool entered = false;
	UITextControl* field = nullptr;
	if (message->FindBool("enterpressed", &entered) != P_OK || !entered
		|| message->FindPointer("element", &field) != P_OK || field == nullptr
		|| fOverview == nullptr
		|| (field != fOverview->TitleField() && field != fOverview->ComposerField()))
		return;
	char text[kCompositionTextSize];
	StrCopy(text, field->Text(), sizeof(text));
	const bool rename = message->what == kRenameComposition;
	if (rename && text[0] == '\0')
		return;
	{
		SongEdit edit;
		Composition* composition = edit.Song();
		if (composition == nullptr)
			return;
		if (rename) {
			composition->SetName(text);
			if (composition->RootUnit() != nullptr)
				composition->RootUnit()->SetName(text);
			edit.RecordFormat("Composition renamed to '%s'", text);
		} else {
			composition->SetComposer(text);
			edit.RecordFormat("Composer set to '%s'", text);
		}
	}
	if (!rename)
		StrCopy(fPrefs.last_comp, text, sizeof(fPrefs.last_comp));
	UpdateTitle();
	RefreshOverview();
}

bool EditorWindow::OnQuitRequested(void* /*cookie*/, PMessage* /*message*/)
{
	if (gApplication != nullptr)
		(void)gApplication->PostWhat(kQuitRequest);
	return false;
}
