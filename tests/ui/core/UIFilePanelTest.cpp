// The file panels: filter lists, path parts, scripted answers with their checks, the reply of an
// asynchronous panel, and the folder listing.
#include "ui/core/UIFilePanel.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/LooperTestSupport.h"
#include "framework/PList.h"
#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "framework/TempFolder.h"
#include "ui/core/UIFileList.h"

namespace {

UIFilePanelAnswer Chosen(const std::string& path, std::vector<std::string> names = {})
{
	UIFilePanelAnswer answer;
	answer.result = 0;
	answer.path = path;
	answer.names = std::move(names);
	return answer;
}

int32 sQuestions = 0;
bool sReplace = false;
bool AnswerReplace(const char*, UIWindow*)
{
	sQuestions++;
	return sReplace;
}

class FilePanelTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fFolder.IsValid());
		fFolder.WriteFile("song.mvCOMP", "x");
		fRoot = fFolder.Path();
		sQuestions = 0;
		SetFilePanelReplaceQuestion(AnswerReplace);
		// Only scripted answers here: no panel window opens.
		SetFilePanelRunner(nullptr);
	}
	void TearDown() override
	{
		ClearFilePanelAnswers();
		SetFilePanelReplaceQuestion(nullptr);
	}

	TempFolder fFolder;
	std::string fRoot;
};

}  // namespace

TEST(UIFilePanelFilterTest, ColonsBecomeTheNameAndPatternList)
{
	UIFilePanel panel(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(panel.CountFilters(), 0);
	panel.SetFilter("Soundfont Files (*.sf2):*.sf2:All Files:*.*");
	EXPECT_EQ(panel.CountFilters(), 2);
	EXPECT_EQ(panel.FilterIndex(), 1);
	EXPECT_STREQ(panel.FilterName(0), "Soundfont Files (*.sf2)");
	EXPECT_STREQ(panel.FilterPattern(0), "*.sf2");
	EXPECT_STREQ(panel.FilterName(1), "All Files");
	EXPECT_STREQ(panel.FilterPattern(1), "*.*");
	EXPECT_EQ(panel.FilterName(2), nullptr);
	// A text longer than the buffer is cut; the list still ends with two zeros.
	panel.SetFilter((std::string(600, 'n') + ":*.x").c_str());
	EXPECT_EQ(panel.CountFilters(), 0);
	EXPECT_EQ(panel.FilterName(-1), nullptr);

	EXPECT_TRUE(UIFileList::Matches("Piano.SF2", "*.sf2"));
	EXPECT_TRUE(UIFileList::Matches("a.mid", "*.midi; *.mid"));
	EXPECT_FALSE(UIFileList::Matches("a.sf3", "*.sf2"));
	EXPECT_TRUE(UIFileList::Matches("anything", "*.*"));
	EXPECT_TRUE(UIFileList::Matches("x", nullptr));
}

TEST(UIFilePanelPathTest, PathParts)
{
	UIFilePanel panel(0, "/home/me", nullptr, nullptr, nullptr, nullptr, nullptr);
	EXPECT_STREQ(panel.Path(), "/home/me");
	EXPECT_STREQ(panel.FileName(), "me");
	EXPECT_STREQ(panel.Directory(), "/home");
	UIFilePanel bare(0, "name", nullptr, nullptr, nullptr, nullptr, nullptr);
	EXPECT_EQ(bare.FileName(), nullptr);
	EXPECT_STREQ(bare.Directory(), "name");
	EXPECT_EQ(ParentFolder("/a/b/"), "/a");
	EXPECT_EQ(ParentFolder("/a"), "/");
	EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
}

TEST_F(FilePanelTest, OpenPanelTakesOnlyExistingFiles)
{
	UIFilePanel panel(0, fRoot.c_str(), nullptr, "Open", nullptr, nullptr, nullptr);
	PushFilePanelAnswer(Chosen(fRoot + "/song.mvCOMP"));
	EXPECT_EQ(panel.Go(nullptr), 0);
	EXPECT_EQ(std::string(panel.Path()), fRoot + "/song.mvCOMP");
	EXPECT_STREQ(panel.FileName(), "song.mvCOMP");

	PushFilePanelAnswer(Chosen(fRoot + "/missing.mvCOMP"));
	EXPECT_EQ(panel.Go(nullptr), -1);
	PushFilePanelAnswer(Chosen(fRoot));  // a folder is not a file to open
	EXPECT_EQ(panel.Go(nullptr), -1);
	// Without a script or a dialog runner the panel ends cancelled at once.
	EXPECT_EQ(panel.Go(nullptr), -1);
}

TEST_F(FilePanelTest, SavePanelAsksBeforeReplacing)
{
	UIFilePanel panel(kFilePanelSave, fRoot.c_str(), "new.mvCOMP", "Save the composition", nullptr,
		nullptr, nullptr);
	PushFilePanelAnswer(Chosen(fRoot + "/new.mvCOMP"));
	EXPECT_EQ(panel.Go(nullptr), 0);
	EXPECT_EQ(sQuestions, 0);

	sReplace = false;
	PushFilePanelAnswer(Chosen(fRoot + "/song.mvCOMP"));
	EXPECT_EQ(panel.Go(nullptr), -1);
	EXPECT_EQ(sQuestions, 1);
	sReplace = true;
	PushFilePanelAnswer(Chosen(fRoot + "/song.mvCOMP"));
	EXPECT_EQ(panel.Go(nullptr), 0);
	EXPECT_EQ(sQuestions, 2);
	PushFilePanelAnswer(Chosen(fRoot + "/no such folder/x.mvCOMP"));
	EXPECT_EQ(panel.Go(nullptr), -1);
}

TEST_F(FilePanelTest, MultipleChoiceGivesJoinedPaths)
{
	fFolder.WriteFile("a.sf2", "x");
	fFolder.WriteFile("b.sf2", "x");
	UIFilePanel panel(kFilePanelMultiple, fRoot.c_str(), nullptr, nullptr, nullptr, nullptr,
		nullptr);
	PushFilePanelAnswer(Chosen(fRoot, {"a.sf2", "b.sf2", "song.mvCOMP"}));
	ASSERT_EQ(panel.Go(nullptr), 0);
	PList paths;
	panel.GetPaths(&paths);
	ASSERT_EQ(paths.CountItems(), 3);
	EXPECT_EQ(std::string((char*)paths.ItemAt(0)), fRoot + "/a.sf2");
	EXPECT_EQ(std::string((char*)paths.ItemAt(2)), fRoot + "/song.mvCOMP");
	for (int32 i = 0; i < paths.CountItems(); i++)
		delete[](char*) paths.ItemAt(i);

	PushFilePanelAnswer(Chosen(fRoot, {"a.sf2"}));
	ASSERT_EQ(panel.Go(nullptr), 0);
	PList one;
	panel.GetPaths(&one);
	ASSERT_EQ(one.CountItems(), 1);
	EXPECT_EQ(std::string((char*)one.ItemAt(0)), fRoot + "/a.sf2");
	delete[](char*) one.ItemAt(0);
}

TEST_F(FilePanelTest, AsynchronousPanelsReply)
{
	PLooper looper("reply");
	struct Seen {
		std::mutex lock;
		std::vector<std::string> lines;
		int32 callbacks = 0;
	} seen;
	ASSERT_EQ(looper.AddHandler(
				  FourCC('f', 'p', 'n', 'l'),
				  [](void* cookie, PMessage* message) {
					  Seen* s = (Seen*)cookie;
					  std::lock_guard<std::mutex> hold(s->lock);
					  s->lines.push_back(std::to_string(message->GetInt32("result", 0)) + " "
						  + message->GetString("fullpathandfile", 0) + " | "
						  + message->GetString("paneldirectory", 0));
					  return true;
				  },
				  &seen),
		P_OK);
	looper.Run();
	PMessage reply(FourCC('f', 'p', 'n', 'l'));

	// Cancelling a save panel replies -1 with the initial file name; the callback runs too.
	std::unique_ptr<UIFilePanel> save(
		new UIFilePanel(kFilePanelSave, fRoot.c_str(), "untitled.mvCOMP", nullptr, &looper, &reply,
			[](UIFilePanel* panel, int32 result) { EXPECT_EQ(result, panel->Result()); }));
	PushFilePanelAnswer(UIFilePanelAnswer());
	save->Show(nullptr);
	save.reset();  // waits for the panel's thread

	// A chosen folder arrives with its parent as the panel directory.
	std::filesystem::create_directory(fFolder / "scan");
	std::unique_ptr<UIFilePanel> folder(new UIFilePanel(kFilePanelFolder, fRoot.c_str(), nullptr,
		"Select a directory to scan", &looper, &reply, nullptr));
	PushFilePanelAnswer(Chosen(fRoot + "/scan"));
	folder->Show(nullptr);
	folder.reset();

	EXPECT_TRUE(WaitForLooper(&looper));
	looper.Quit();
	std::lock_guard<std::mutex> hold(seen.lock);
	ASSERT_EQ(seen.lines.size(), 2u);
	EXPECT_EQ(seen.lines[0], "-1 untitled.mvCOMP | untitled.mvCOMP");
	EXPECT_EQ(seen.lines[1], "0 " + fRoot + "/scan | " + fRoot);
}

TEST_F(FilePanelTest, ListingHidesHiddenEntriesAndKeepsBytes)
{
	fFolder.WriteFile(".hidden", "x");
	fFolder.WriteFile("b.SF2", "x");
	fFolder.WriteFile("caf\xC3\xA9.sf2", "x");
	fFolder.WriteFile("raw\xFF.sf2", "x");
	std::filesystem::create_directory(fFolder / "Zeta");
	std::filesystem::create_directory(fFolder / ".git");
	UIFileList list;
	ASSERT_EQ(list.Read(fRoot.c_str(), "*.sf2", false), P_OK);
	ASSERT_EQ(list.CountItems(), 4);
	EXPECT_TRUE(list.ItemAt(0)->isFolder);
	EXPECT_EQ(list.ItemAt(0)->name, "Zeta");
	EXPECT_EQ(list.ItemAt(1)->name, "b.SF2");
	EXPECT_GE(list.IndexOf("caf\xC3\xA9.sf2"), 0);
	EXPECT_GE(list.IndexOf("raw\xFF.sf2"), 0);
	EXPECT_EQ(list.IndexOf(".hidden"), -1);
	ASSERT_EQ(list.Read(fRoot.c_str(), nullptr, true), P_OK);
	EXPECT_EQ(list.CountItems(), 1);
	EXPECT_EQ(list.Read((fRoot + "/song.mvCOMP").c_str(), nullptr, false), P_NOT_A_DIRECTORY);
	EXPECT_EQ(list.CountItems(), 0);
}

// #pragma mark - the drawn panel

#include "ui/core/UIFilePanelWindow.h"
#include "ui/core/UIToolkitServices.h"

#include "UITestSupport.h"

namespace {

void DoubleClickRow(UIWindow* window, int32 row)
{
	UIElement* list = window->FindElement(kFilePanelListName);
	const PRect f = list->Frame();
	PlatEvent event;
	event.x = (int32)f.left + 20;
	event.y = (int32)(f.top + kFilePanelHeaderHeight + row * kFilePanelRowHeight
		+ kFilePanelRowHeight / 2);
	PlatWindowHeadless* native = static_cast<PlatWindowHeadless*>(window->NativeWindow());
	for (int32 clicks = 1; clicks <= 2; clicks++) {
		event.type = kPlatEventMouseDown;
		event.buttons = 1;
		event.clicks = clicks;
		native->Inject(event);
		event.type = kPlatEventMouseUp;
		event.buttons = 0;
		native->Inject(event);
	}
	native->WaitUntilIdle();
}

std::vector<std::string> sRows;
int32 sEnterRow = -1;
int32 sTakeRow = -1;
bool sCancel = false;

void ReadRowsAndAnswer(UIWindow* window)
{
	static_cast<PlatWindowHeadless*>(window->NativeWindow())->WaitUntilIdle();
	if (sEnterRow >= 0)
		DoubleClickRow(window, sEnterRow);
	if (sTakeRow >= 0)
		DoubleClickRow(window, sTakeRow);
	if (sCancel)
		(void)window->PostWhat(kFilePanelCancel);
}

}  // namespace

TEST_F(FilePanelTest, TheDrawnPanelOpensFoldersAndTakesAFile)
{
	InstallToolkitServices();
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	std::filesystem::create_directory(fFolder / "sub");
	fFolder.WriteFile("sub/c.sf2", "x");
	fFolder.WriteFile("a.sf2", "x");
	fFolder.WriteFile("b.txt", "x");
	fFolder.WriteFile(".hidden.sf2", "x");
	SetFilePanelShownHook(ReadRowsAndAnswer);
	// Rows: "..", "sub/", "a.sf2" (b.txt is filtered out, .hidden.sf2 hidden); inside sub:
	// "..", "c.sf2".
	sEnterRow = 1;
	sTakeRow = 1;
	UIFilePanel panel(0, fRoot.c_str(), nullptr, "Select a soundfont to add", nullptr, nullptr,
		nullptr);
	panel.SetFilter("Soundfont Files (*.sf2):*.sf2:All Files:*.*");
	EXPECT_EQ(panel.Go(nullptr), 0);
	EXPECT_EQ(std::string(panel.Path()), fRoot + "/sub/c.sf2");

	// The filter leaves b.txt out: the third row is a.sf2, not b.txt.
	sEnterRow = -1;
	sTakeRow = 2;
	EXPECT_EQ(panel.Go(nullptr), 0);
	EXPECT_EQ(std::string(panel.Path()), fRoot + "/a.sf2");

	sTakeRow = -1;
	sCancel = true;
	EXPECT_EQ(panel.Go(nullptr), -1);
	SetFilePanelShownHook(nullptr);
	SetFilePanelRunner(nullptr);
	sCancel = false;
}

namespace {

// Types a key into the shown panel, or asks the panels of the owner to close.
int32 sPanelKey = 0;
UIWindow* sOwnerToClose = nullptr;

void TypeOrClose(UIWindow* window)
{
	PlatWindowHeadless* native = static_cast<PlatWindowHeadless*>(window->NativeWindow());
	native->WaitUntilIdle();
	// A save panel's name takes the keys once its box is open: a key sent before that waits in
	// the panel's queue behind the open box.
	if (sPanelKey != 0) {
		for (int32 tries = 0; tries < 1000 && !EditBoxOpenIn(window); tries++)
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		EXPECT_TRUE(EditBoxOpenIn(window));
	}
	if (sOwnerToClose != nullptr)
		CloseFilePanelsOf(sOwnerToClose);
	if (sPanelKey != 0) {
		PlatEvent event;
		event.type = kPlatEventKeyDown;
		event.key = sPanelKey;
		native->Inject(event);
	}
}

}  // namespace

// Escape cancels the drawn panel and Return takes its typed name, as its buttons do; a close of
// the window it was shown for ends it, cancelled, and leaves the panels of other windows.
TEST_F(FilePanelTest, KeysAndTheOwnersCloseEndTheDrawnPanel)
{
	InstallToolkitServices();
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	SetFilePanelShownHook(TypeOrClose);
	UIFilePanel panel(kFilePanelSave, fRoot.c_str(), "new.mvCOMP", "Save", nullptr, nullptr,
		nullptr);
	sPanelKey = kPlatKeyEscape;
	EXPECT_EQ(panel.Go(nullptr), -1);
	sPanelKey = kPlatKeyReturn;
	EXPECT_EQ(panel.Go(nullptr), 0);
	EXPECT_EQ(std::string(panel.Path()), fRoot + "/new.mvCOMP");

	UIWindow* owner = new UIWindow(PRect(0, 0, 200, 100), "owner", "owner", 1, 0);
	sPanelKey = 0;
	sOwnerToClose = owner;
	EXPECT_EQ(panel.Go(owner), -1);
	// Another window's close leaves this panel to its own answer.
	UIWindow* other = new UIWindow(PRect(0, 0, 200, 100), "other", "other", 1, 0);
	sOwnerToClose = other;
	sPanelKey = kPlatKeyReturn;
	EXPECT_EQ(panel.Go(owner), 0);
	sOwnerToClose = nullptr;
	sPanelKey = 0;
	other->Quit();
	owner->Quit();
	SetFilePanelShownHook(nullptr);
	SetFilePanelRunner(nullptr);
}
