// The paged panel every editing panel is built on (`UIInspector`), the recent files panel, and the
// expression editor window.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "app/controls/ControllerTestSupport.h"
#include "app/controls/LiveControls.h"
#include "app/controls/UIDoubleStringItem.h"
#include "app/panels/UIInspector.h"
#include "framework/PContext.h"
#include "graphics/PBitmap.h"
#include "graphics/PNativeFont.h"
#include "music/ExpressionList.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIColor.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIToolkitServices.h"

#include "BrowserTestSupport.h"
#include "ExpressionEditorWindow.h"
#include "RecentFilesPanel.h"

namespace {

using Strings = std::vector<std::string>;

// Makes a page that may grow by 200 beyond the given size in both directions and stacks its
// children in a column. The caller gets a raw pointer and hands it on to the inspector as a page.
UIElement* Content(const char* name, float width, float height)
{
	UIElement* content = new UIElement(PRect(0, 0, width, height), name, 0, width, width + 200,
		height, height + 200, UI_SIZE_PROPORTIONAL, 0);
	content->SetLayoutMode(UI_LAYOUT_COLUMN);
	return content;
}

// Gives each test its own window and root context. Calls that change a panel go to the window's
// looper thread, and the test thread waits for each before it looks at the result. The root holds
// what panels share, such as the fade times and the page kind to open on, so a value stored by one
// panel is seen by the next.
class InspectorTest : public ControllerTest {
protected:
	void SetUp() override
	{
		ControllerTest::SetUp();
		// The base class has already made a window. It is dropped first because an assignment
		// alone would build the new window while the old one still lives.
		fWindow.reset();
		fWindow = std::make_unique<HeadlessWindow>(PRect(50, 50, 850, 650));
		Window()->SetPageMask(1);
		fRoot = std::make_unique<Context>(nullptr, "app", false);
	}
	void TearDown() override
	{
		// The root goes before the base class takes down the window. Panels were built on its raw
		// pointer, so a test has to end its panels before it returns.
		fRoot.reset();
		ControllerTest::TearDown();
	}

	// A paged panel with a Properties, an Actions and a Help page.
	UIInspector* Make(bool withProperties = true)
	{
		UIInspector* pages = new UIInspector(fRoot.get(), "pages", 1);
		pages->SetTitle("Track");
		if (withProperties)
			pages->AddPropertiesPage(Content("properties", 200, 120));
		// The order of adding gives the page indexes: Properties 0, Actions 1, Help 2. Without a
		// Properties page Actions moves up to 0.
		UIElement* actions = Content("actions", 150, 80);
		actions->AddChild(pages->CreateActionButton("Delete", FourCC('D', 'e', 'l', 'T'), 140));
		actions->AddChild(pages->AddCloseAfterSelectionOption());
		pages->AddActionsPage(actions);
		pages->AddHelpPage("Help text");
		return pages;
	}

	// Runs work on the window's looper thread and waits until it ran.
	void OnLooper(std::function<void()> work)
	{
		// Queues the work, then waits for the looper to catch up. Since the work has run when this
		// returns, callers may capture their local variables by reference.
		RunOnLooper(Window(), std::move(work));
		SyncLooper(Window());
	}
	void Open(UIInspector* pages, PPoint point, uint32 flags)
	{
		OnLooper([this, pages, point, flags] { pages->panel.Open(Window(), point, flags); });
	}
	void Deliver(UIInspector* pages, PMessage message)
	{
		OnLooper([pages, &message] { (void)pages->MessageReceived(&message); });
	}
	void Finish()
	{
		(void)WaitUntil([&] {
			// Moves the window's fades on from here and repeats until none is left, so that checks
			// on the final transparency do not depend on how long a fade takes.
			StepWindowAnimations(Window());
			return CountWindowAnimations(Window()) == 0;
		});
	}
	// Reads the transparency of the panel's layer under the hierarchy lock. The answer is -1 when
	// the panel has no layer in the window.
	float Alpha(UIInspector* pages)
	{
		float alpha = -1;
		EXPECT_TRUE(Window()->LockHierarchy());
		if (UILayer* layer = Window()->FindLayer(pages->panel.Root()))
			(void)Window()->GetLayerInfo(layer, nullptr, &alpha, nullptr, nullptr);
		Window()->UnlockHierarchy();
		return alpha;
	}
	// Relies on the page being the last child of the panel's root. Anything added to the root
	// after the page would be returned in its place.
	UIElement* ShownPage(UIInspector* pages)
	{
		UIRoundedBackground* root = pages->panel.Root();
		return root->ChildAt(root->CountChildren() - 1);
	}

	std::unique_ptr<Context> fRoot;
};

}  // namespace

TEST_F(InspectorTest, APanelOpensOnThePageKindShownFirstAndOnItsFirstPageWithoutIt)
{
	UIInspector* pages = Make();
	Open(pages, PPoint(100, 100), 0x19);
	ASSERT_TRUE(pages->panel.IsOpen());
	EXPECT_STREQ(ShownPage(pages)->Name(), "properties");
	EXPECT_EQ(pages->TabAt(0)->Value(), 1);
	EXPECT_EQ(pages->TabAt(1)->Value(), 0);
	// Read before the fade is stepped to its end, so the panel is still mostly transparent; after
	// Finish it stands at its full 0.9.
	EXPECT_LT(Alpha(pages), 0.5f);
	Finish();
	EXPECT_FLOAT_EQ(Alpha(pages), 0.9f);
	delete pages;
	// Deleted while shown: the panel went with it.
	ASSERT_TRUE(Window()->LockHierarchy());
	EXPECT_EQ(Window()->CountLayers(), 0);
	Window()->UnlockHierarchy();

	UIInspector* noProperties = Make(false);
	Open(noProperties, PPoint(10, 10), 0x19);
	EXPECT_STREQ(ShownPage(noProperties)->Name(), "actions");
	EXPECT_EQ(noProperties->DefaultPageKind(), kPageActions);
	delete noProperties;
	// The page kind lives in the root and not in the panel, so it can still be read after the
	// panel is deleted.
	EXPECT_EQ(fRoot->GetInt32("active_button", -1), kPageActions);
}

TEST_F(InspectorTest, OpeningFitsThePanelIntoTheWindowAndKeepsItsPlaceWhenAsked)
{
	// With both times at zero no fade runs, and the checks can follow each opening directly.
	fRoot->SetInt32("panelinanimation", 0);
	fRoot->SetInt32("paneloutanimation", 0);
	UIInspector* pages = Make();
	// The point lies far to the right of the 800 wide window and 20 above it. The panel is moved
	// back until its right edge meets the window's and its top is at 0.
	Open(pages, PPoint(5000, -20), 0);
	const PRect client = Window()->ClientRect();
	PRect frame = pages->panel.Frame();
	EXPECT_EQ(frame.right, client.Width());
	EXPECT_EQ(frame.top, 0);
	// Without a fade the panel shows at once at its transparency.
	EXPECT_FLOAT_EQ(Alpha(pages), 0.9f);
	// The panel is still open here. With the flag the new point is ignored and the panel stays;
	// the same call without the flag moves it to 30, 40.
	Open(pages, PPoint(30, 40), kInspectorKeepPlace);
	EXPECT_EQ(pages->panel.Frame().left, frame.left);
	Open(pages, PPoint(30, 40), 0);
	EXPECT_EQ(pages->panel.Frame().left, 30);
	EXPECT_EQ(pages->panel.Frame().top, 40);

	// A frame made larger than the panel may be is not used again.
	OnLooper([&] { pages->panel.Close(); });
	std::this_thread::sleep_for(std::chrono::milliseconds(2));
	Finish();
	// This frame is 4970 wide and 5000 high, beyond what the panel may grow to, so the next
	// opening has to fall back to the preferred width.
	pages->StorePageFrame(PRect(30, 40, 5000, 5040), -1);
	Open(pages, PPoint(30, 40), 0);
	frame = pages->panel.Frame();
	float preferredWidth = 0;
	pages->panel.Root()->GetPreferredSize(&preferredWidth, nullptr);
	EXPECT_EQ(frame.Width(), preferredWidth);
	delete pages;
}

TEST_F(InspectorTest, TheColourTransparencyAndTimesOfTheRootAreReadAgainAtEveryOpening)
{
	fRoot->SetInt32("panelinanimation", 0);
	fRoot->SetInt32("paneloutanimation", 0);
	UIInspector* pages = Make();
	Open(pages, PPoint(40, 40), 0);
	const uint32 blue = PackedHSVToRGB(0xFF555BC9);
	EXPECT_EQ(pages->panel.Root()->SecondColor(), blue);
	// The root is filled with two colours: the plain one, and the same one blended with
	// half-transparent white. Both come from one setting and have to change together.
	EXPECT_EQ(pages->panel.Root()->FirstColor(), BlendColor(blue, 0x80FFFFFF));
	EXPECT_FLOAT_EQ(Alpha(pages), 0.9f);
	OnLooper([&] { pages->panel.Close(); });
	Finish();

	// Changed while closed: the next opening shows them, its fade of the new length.
	fRoot->SetInt32("panelcolorhsv", (int32)0xFF00FFC0);
	fRoot->SetFloat("paneltransparency", 0.5f);
	fRoot->SetInt32("panelinanimation", 300000);
	Open(pages, PPoint(40, 40), 0);
	EXPECT_EQ(pages->InTime(), 300000);
	// The new fade is still under way, so the value lies below the new end value of 0.5.
	EXPECT_LT(Alpha(pages), 0.5f);
	Finish();
	EXPECT_FLOAT_EQ(Alpha(pages), 0.5f);
	const uint32 red = PackedHSVToRGB(0xFF00FFC0);
	// In 0xFF00FFC0 the bytes after the first are hue 0, saturation 0xFF and value 0xC0: a pure
	// red of strength 0xC0, hence 0xC00000. The mask leaves the top byte out of the comparison.
	EXPECT_EQ(red & 0xFFFFFF, 0xC00000u);
	EXPECT_EQ(pages->panel.Root()->SecondColor(), red);
	EXPECT_EQ(pages->panel.Root()->FirstColor(), BlendColor(red, 0x80FFFFFF));
	delete pages;
}

TEST_F(InspectorTest, TabsSwitchPagesAndAClickOnTheShownTabMakesItsKindTheDefault)
{
	UIInspector* pages = Make();
	Open(pages, PPoint(50, 50), 0x19);
	PMessage select(kInspectorSelectPage);
	// Index 2 is the Help page. The same message is sent twice: the first switches the page and
	// leaves the default kind alone, the second meets a page already shown and makes its kind the
	// default.
	select.AddInt32("index", 2);
	Deliver(pages, select);
	EXPECT_STREQ(dynamic_cast<UIString*>(ShownPage(pages))->Text(), "Help text");
	EXPECT_EQ(pages->CurrentPage(), 2);
	EXPECT_EQ(pages->TabAt(2)->Value(), 1);
	EXPECT_EQ(pages->DefaultPageKind(), kPageProperties);
	Deliver(pages, select);
	EXPECT_EQ(pages->DefaultPageKind(), kPageHelp);
	EXPECT_EQ(fRoot->GetInt32("active_button", -1), kPageHelp);

	// The option changes the action buttons' faces at once and is shared through the root.
	EXPECT_EQ(pages->ActionButtonAt(0)->Alignment(), 0x121u);
	PMessage option(kInspectorCloseOption);
	option.AddInt32("state", 1);
	Deliver(pages, option);
	EXPECT_EQ(pages->ActionButtonAt(0)->Alignment(), 0x135u);
	EXPECT_EQ(fRoot->GetInt32("operations_close_inspector", 0), 1);
	// Closes the panel only because the option was switched on just above. The call changes the
	// panel, so it runs on the looper.
	OnLooper([&] { pages->CloseIfOptionSet(); });
	EXPECT_FALSE(pages->panel.IsOpen());

	EXPECT_FALSE(pages->PageFrame(16).IsValid());
	// Index 16 has no frame to give back, and storing one there has to be survived. A negative
	// index likewise reads as an invalid rectangle.
	pages->StorePageFrame(PRect(0, 0, 10, 10), 16);
	EXPECT_FALSE(pages->PageFrame(-1).IsValid());
	delete pages;
}

TEST_F(InspectorTest, ClosingAPanelNeverShownOnlyStoresTheKindAndTellsNobody)
{
	UIInspector* pages = Make();
	int32 told = 0;
	// The handler captures nothing, so it leaves its mark through the context it is handed. The
	// test reads the mark back from the panel itself.
	pages->SetHandler([](void* context, PMessage* message) {
		if (message->what == kInspectorClosed)
			static_cast<Context*>(context)->SetInt32("told", 1);
		return true;
	});
	// A value other than the panel's own kind, so that the check after closing shows the kind was
	// really written.
	fRoot->SetInt32("active_button", 6);
	OnLooper([&] { pages->panel.Close(); });
	EXPECT_EQ(fRoot->GetInt32("active_button", -1), kPageProperties);
	told = pages->GetInt32("told", 0);
	EXPECT_EQ(told, 0);
	// A shown one says so to its owner as it closes.
	Open(pages, PPoint(0, 0), 0);
	OnLooper([&] { pages->panel.Close(); });
	EXPECT_EQ(pages->GetInt32("told", 0), 1);
	delete pages;
}

TEST_F(InspectorTest, RecentFilesListTheNewestAndAClickPostsItsPathAndEndsThePanel)
{
	PMessage list;
	// The ten entries go in oldest first, 60 seconds apart. With a limit of 8 the panel has to
	// show Song 9 down to Song 2, so it must turn the order round and drop the two oldest.
	for (int32 i = 0; i < 10; i++) {
		char info[32];
		snprintf(info, sizeof(info), "Song %d", i);
		list.AddString("info", info);
		list.AddInt64("date", 1700000000 + i * 60);
		list.AddString("path", (std::string("/songs/") + info + ".mvCOMP").c_str());
		list.AddString("info2", i == 9 ? "Rock" : "");
		list.AddString("info3", i == 9 ? "4 tracks" : "");
	}
	PMessage result(FourCC('O', 'p', 'R', 'e'));
	std::vector<PMessage> posted;
	Window()->AddHandler(
		FourCC('O', 'p', 'R', 'e'),
		[](void* cookie, PMessage* message) {
			// The message is copied because it is examined after the handler has returned.
			static_cast<std::vector<PMessage>*>(cookie)->emplace_back(*message);
			return true;
		},
		&posted);
	UIInspector* panel = nullptr;
	OnLooper([&] {
		panel = RecentFilesPanel::Build(fRoot.get(), Window(), PPoint(20, 20), &list, 8,
			"Recent Compositions (Click To Open):", &result);
	});
	ASSERT_NE(panel, nullptr);
	UIElement* rows = ShownPage(panel);
	ASSERT_EQ(rows->CountChildren(), 8);
	auto* newest = dynamic_cast<UIButton*>(rows->ChildAt(0));
	ASSERT_NE(newest, nullptr);
	// The second info stands in brackets after the name, the third on a line of its own under the
	// date. Only Song 9 has them.
	EXPECT_STREQ(newest->Label(), "Song 9  (Rock)");
	const std::string second = newest->SecondText();
	EXPECT_EQ(second.rfind("Last opened ", 0), 0u);
	EXPECT_NE(second.find("\n4 tracks"), std::string::npos);
	EXPECT_STREQ(dynamic_cast<UIButton*>(rows->ChildAt(7))->Label(), "Song 2");
	EXPECT_TRUE(panel->IsWholeWindowLayer());
	// Every row is laid out at its fixed 300 x 50, one under the other.
	OnLooper([&] {
		// The rows' frames are read and the button is drawn under the hierarchy lock, held until
		// this block of work ends.
		UIHierarchyLocker locker(Window());
		for (int32 i = 0; i < rows->CountChildren(); i++) {
			const PRect frame = rows->ChildAt(i)->Frame();
			EXPECT_EQ(frame.Width(), 300) << i;
			EXPECT_EQ(frame.Height(), 50) << i;
			if (i > 0) {
				EXPECT_GE(frame.top, rows->ChildAt(i - 1)->Frame().bottom) << i;
			}
		}
		// The "Last opened" lines are drawn under the name, down to the row's lowest fifth,
		// where a name alone, centred, does not reach (in white here, where the window has no
		// theme to give the panel's colours).
		for (const char* face : {"Segoe UI", "Tahoma", "Arial"})
			PNativeFont::SetFaceFile(face, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
		newest->SetLabelColors(0xFFFFFFFF, 0xFFFFFFFF);
		const PRect frame = newest->Frame();
		const int32 width = (int32)frame.Width(), height = (int32)frame.Height();
		std::vector<uint32> pixels((size_t)width * (size_t)height, 0);
		// The bitmap draws straight into the vector's memory, so the vector must not be resized
		// while the bitmap is in use.
		PBitmap canvas(frame, 4, pixels.data());
		newest->Draw(&canvas);
		int32 inked = 0;
		for (int32 y = height * 3 / 4; y < height - 2; y++) {
			// The pixel at x = 4 serves as the background of its own line, so a background that
			// changes from line to line is not counted as text.
			const uint32 face = pixels[(size_t)y * (size_t)width + 4];
			for (int32 x = 4; x < width - 4; x++)
				inked += pixels[(size_t)y * (size_t)width + (size_t)x] != face ? 1 : 0;
		}
		EXPECT_GT(inked, 50);

		// A folder too long for the row ends before the row's edge, shortened at its start so
		// that its last folders show; the date line above it stays whole. What the texts add
		// is told from the row drawn without them.
		auto drawn = [&](const char* lines) {
			newest->SetSecondText(lines);
			// Clears the pixels in place, which keeps the bitmap's pointer valid, and keeps an
			// earlier drawing from being counted in the next. The caller gets a copy, since the
			// next call overwrites the buffer.
			std::fill(pixels.begin(), pixels.end(), 0u);
			newest->Draw(&canvas);
			return pixels;
		};
		const std::vector<uint32> bare = drawn("");
		const std::vector<uint32> texts =
			drawn("Last opened 2026-12-30 12:00:00\n/home/musician/Music/Sketches/"
				  "a folder whose name runs far past the row/songs of the winter");
		int32 edge = 0, path = 0;
		for (int32 y = 0; y < height; y++) {
			for (int32 x = 0; x < width; x++) {
				const size_t at = (size_t)y * (size_t)width + (size_t)x;
				const bool ink = texts[at] != bare[at];
				edge += ink && x >= width - 3 ? 1 : 0;
				path += ink && y >= height * 2 / 3 ? 1 : 0;
			}
		}
		EXPECT_EQ(edge, 0) << "the folder runs to the row's edge";
		EXPECT_GT(path, 50);
	});

	// The message is copied before the click because the click ends the panel, and the button and
	// its message go with it.
	PMessage click(*newest->Message());
	OnLooper([&] { (void)click.Callback()(click.Cookie(), &click); });
	PMessage reply;
	(void)Window()->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
	ASSERT_EQ(posted.size(), 1u);
	EXPECT_STREQ(posted[0].GetString("path"), "/songs/Song 9.mvCOMP");
	// The pointer is only looked up here, as the panel it named is gone. The second call of the
	// callback has to find that out the same way: it returns true and posts nothing.
	EXPECT_FALSE(IsLiveControl(panel));
	// A second click queued before the panel went finds it gone.
	OnLooper([&] { EXPECT_TRUE(click.Callback()(click.Cookie(), &click)); });
	EXPECT_EQ(posted.size(), 1u);
	Finish();
	// The handler writes into the local vector, so it is removed while the vector still exists.
	Window()->RemoveHandler(FourCC('O', 'p', 'R', 'e'));

	PMessage empty;
	OnLooper([&] {
		panel = RecentFilesPanel::Build(fRoot.get(), Window(), PPoint(20, 20), &empty, 8,
			"Recent MIDI Files (Click To Open):", nullptr);
	});
	EXPECT_STREQ(dynamic_cast<UIString*>(ShownPage(panel)->ChildAt(0))->Text(), "None");
	// No click ended this panel, so the test deletes it.
	delete panel;
}

namespace {

// Runs the expression editor on a thread of its own, as the editor window's looper would.
class EditorRun {
public:
	// The thread starts at once and works on the caller's list through a pointer, so the list has
	// to outlive this object.
	EditorRun(ExpressionList* list) :
		fThread([list] { ExpressionEditorWindow(list, 100, 100, nullptr, true); })
	{
	}
	// Asks the editor to close if one is open, then waits for its thread. The join is needed in
	// either case: destroying a std::thread that is still joinable ends the program.
	~EditorRun()
	{
		if (UIWindow* window = OpenExpressionEditor())
			(void)window->PostWhat(kExpressionDone);
		fThread.join();
	}
	// Waits until the editor has opened, then sends a message and waits for the reply. What was
	// queued before it has been handled by then, so the window can be examined.
	UIWindow* Window()
	{
		EXPECT_TRUE(WaitUntil([] { return OpenExpressionEditor() != nullptr; }));
		UIWindow* window = OpenExpressionEditor();
		PMessage reply;
		if (window != nullptr)
			(void)window->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
		return window;
	}
	// Sends a command and returns once the editor has handled it, again by waiting for the reply
	// to a second message.
	void Post(uint32 what)
	{
		UIWindow* window = Window();
		ASSERT_NE(window, nullptr);
		(void)window->PostWhat(what);
		PMessage reply;
		(void)window->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
	}

private:
	std::thread fThread;
};

// Gives each row as value, bar and weight. A missing list yields no rows, which a comparison with
// the expected ones then shows.
Strings Rows(UIWindow* window)
{
	Strings rows;
	auto* list = dynamic_cast<UIList*>(window->FindElement("tag_list"));
	for (int32 i = 0; list != nullptr && i < list->CountItems(); i++) {
		auto* row = dynamic_cast<UIDoubleStringItem*>(list->ItemAt(i));
		rows.push_back(std::string(row->LeftText()) + "|" + row->RightText());
	}
	return rows;
}

// Takes the window's lock first and the hierarchy lock second. The inner block ends before Unlock,
// so the two are released in the opposite order.
void SetText(UIWindow* window, const char* name, const char* text)
{
	auto* field = dynamic_cast<UITextControl*>(window->FindElement(name));
	ASSERT_NE(field, nullptr);
	ASSERT_TRUE(window->Lock());
	{
		// The window thread paints the field under the hierarchy lock.
		UIHierarchyLocker locker(window);
		field->SetText(text);
	}
	window->Unlock();
}

}  // namespace

TEST_F(InspectorTest, TheExpressionEditorAddsTypedValuesWithTheirWeightsWhereTheSelectionIs)
{
	ExpressionList list;
	list.SetIntRange(1, 16, "%d");
	for (int32 value : {1, 2, 3, 4})
		list.InsertInt(value, 1, nullptr, -1);
	{
		EditorRun run(&list);
		UIWindow* window = run.Window();
		ASSERT_NE(window, nullptr);
		EXPECT_STREQ(window->Title(), "Expression Editor");
		auto* add = dynamic_cast<UIButton*>(window->FindElement("Add [1..16]:"));
		ASSERT_NE(add, nullptr);
		EXPECT_EQ(Rows(window), (Strings{"1|1", "2|1", "3|1", "4|1"}));

		// The second of four rows selected: the new value becomes the third; weight 0 is 1.
		auto* rows = dynamic_cast<UIList*>(window->FindElement("tag_list"));
		ASSERT_TRUE(window->Lock());
		{
			UIHierarchyLocker locker(window);
			rows->SelectItemAt(1);
		}
		window->Unlock();
		// 40 lies above the range of 1 to 16 and is brought down to 16, so the new third row reads
		// "16|1".
		SetText(window, "tagaddvalue", "40");
		SetText(window, "weightvalue", "0");
		run.Post(kExpressionAdd);
		EXPECT_EQ(Rows(window), (Strings{"1|1", "2|1", "16|1", "3|1", "4|1"}));
		ASSERT_TRUE(window->Lock());
		{
			UIHierarchyLocker locker(window);
			// With nothing selected the next value goes to the end: after five rows that is index
			// 5. The text "x" is no number and yields the lowest value allowed, 1.
			rows->DeselectAll();
		}
		window->Unlock();
		SetText(window, "tagaddvalue", "x");
		SetText(window, "weightvalue", "3");
		run.Post(kExpressionAdd);
		EXPECT_EQ(list.ItemAt(5)->fIntValue, 1);
		EXPECT_EQ(list.ItemAt(5)->fWeight, 3);
		run.Post(kExpressionRemoveAll);
		EXPECT_TRUE(Rows(window).empty());
	}
	EXPECT_EQ(list.CountItems(), 0);
	// The inner block has ended the first editor. None may be left open here, because the second
	// run finds its window through the same call.
	EXPECT_EQ(OpenExpressionEditor(), nullptr);

	// The ordered modes show no weights and no weight field; choices are offered by menu.
	ExpressionList ordered;
	ordered.SetMode(kSelectTopToBottom);
	ordered.AddChoiceText("Verse");
	ordered.AddChoiceText("Chorus");
	ordered.InsertText("Intro", 1, -1);
	// Declared after the list and therefore destroyed before it, so the editor has stopped by the
	// time the list goes.
	EditorRun run(&ordered);
	UIWindow* window = run.Window();
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(Rows(window), (Strings{"Intro|"}));
	// The weight field is hidden, not left out, so it can still be found by name.
	EXPECT_TRUE(window->FindElement("weightvalue")->IsHidden());
	ASSERT_NE(window->FindElement("tagaddmenu"), nullptr);
	// The menu has not been touched, so its first choice, "Verse", is added, and with no row
	// selected it goes after "Intro".
	run.Post(kExpressionAdd);
	EXPECT_EQ(Rows(window), (Strings{"Intro|", "Verse|"}));
}
