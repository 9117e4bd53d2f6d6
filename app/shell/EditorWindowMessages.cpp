// The editor window's handlers: the close request becomes the application's quit, and the audio
// device's notices and the audio settings' requests go on to the application, whose looper
// changes devices.
#include "EditorWindow.h"

#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PApplication.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIWindow.h"

#include "App.h"
#include "CompositionOverview.h"

namespace {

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

}  // namespace

bool EditorWindow::MessageReceived(void* cookie, PMessage* message)
{
	EditorWindow* editor = static_cast<EditorWindow*>(cookie);
	if (editor == nullptr || message == nullptr)
		return false;
	if (editor->fWelcomeShown == 0 && gApplication != nullptr) {
		editor->fWelcomeShown = 1;
		(void)gApplication->PostWhat(kWelcomeShown);
	}
	if (message->what == kRenameComposition || message->what == kSetComposer) {
		editor->_ChangeComposition(message);
		return true;
	}
	if (IsApplicationRequest(message->what)) {
		if (gApplication != nullptr)
			(void)gApplication->PostMessage(message);
		return true;
	}
	if (editor->HandleSoundMessage(message))
		return true;
	return false;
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
	if (!LockSong())
		return;
	if (fComposition != nullptr) {
		if (rename) {
			fComposition->SetName(text);
			if (fComposition->RootUnit() != nullptr)
				fComposition->RootUnit()->SetName(text);
		} else
			fComposition->SetComposer(text);
	}
	UnlockSong();
	if (rename)
		AddHistoryS("Composition renamed to '%s'", text);
	else {
		AddHistoryS("Composer set to '%s'", text);
		StrCopy(fPrefs.last_comp, text, sizeof(fPrefs.last_comp));
	}
	UpdateTitle();
	RefreshOverview();
}

bool EditorWindow::OnQuitRequested(void* /*cookie*/, PMessage* /*message*/)
{
	if (gApplication != nullptr)
		(void)gApplication->PostWhat(kQuitRequest);
	return false;
}
