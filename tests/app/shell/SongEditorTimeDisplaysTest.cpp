// The song editor's two time displays on the started editor: every one of the thirteen formats
// shows the play position at the song's start, at bar lines, past a change of meter and tempo
// and at the song's end, and a position typed into the display in its format moves the cursor
// there; an empty or cancelled entry leaves it where it was.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/inspectors/TimeFormats.h"
#include "app/inspectors/UITimelineInspector.h"
#include "app/songeditor/SongEditorContext.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PLocker.h"
#include "ui/controls/UIButton.h"
#include "ui/core/EditBox.h"
#include "ui/core/UIEditText.h"
#include "ui/core/UIWindow.h"

#include "SoundTestSupport.h"

namespace {

constexpr int32 kBeat = 256;
// Two bars of 4/4 at 120 beats a minute (4 s), then two of 3/4 at 60 (6 s).
constexpr int32 kSlowStart = 8 * kBeat;
constexpr int32 kSongEnd = kSlowStart + 6 * kBeat;

StructureUnit* AddUnit(StructureUnit* parent, const char* name, int32 length)
{
	StructureUnit* unit = new StructureUnit;
	unit->SetName(name);
	unit->fLength = length;
	parent->AppendChild(unit);
	return unit;
}

void MakeSong(Composition* composition)
{
	PAutoLocker structure(composition->RenderLocker());
	StructureUnit* root = composition->RootUnit();
	while (root->CountChildren() > 0) {
		StructureUnit* child = root->ChildAt(0);
		(void)root->RemoveChild(child);
		delete child;
	}
	root->fBeatsPerBar = 4;
	root->fTempo = 120.0f;
	StructureUnit* fast = AddUnit(root, "Verse1", 0);
	StructureUnit* line = AddUnit(fast, "Line1", 0);
	AddUnit(line, "A", 4 * kBeat);
	AddUnit(line, "B", 4 * kBeat);
	StructureUnit* slow = AddUnit(root, "Verse2", 0);
	slow->fBeatsPerBar = 3;
	slow->fTempo = 60.0f;
	line = AddUnit(slow, "Line2", 0);
	AddUnit(line, "C", 3 * kBeat);
	AddUnit(line, "D", 3 * kBeat);
	composition->InvalidateStructure();
	composition->UpdateStructure();
}

// Work on the window's looper thread with its lock held, as a handler runs; returns at once
// (the work may wait in an edit box).
void PostToLooper(UIWindow* window, std::function<void()> work)
{
	auto* job = new std::function<void()>(std::move(work));
	PMessage message(FourCC('j', 'o', 'b', '!'));
	message.SetCallback(
		[](void* cookie, PMessage*) {
			auto* run = static_cast<std::function<void()>*>(cookie);
			(*run)();
			delete run;
			return true;
		},
		job);
	ASSERT_EQ(window->PostMessage(&message), P_OK);
}

class SongEditorTimeDisplaysTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fProgram.Start());
		ASSERT_NE(Context(), nullptr);
		ASSERT_NE(TimelineInspector(), nullptr);
		if (LockSongForTest(Editor())) {
			MakeSong(Editor()->CurrentComposition());
			UnlockSongForTest(Editor());
		}
	}

	void TearDown() override
	{
		if (Editor() != nullptr && Editor()->HasUnsavedChanges())
			PushAlertAnswer(1);
		EXPECT_TRUE(fProgram.Quit());
	}

	EditorWindow* Editor() const { return fProgram.Editor(); }
	SongEditorContext* Context() const
	{
		return Editor() != nullptr ? Editor()->SongEditor() : nullptr;
	}
	UIWindow* Window() const { return Editor()->Window(); }
	SongView* View() const { return Context()->SongView(); }
	UIButton* Display(bool primary) const
	{
		return Context()->Controls().timeDisplays[primary ? 0 : 1];
	}

	static void SetFormat(int32 format)
	{
		if (format < kFirstSecondaryTimeFormat)
			TimelineInspector()->SetPrimaryFormat(format);
		else
			TimelineInspector()->SetSecondaryFormat(format);
	}

	// The display's text with the cursor at the tick, as the song view shows it when the cursor
	// moves.
	std::string Shown(int32 format, int32 tick)
	{
		SetFormat(format);
		std::string shown;
		RunOnLooper(Window(), [&] {
			View()->SetTimelinePosition(tick, false, false);
			Context()->UpdateTimeDisplays(-1);
			shown = Display(format < kFirstSecondaryTimeFormat)->Label();
		});
		return shown;
	}

	// Clicks the format's display and types the text into its edit box, then Enter (or Escape);
	// returns the cursor's position once the box closed.
	int32 Typed(int32 format, const std::string& text, bool accept = true)
	{
		SetFormat(format);
		const bool primary = format < kFirstSecondaryTimeFormat;
		PostToLooper(Window(), [this, primary] {
			PMessage click(primary ? kSongEditorPrimaryTime : kSongEditorSecondaryTime);
			(void)Context()->MessageReceived(&click);
		});
		EditBoxRequest* request = nullptr;
		EXPECT_TRUE(WaitUntil([&] {
			request = Window()->OpenEditBox();
			return request != nullptr && request->Box() != nullptr;
		})) << "no edit box over the display";
		if (request == nullptr || request->Box() == nullptr)
			return INT32_MIN;
		// The box opens with the shown position selected: what is typed replaces it.
		if (!text.empty())
			request->Box()->PostText(text.c_str());
		else
			request->Box()->PostKey(kKeyBackspace, UIModifier::kNone);
		request->Box()->PostKey(accept ? kKeyEnter : kKeyEscape, UIModifier::kNone);
		if (!WaitUntil([&] { return Window()->OpenEditBox() == nullptr; })) {
			ADD_FAILURE() << "the edit box stays open";
			(void)CloseEditBox(request);
		}
		RunOnLooper(Window(), [] {});
		return View()->TimelinePosition();
	}

	HeadlessProgram fProgram;
};

}  // namespace

TEST_F(SongEditorTimeDisplaysTest, EveryFormatShowsAndTakesThePositionsThatMatter)
{
	struct Case {
		int32 format;
		int32 tick;
		const char* text;
		// Whether the text typed back names the tick itself: a frame that starts between two
		// ticks names the one before it.
		bool typedBack = true;
	};
	const Case cases[] = {
		// The song's start.
		{kTimeBeatsHundredths, 0, "1.00"},
		{kTimeBeatsTicks, 0, "1.000"},
		{kTimeMeasuresBeatsHundredths, 0, "1.1.00"},
		{kTimeMeasuresBeatsTicks, 0, "1.1.000"},
		{kTimeMeasuresBeats16thsTicks, 0, "0001.01.01.00"},
		{kTimeMinutesHundredths, 0, "0:00.00"},
		{kTimeMinutesThousandths, 0, "0:00.000"},
		{kTimeHoursHundredths, 0, "00:00:00.00"},
		{kTimeHoursThousandths, 0, "00:00:00.000"},
		{kTimeSmpte24Fps, 0, "00:00:00:00"},
		{kTimeSmpte25Fps, 0, "00:00:00:00"},
		{kTimeSmpte2997Fps, 0, "00:00:00:00"},
		{kTimeSmpte30Fps, 0, "00:00:00:00"},
		// Within the first beat and at the second bar line.
		{kTimeBeatsHundredths, 384, "2.50"},
		{kTimeMeasuresBeatsHundredths, 128, "1.1.50"},
		{kTimeMeasuresBeats16thsTicks, 100, "0001.01.02.36"},
		{kTimeBeatsTicks, 4 * kBeat, "5.000"},
		{kTimeMeasuresBeatsTicks, 4 * kBeat, "2.1.000"},
		{kTimeMeasuresBeats16thsTicks, 4 * kBeat + 64, "0002.01.02.00"},
		{kTimeSmpte24Fps, 128, "00:00:00:06"},
		{kTimeSmpte25Fps, 128, "00:00:00:06", false},
		{kTimeSmpte30Fps, 128, "00:00:00:07", false},
		// Where the meter and the tempo change: measures keep counting the song's own meter,
		// the clock slows down.
		{kTimeMeasuresBeatsTicks, kSlowStart, "3.1.000"},
		{kTimeMeasuresBeatsTicks, kSlowStart + 3 * kBeat, "3.4.000"},
		{kTimeHoursThousandths, kSlowStart, "00:00:04.000"},
		{kTimeMinutesThousandths, kSlowStart + kBeat, "0:05.000"},
		{kTimeMinutesHundredths, kSlowStart + kBeat / 2, "0:04.50"},
		// The song's end.
		{kTimeBeatsTicks, kSongEnd, "15.000"},
		{kTimeMeasuresBeats16thsTicks, kSongEnd, "0004.03.01.00"},
		{kTimeMinutesHundredths, kSongEnd, "0:10.00"},
		{kTimeHoursHundredths, kSongEnd, "00:00:10.00"},
		{kTimeSmpte25Fps, kSongEnd, "00:00:10:00"},
		{kTimeSmpte2997Fps, kSongEnd, "00:00:10:00"},
		{kTimeSmpte30Fps, kSongEnd, "00:00:10:00"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(std::string(TimecodeFormatName(test.format)) + " " + test.text);
		EXPECT_EQ(Shown(test.format, test.tick), test.text);
		if (!test.typedBack)
			continue;
		// Typed back into the display, from elsewhere in the song: the cursor goes there and
		// the display shows the text again.
		(void)Shown(test.format, test.tick == kBeat ? 2 * kBeat : kBeat);
		EXPECT_EQ(Typed(test.format, test.text), test.tick);
		EXPECT_STREQ(Display(test.format < kFirstSecondaryTimeFormat)->Label(), test.text);
	}
}

TEST_F(SongEditorTimeDisplaysTest,
	TypedPositionsOutsideTheFieldsAreLimitedAndBadEntriesChangeNothing)
{
	struct Entry {
		int32 format;
		const char* text;
		int32 tick;
	};
	const Entry entries[] = {
		// Ticks, hundredths and sixteenths beyond their field are limited.
		{kTimeBeatsTicks, "1.300", 255},
		{kTimeMeasuresBeatsHundredths, "1.1.250", 99 * kBeat / 100},
		{kTimeMeasuresBeats16thsTicks, "1.1.9.99", 3 * 64 + 63},
		// A minus sign only separates; the position stays where the fields put it.
		{kTimeBeatsTicks, "-3.010", 2 * kBeat + 10},
		// Text without digits names measure 0, beat 0: a bar and a beat before the start.
		{kTimeMeasuresBeatsTicks, "bar", -5 * kBeat},
		// Six frames are 240 ms, between ticks 122 and 123.
		{kTimeSmpte25Fps, "00:00:00:06", 122},
		// Past the song's end, in clock time: the slow tempo goes on.
		{kTimeHoursThousandths, "00:00:12.000", kSongEnd + 2 * kBeat},
		// Far beyond any song: the largest position, no overflow.
		{kTimeMeasuresBeatsTicks, "99999999999999999999.1", INT32_MAX},
	};
	for (const Entry& entry : entries) {
		SCOPED_TRACE(std::string(TimecodeFormatName(entry.format)) + " " + entry.text);
		(void)Shown(entry.format, kBeat);
		EXPECT_EQ(Typed(entry.format, entry.text), entry.tick);
		char text[kTimecodeTextSize];
		EXPECT_STREQ(Display(entry.format < kFirstSecondaryTimeFormat)->Label(),
			FormatTimecode(text, sizeof(text), entry.tick, entry.format));
	}

	// An empty entry and a cancelled one leave the cursor and both displays as they were.
	SetFormat(kTimeMeasuresBeatsTicks);
	SetFormat(kTimeMinutesThousandths);
	for (bool primary : {true, false}) {
		const int32 format = primary ? kTimeMeasuresBeatsTicks : kTimeMinutesThousandths;
		EXPECT_EQ(Shown(format, kSlowStart), primary ? "3.1.000" : "0:04.000");
		EXPECT_EQ(Typed(format, ""), kSlowStart);
		EXPECT_EQ(Typed(format, "2.1.000", false), kSlowStart);
		EXPECT_STREQ(Display(true)->Label(), "3.1.000");
		EXPECT_STREQ(Display(false)->Label(), "0:04.000");
	}
}
