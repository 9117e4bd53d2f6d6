// The browsers inside the started editor: made at the start under "app", opened and closed by the
// song editor's browser buttons' messages to the editor window, their view settings kept in the
// settings file from one start to the next, and deleted, open, at the quit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/browser/BrowserPanels.h"
#include "app/browser/DatabaseView.h"
#include "app/browser/UIDBLayer.h"
#include "app/browser/UIPhraseDBLayer.h"
#include "app/songview/SongView.h"
#include "framework/PContext.h"
#include "framework/PPreferenceFile.h"
#include "framework/PStringUtils.h"
#include "generators/PhraseDB.h"
#include "phrases/Phrase.h"
#include "ui/containers/UITabGroup.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIRoundedBackground.h"

#include "ShellTestSupport.h"

namespace {

// Hears the browsers' events as the song editor does.
class Listener : public Context {
public:
	explicit Listener(Context* parent) : Context(parent, "listener", false)
	{
		SubscribeEvent("BrowserOpened", nullptr, this);
		SubscribeEvent("BrowserClosed", nullptr, this);
	}
	bool MessageReceived(PMessage* message) override
	{
		if (message->what == P_CONTEXT_EVENT) {
			const char* object = message->GetString("objname");
			fHeard.push_back(
				std::string(message->GetString("name")) + " " + (object ? object : ""));
		}
		return true;
	}
	std::vector<std::string> fHeard;
};

// Posts to the editor window and waits until it was handled.
void PostAndWait(UIWindow* window, PMessage message)
{
	ASSERT_EQ(window->PostMessage(&message), P_OK);
	PMessage reply;
	(void)window->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
}

}  // namespace

TEST(EditorBrowsers, TheBrowserButtonsMessagesOpenThemAndTheirSettingsLastTheQuit)
{
	HeadlessProgram program;
	ASSERT_TRUE(program.Start());
	EditorWindow* editor = program.Editor();
	Context* root = editor->RootContext();
	for (const char* name : kBrowserPanelNames)
		EXPECT_NE(dynamic_cast<UIDBLayer*>(root->FindChildByName(name)), nullptr) << name;
	auto* phrases = dynamic_cast<UIDBLayer*>(root->FindChildByName("PhraseDB"));
	auto* scales = dynamic_cast<UIDBLayer*>(root->FindChildByName("ScaleDB"));
	Listener* listener = new Listener(root);

	PMessage button(FourCC('d', 'b', '!', 'P'));
	button.AddInt32("buttons", 1);
	PostAndWait(editor->Window(), button);
	ASSERT_TRUE(phrases->IsOpen());
	EXPECT_EQ(phrases->Background()->Frame().left, 0);
	EXPECT_EQ(phrases->Background()->Frame().top, 64);
	EXPECT_EQ(editor->CountBrowserPanels(true), 1);
	PMessage scaleButton(FourCC('d', 'b', '!', 'S'));
	scaleButton.AddInt32("buttons", 2);
	PostAndWait(editor->Window(), scaleButton);
	ASSERT_TRUE(scales->IsOpen());
	EXPECT_EQ(editor->CountBrowserPanels(false), 1);
	EXPECT_EQ(scales->Background()->Frame().right, editor->Window()->ClientRect().Width());
	PostAndWait(editor->Window(), button);
	EXPECT_FALSE(phrases->IsOpen());
	EXPECT_EQ(editor->CountBrowserPanels(true), 0);
	EXPECT_EQ(listener->fHeard,
		(std::vector<std::string>{"BrowserOpened PhraseDB", "BrowserOpened ScaleDB",
			"BrowserClosed PhraseDB"}));
	delete listener;

	// A page asked for by a panel is shown.
	editor->ShowPage("Phrase Editor");
	EXPECT_EQ(editor->MainTabGroup()->SelectedIndex(), kPagePhraseEditor);

	// The scale browser's view settings reach the settings file; the scale panel is still open
	// when the program quits.
	DatabaseView* view = scales->BrowserView();
	ASSERT_NE(view, nullptr);
	StrCopy(view->sortKey, "-group");
	EXPECT_TRUE(program.Quit());
	PPreferenceFile settings("settings", (program.Folder() + "/SettingsV2").c_str(), false);
	PMessage panel, saved;
	ASSERT_EQ(settings.PersistentMessage()->FindMessage("ScaleDB", &panel), P_OK);
	ASSERT_EQ(panel.FindMessage("scaleDB", &saved), P_OK);
	EXPECT_STREQ(saved.GetString("srt"), "-group");
}

TEST(EditorBrowsers, ThePanelsReadTheTimelineAndEditADatabasePhraseAsACopyInThePhraseEditor)
{
	HeadlessProgram program;
	ASSERT_TRUE(program.Start());
	EditorWindow* editor = program.Editor();
	ASSERT_NE(editor->GetSongView(), nullptr);
	ASSERT_TRUE(editor->Window()->Lock());
	editor->GetSongView()->SetTimelinePosition(1920, true, true);
	editor->Window()->Unlock();
	EXPECT_EQ(editor->TimelineTick(), 1920);

	// The phrase browser's "Edit" on the first phrase with notes.
	ASSERT_NE(gPhraseDB, nullptr);
	DBRecord* record = nullptr;
	for (int32 i = 0; DBRecord* each = gPhraseDB->RecordAt(i); i++) {
		if (IsEditablePhrase(static_cast<const Phrase*>(each->fPayload))
			&& static_cast<const Phrase*>(each->fPayload)->CountEvents() > 0) {
			record = each;
			break;
		}
	}
	ASSERT_NE(record, nullptr);
	const Phrase* stored = static_cast<const Phrase*>(record->fPayload);
	auto* phrases = dynamic_cast<UIDBLayer*>(editor->RootContext()->FindChildByName("PhraseDB"));
	ASSERT_NE(phrases, nullptr);
	ASSERT_TRUE(SelectRecordByName(phrases->View(), record->fName, record->fGroupPath, false));
	static int32 sApplied = 0;
	editor->SetPhraseEditorApply([](void*) { sApplied++; }, nullptr);
	PostAndWait(editor->Window(), phrases->PanelMessage(kPhraseEdit));
	EXPECT_EQ(sApplied, 1);
	EXPECT_EQ(editor->MainTabGroup()->SelectedIndex(), kPagePhraseEditor);
	Phrase* edited = editor->EditedPhrase();
	ASSERT_NE(edited, stored);
	EXPECT_EQ(edited->CountEvents(), stored->CountEvents());
	// The undo list starts with the loaded phrase.
	EXPECT_EQ(editor->CountPhraseUndoStates(), 1);
	EXPECT_EQ(editor->PhraseUndoIndex(), 0);
	editor->SetPhraseEditorApply(nullptr, nullptr);
}
