// The browser panel base: opening and closing by the toolbar's message, the fades, the panel
// stacks, the events, the header row, the separator, and the drags that leave every panel.
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/containers/UIList.h"
#include "ui/core/UIRoundedBackground.h"

#include "BrowserDrags.h"
#include "PanelTestSupport.h"
#include "UIPhraseDBLayer.h"

namespace {

// Hears the events of the browsers as a song editor would.
class EventListener : public Context {
public:
	EventListener(Context* parent, const char* pattern) : Context(parent, "listener", false)
	{
		// Subscribes itself for one pattern, so a listener for "BrowserOpened" hears nothing of
		// closing. It must exist before the action whose event it is to catch.
		SubscribeEvent(pattern, nullptr, this);
	}
	bool MessageReceived(PMessage* message) override
	{
		if (message->what != P_CONTEXT_EVENT)
			return false;
		const char* object = message->GetString("objname");
		// An event without an object name is noted as "-", since adding a null pointer to a
		// std::string is undefined. A normal entry reads "BrowserOpened PhraseDB".
		fHeard.push_back(std::string(message->GetString("name")) + " " + (object ? object : "-"));
		fObjects.push_back(message->GetPointer("object"));
		return true;
	}
	std::vector<std::string> fHeard;
	// Runs parallel to fHeard: the same index describes the same event. The pointers are only
	// compared, not owned.
	std::vector<void*> fObjects;
};

}  // namespace

TEST_F(PanelTest, TheToolbarsMessageOpensAndClosesAPanelOnEitherSide)
{
	EventListener opened(&fEditor->fRoot, "BrowserOpened");
	EventListener closed(&fEditor->fRoot, "BrowserClosed");
	UIDBLayer* phrases = Panel("PhraseDB");
	ASSERT_NE(phrases, nullptr);
	EXPECT_FALSE(phrases->IsOpen());

	Toggle("PhraseDB", UIMouseButton::kPrimary);
	ASSERT_TRUE(phrases->IsOpen());
	const PRect client = Window()->ClientRect();
	PRect frame = phrases->Background()->Frame();
	EXPECT_EQ(frame.left, 0);
	EXPECT_EQ(frame.top, 64);
	// The panel starts 64 below the top and takes all the height that remains.
	EXPECT_EQ(frame.Height(), client.Height() - 64);
	EXPECT_EQ(opened.fHeard, (std::vector<std::string>{"BrowserOpened PhraseDB"}));
	EXPECT_EQ(opened.fObjects[0], phrases);
	// The fade starts transparent and ends at the panel's transparency.
	EXPECT_LT(LayerAlpha(phrases), 0.5f);
	FinishAnimations();
	EXPECT_FLOAT_EQ(LayerAlpha(phrases), 0.9f);

	// "Open" on an open panel changes nothing and says nothing.
	Send(phrases, kBrowserOpen);
	EXPECT_EQ(opened.fHeard.size(), 1u);

	Toggle("PhraseDB", UIMouseButton::kPrimary);
	EXPECT_FALSE(phrases->IsOpen());
	EXPECT_EQ(closed.fHeard, (std::vector<std::string>{"BrowserClosed PhraseDB"}));
	EXPECT_EQ(closed.fObjects[0], phrases);
	FinishAnimations();
	// -1 lies outside the range of an alpha, so it cannot be mistaken for a layer that has merely
	// faded to 0.
	EXPECT_EQ(LayerAlpha(phrases), -1);
	// Closing a closed panel only says so again.
	Send(phrases, kBrowserClose);
	EXPECT_EQ(closed.fHeard.size(), 2u);

	// Any other press opens it on the right.
	Toggle("PhraseDB", UIMouseButton::kSecondary);
	frame = phrases->Background()->Frame();
	EXPECT_EQ(frame.right, client.Width());
	EXPECT_TRUE(fEditor->fLeft.empty());
	EXPECT_EQ(fEditor->fRight.size(), 1u);
	// An unknown panel name is reported by the return value.
	EXPECT_FALSE(
		OpenCloseBrowserPanel(&fEditor->fRoot, "NoSuchDB", Window(), UIMouseButton::kPrimary));
}

TEST_F(PanelTest, PanelsStackFromTheEdgeAndReopeningWhileFadingOutLeavesOneLayer)
{
	for (const char* name : {"ScaleDB", "ChordDB", "ProgressionDB", "InstrumentDB"})
		Toggle(name, UIMouseButton::kPrimary);
	UIDBLayer* third = Panel("ProgressionDB");
	UIDBLayer* fourth = Panel("InstrumentDB");
	// Panels opened on one side stand side by side in the order of opening, each starting where
	// the one before it ends.
	EXPECT_EQ(fourth->Background()->Frame().left, third->Background()->Frame().right);
	EXPECT_EQ(fourth->Background()->Frame().top, 64);
	EXPECT_EQ(fEditor->fLeft.size(), 4u);

	// Closed and opened again before the fade ends: one layer holds the panel.
	fEditor->fRoot.SetInt32("paneloutanimation", 5000000);
	Toggle("ChordDB", UIMouseButton::kPrimary);
	// A closed panel leaves the stack at once, from 4 to 3, although its layer is still fading
	// out.
	EXPECT_EQ(fEditor->fLeft.size(), 3u);
	Toggle("ChordDB", UIMouseButton::kPrimary);
	ASSERT_TRUE(Window()->LockHierarchy());
	int32 holding = 0;
	UIDBLayer* chords = Panel("ChordDB");
	// Layers are matched by the element they hold. If reopening added a layer while the old one
	// still faded, the sum would be 2.
	for (int32 i = 0; i < Window()->CountLayers(); i++)
		holding += Window()->LayerAt(i)->element == chords->Background() ? 1 : 0;
	Window()->UnlockHierarchy();
	EXPECT_EQ(holding, 1);
	FinishAnimations();
	EXPECT_TRUE(chords->IsOpen());
	// The reopened panel must end at full panel alpha; an old fade-out still at work would pull it
	// down.
	EXPECT_FLOAT_EQ(LayerAlpha(chords), 0.9f);

	// A fade time of 0 animates for a microsecond, without dividing by zero.
	fEditor->fRoot.SetInt32("panelinanimation", 0);
	Toggle("PhraseDB", UIMouseButton::kSecondary);
	// Its microsecond passes.
	std::this_thread::sleep_for(std::chrono::milliseconds(2));
	// Two milliseconds are far more than the microsecond, so this step already finds the fade at
	// its end.
	StepWindowAnimations(Window());
	EXPECT_FLOAT_EQ(LayerAlpha(Panel("PhraseDB")), 0.9f);

	// The move buttons put the panel at the front of either stack.
	Send(fourth, kBrowserMoveRight);
	// PhraseDB already stands on the right, so being first shows that the moved panel was put
	// before it. The same holds on the left, where three panels remain.
	EXPECT_EQ(fEditor->fRight.front(), fourth);
	Send(fourth, kBrowserMoveLeft);
	EXPECT_EQ(fEditor->fLeft.front(), fourth);
}

TEST_F(PanelTest, EveryHeaderHoldsTheOptionsFieldButTheVariationsPanelsAPlainElement)
{
	for (const char* name : kBrowserPanelNames) {
		UIDBLayer* panel = Panel(name);
		ASSERT_NE(panel, nullptr) << name;
		UIElement* header = panel->Background()->ChildAt(0);
		ASSERT_NE(header, nullptr) << name;
		UIElement* third = header->ChildAt(2);
		// The plain element keeps the third place in the header occupied, so the children have the
		// same indexes in every panel.
		if (strcmp(name, "VariationDB") == 0) {
			EXPECT_STREQ(third->Name(), "");
			EXPECT_EQ(third->Frame().Width(), 1) << name;
			EXPECT_EQ(panel->Background()->FindChild("dbview"), nullptr);
		} else {
			EXPECT_STREQ(third->Name(), "dbview") << name;
			float minWidth, maxWidth, minHeight, maxHeight;
			third->GetDeclaredSizing(&minWidth, &maxWidth, &minHeight, &maxHeight);
			EXPECT_EQ(minWidth, 32) << name;
			EXPECT_EQ(maxHeight, 20) << name;
		}
	}
	EXPECT_STREQ(Panel("PhraseDB")->Background()->Name(), "phrasedbeditor");
	EXPECT_STREQ(Panel("VariationDB")->Background()->Name(), "modificatordbeditor");
}

TEST_F(PanelTest, ASeparatorDrawsItsLineInItsSixthAndSeventhRowsWhateverItsWidth)
{
	// The separator is never given a parent, so the test does the sizing and layout itself before
	// drawing and deletes the element at the end.
	UIElement* separator = Panel("ScaleDB")->CreateSeparator();
	for (float width : {40.0f, 300.0f}) {
		separator->CalcSizeLimits(true);
		float minHeight, maxHeight;
		separator->GetSizing(nullptr, nullptr, &minHeight, &maxHeight, nullptr, nullptr);
		EXPECT_EQ(minHeight, 12);
		EXPECT_EQ(maxHeight, 12);
		separator->MoveTo(PPoint(0, 0), false);
		separator->ResizeTo(width, 12, false);
		separator->Layout(width, 12, false);
		// Starts as all zeros, so any other value was drawn. The vector is declared before the
		// bitmap that draws into its memory and thus outlives it.
		std::vector<uint32> pixels((size_t)width * 12, 0);
		PBitmap bitmap(PRect(0, 0, width, 12), 4, pixels.data());
		separator->Draw(&bitmap);
		for (int32 row = 0; row < 12; row++) {
			// Samples the middle column: at width 40, row 5 reads pixel 5 * 40 + 20 = 220. Rows
			// count from 0, so 5 and 6 are the sixth and seventh, and the other ten must stay
			// untouched.
			const uint32 pixel = pixels[(size_t)row * (size_t)width + (size_t)width / 2];
			EXPECT_EQ(pixel != 0, row == 5 || row == 6) << "row " << row << " width " << width;
		}
	}
	delete separator;
}

TEST_F(PanelTest, EveryDragFromABrowserCarriesTheRecordAndItsPayload)
{
	struct Case {
		const char* panel;
		uint32 what;
		const char* field;
	};
	const Case cases[] = {
		{"ScaleDB", kDragScale, "scale"},
		{"ChordDB", kDragChord, "chord"},
		{"ProgressionDB", kDragProgression, "chordprogression"},
		{"PhraseDB", kDragPhrase, "phrase"},
		{"VariationDB", kDragVariation, "modificator"},
		{"InstrumentDB", kDragInstrument, "instrument"},
	};
	for (const Case& c : cases) {
		UIList* list = Panel(c.panel)->BrowserView()->recordList;
		UIListDragMessageHook hook = nullptr;
		list->GetDragMessageHook(&hook);
		ASSERT_NE(hook, nullptr) << c.panel;
		// The list calls the hook once per selected row with one message: the last row wins.
		std::vector<UIListItem*> rows;
		for (int32 i = 0; i < list->CountItems() && rows.size() < 3; i++) {
			// Rows without data are group rows and have no record to drag. Fewer than three
			// records will do, but not none.
			if (list->ItemAt(i)->Data() != nullptr)
				rows.push_back(list->ItemAt(i));
		}
		ASSERT_FALSE(rows.empty()) << c.panel;
		PMessage message(kListDragWhat);
		message.AddPointer("itemptr", rows[0]);
		for (UIListItem* row : rows)
			hook(list, row, &message);
		const DBRecord* last = static_cast<const DBRecord*>(rows.back()->Data());
		EXPECT_EQ(message.what, c.what) << c.panel;
		// The two names are "record" and the payload's field. The count shows that "itemptr" is
		// gone and that repeated calls for several rows leave no further names behind.
		EXPECT_EQ(message.CountNames(P_ANY_TYPE), 2) << c.panel;
		EXPECT_EQ(message.GetPointer("record"), last) << c.panel;
		EXPECT_EQ(message.GetPointer(c.field), last->fPayload) << c.panel;
	}
}

namespace {

// The lock guards the list because the drop handler may run on another thread while the test
// polls.
struct Dropped {
	std::mutex lock;
	std::vector<PMessage> messages;
};

bool RecordDrop(void* cookie, PMessage* message)
{
	Dropped* dropped = static_cast<Dropped*>(cookie);
	std::lock_guard<std::mutex> hold(dropped->lock);
	// Stores a copy, since the message need not outlive the call.
	dropped->messages.emplace_back(*message);
	return true;
}

}  // namespace

TEST_F(PanelTest, ARowDraggedOutOfAnOpenBrowserArrivesWhereItIsDropped)
{
	Dropped dropped;
	Window()->AddHandler(kDragScale, RecordDrop, &dropped);
	Toggle("ScaleDB", UIMouseButton::kPrimary);
	FinishAnimations();
	UIDBLayer* scales = Panel("ScaleDB");
	// The scale groups start collapsed.
	PMessage expand(kViewExpandAll);
	expand.AddPointer("context", scales->BrowserView());
	Send(scales, expand);
	Headless().Idle();
	UIList* list = scales->BrowserView()->recordList;
	int32 index = -1;
	for (int32 i = 0; i < list->CountItems() && index < 0; i++) {
		// A row inside a collapsed group has no valid frame, so this finds the first record that
		// can really be pressed.
		if (list->ItemAt(i)->Data() != nullptr && list->RowFrame(i).IsValid())
			index = i;
	}
	ASSERT_GE(index, 0);
	const DBRecord* record = static_cast<const DBRecord*>(list->ItemAt(index)->Data());
	const PRect row = list->RowFrame(index);
	const PPoint start(row.left + 30, std::floor((row.top + row.bottom) / 2));
	// A press held still (for the hold time) becomes a drag; the drop lands far right of the
	// panel, each step of the way seen by the drag's loop.
	Press(start);
	std::this_thread::sleep_for(std::chrono::milliseconds(400));
	for (int32 x = (int32)start.x; x < 700; x += 40) {
		// Counted before the move. One look may already be under way with the old position, so two
		// more are awaited to be sure that the drag has seen the new one.
		const int32 looks = Headless().Native()->PointerQueries();
		Hold(PPoint((float)x, 300));
		EXPECT_TRUE(WaitUntil([&] { return Headless().Native()->PointerQueries() >= looks + 2; }));
	}
	Release(PPoint(700, 300));
	ASSERT_TRUE(WaitUntil([&] {
		// Taken anew for each poll and released between them, otherwise the handler could never
		// add its message.
		std::lock_guard<std::mutex> hold(dropped.lock);
		return !dropped.messages.empty();
	}));
	// Lets pending messages through so that a second drop would be counted too. It comes before
	// the lock is taken, as a handler waiting for that lock would block the sync.
	Sync();
	std::lock_guard<std::mutex> hold(dropped.lock);
	ASSERT_EQ(dropped.messages.size(), 1u);
	const PMessage& drop = dropped.messages[0];
	EXPECT_EQ(drop.GetPointer("record"), record);
	EXPECT_EQ(drop.GetPointer("scale"), record->fPayload);
	PPoint point;
	ASSERT_EQ(drop.FindPoint("drop_point", &point), P_OK);
	EXPECT_NEAR(point.x, 700, 1);
	EXPECT_NEAR(point.y, 300, 1);
	// The handler holds a pointer to the local "dropped", so it is removed before that goes out of
	// scope.
	Window()->RemoveHandler(kDragScale);
}
