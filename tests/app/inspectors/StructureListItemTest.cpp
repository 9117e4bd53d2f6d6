// The structure list's rows: the seven time formats of positions and lengths, drop-frame
// timecodes, the annotation of a unit's own and host values, and a row drawn in its list with
// the modes of its inspector, the active view's colour and nothing for a removed unit.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/controls/ControllerTestSupport.h"
#include "app/inspectors/StructureTimeText.h"
#include "app/inspectors/UIStructureListItem.h"
#include "app/songview/Timecode.h"
#include "composition/CompositionServices.h"
#include "composition/StructureUnit.h"
#include "framework/PContext.h"
#include "graphics/PBitmap.h"
#include "ui/containers/UIList.h"

#include "InspectorTestSupport.h"

using namespace inspectortest;

namespace {

StructureUnit* AddUnit(StructureUnit* parent, const char* name, int32 length = 0)
{
	auto* unit = new StructureUnit;
	unit->SetName(name);
	unit->fLength = length;
	parent->AppendChild(unit);
	return unit;
}

std::string Time(int32 format, int32 start, int32 length, bool duration, const Composition* song,
	int32 beatsPerBar = 4)
{
	char text[64];
	FormatStructureTime(text, sizeof(text), format, start, length, duration, song, beatsPerBar,
		AudioSampleRate());
	return text;
}

std::string Annotation(StructureUnit* unit, bool withHosts = true)
{
	char text[256];
	BuildUnitAnnotation(unit, withHosts, text, sizeof(text));
	return text;
}

// A song at a constant 120 beats a minute (a beat is half a second), three beats a bar: a verse
// of two fragments, "Intro" of two beats and "Theme" of sixteen.
struct SongData {
	SongData()
	{
		root = editor.composition->RootUnit();
		root->fTempo = 120;
		root->fBeatsPerBar = 3;
		verse = AddUnit(root, "Verse1");
		first = AddUnit(verse, "Intro", 512);
		second = AddUnit(verse, "Theme", 4096);
		editor.composition->InvalidateStructure();
		editor.composition->UpdateStructure();
		editor.composition->BuildTempoMap();
	}

	TestEditor editor;
	StructureUnit* root = nullptr;
	StructureUnit* verse = nullptr;
	StructureUnit* first = nullptr;
	StructureUnit* second = nullptr;
};

class StructureSong : public testing::Test {
protected:
	SongData song;
};

}  // namespace

TEST(StructureTimeText, TimecodesCountDropFramesAsTheStandardDoes)
{
	const struct {
		uint64 hundredths;
		int32 rate;
		const char* expected;
	} cases[] = {
		{100, 25, "00:00:01:00"},
		{125, 25, "00:00:01:06"},
		{6000, 29, "00:01:00:02"},
		{59940, 29, "00:10:00:00"},
		{0, 29, "00:00:00:00"},
		{12345, 100, "00:02:03:45"},
		{360000, 30, "01:00:00:00"},
	};
	for (const auto& test : cases) {
		char text[64];
		(void)Timecode::Format(text, sizeof(text), (int64)test.hundredths, test.rate);
		EXPECT_STREQ(text, test.expected) << test.hundredths << " at " << test.rate;
	}
}

TEST_F(StructureSong, PositionsAndLengthsInEveryFormat)
{
	const Composition* composition = song.editor.composition;
	const struct {
		int32 format;
		int32 start;
		int32 length;
		bool duration;
		const char* expected;
	} cases[] = {
		{kTimeBeats, 0, 0, false, "1"},
		{kTimeBeats, 2048, 0, false, "9"},
		{kTimeBeats, 0, 4096, true, "16"},
		// Measures of the root's three beats, whatever the unit has.
		{kTimeMeasuresBeats, 1024, 0, false, "2.2"},
		{kTimeMeasuresBeats, 0, 1792, true, "2.1"},
		{kTimeClock, 512, 0, false, "00:00:01:00"},
		{kTimeSmpte25, 512, 0, false, "00:00:01:00"},
		{kTimeSmpte25, 640, 0, false, "00:00:01:06"},
		{kTimeSmpte24, 640, 0, false, "00:00:01:06"},
		{kTimeSmpte30, 640, 0, false, "00:00:01:07"},
		{7, 640, 0, false, "00:00:01:07"},
		{kTimeClock, 512, 1024, true, "00:00:02:00"},
	};
	for (const auto& test : cases) {
		EXPECT_EQ(Time(test.format, test.start, test.length, test.duration, composition, 3),
			test.expected)
			<< test.format << " " << test.start << " " << test.length;
	}
}

TEST_F(StructureSong, AnnotationsShowTheUnitsOwnValuesAndItsHosts)
{
	StructureUnit* unit = song.first;
	EXPECT_EQ(Annotation(unit), "");
	unit->fTempo = 120;
	EXPECT_EQ(Annotation(unit), "120 BPM");
	unit->fTempo = 97.5f;
	unit->fBeatsPerBar = 3;
	EXPECT_EQ(Annotation(unit), "97.50 BPM, 3/X");
	unit->fTempo = -2;
	unit->fBeatsPerBar = 0;
	song.verse->fTempo = 90;
	EXPECT_EQ(Annotation(unit), "Host Tempo(90 BPM)");
	// Hosts are named only when drawn.
	EXPECT_EQ(Annotation(unit, false), "");

	// Without any signature above, the host's is the default four.
	Composition alone;
	StructureUnit* lone = AddUnit(alone.RootUnit(), "Lone");
	lone->fBeatsPerBar = -2;
	const int16 major[] = {0, 2, 4, 5, 7, 9, 11};
	lone->fScale = Scale("Major", 7, major);
	lone->fScale.SetRoot(0);
	EXPECT_EQ(Annotation(lone), "C Major, Host Sig(4/X)");
}

class StructureItemTest : public ControllerTest {
protected:
	// The list of the structure inspector with rows for the two fragments, drawn once.
	void Show(int32 positionMode, int32 lengthMode)
	{
		inspector.SetInt32(kPositionModeState, positionMode);
		inspector.SetInt32(kLengthModeState, lengthMode);
		if (list == nullptr) {
			list = new UIList(PRect(0, 0, 300, 200), "structure", 0, nullptr);
			list->SetTarget(&inspector);
			intro = new UIStructureListItem(song.first);
			theme = new UIStructureListItem(song.second);
			list->AddItem(intro);
			list->AddItem(theme);
			Attach(list, PRect(10, 10, 310, 210));
		}
		Redraw();
	}
	void Redraw()
	{
		Window()->InvalidateAll();
		Window()->UpdateNow();
		Headless().Idle();
	}
	int32 CountPixels(const UIElement* row, uint32 colour)
	{
		EXPECT_TRUE(Window()->LockHierarchy());
		const PRect f = row->Frame();
		int32 n = 0;
		for (float y = f.top; y < f.bottom; y++) {
			for (float x = f.left; x < f.right; x++)
				n += Window()->BackView()->GetPixel(x, y) == colour ? 1 : 0;
		}
		Window()->UnlockHierarchy();
		return n;
	}

	SongData song;
	Context inspector{nullptr, "structureinspector", false};
	UIList* list = nullptr;
	UIStructureListItem* intro = nullptr;
	UIStructureListItem* theme = nullptr;
};

TEST_F(StructureItemTest, RowsWriteTheirTextsInTheInspectorsModes)
{
	Show(kTimeBeats, kTimeBeats);
	EXPECT_STREQ(theme->NameText(), "Theme (16)");
	EXPECT_STREQ(theme->PositionText(), "3");
	Show(kTimeMeasuresBeats, kTimeHidden);
	EXPECT_STREQ(theme->NameText(), "Theme");
	EXPECT_STREQ(theme->PositionText(), "1.3");
	Show(kTimeClock, kTimeClock);
	EXPECT_STREQ(theme->NameText(), "Theme (00:00:08:00)");
	EXPECT_STREQ(theme->PositionText(), "00:00:01:00");

	// A fragment with nothing of its own is one line high; an annotation adds a second.
	float width, oneLine, twoLines;
	intro->GetPreferredSize(&width, &oneLine);
	EXPECT_EQ(intro->AnnotationText(), nullptr);
	song.second->fTempo = 100;
	UIStructureListItem annotated(song.second);
	annotated.CalcPreferredSize();
	annotated.GetPreferredSize(&width, &twoLines);
	EXPECT_STREQ(annotated.AnnotationText(), " (100 BPM)");
	EXPECT_GT(twoLines, oneLine * 1.6f);
	EXPECT_GT(annotated.AnnotationOffset(), annotated.NameOffset());
}

TEST_F(StructureItemTest, TheActiveViewIsNamedInItsColourAndARemovedUnitIsNotDrawn)
{
	song.editor.activeUnit = song.second;
	Show(kTimeBeats, kTimeBeats);
	EXPECT_GT(CountPixels(theme, UIStructureListItem::kActiveViewColour), 0);
	EXPECT_EQ(CountPixels(intro, UIStructureListItem::kActiveViewColour), 0);
	ASSERT_TRUE(Window()->LockHierarchy());
	theme->Select();
	Window()->UnlockHierarchy();
	Redraw();
	EXPECT_GT(CountPixels(theme, UIStructureListItem::kActiveViewSelectedColour), 0);

	// Taken out of the song: the row stays empty until the list is filled again.
	const std::string before = theme->NameText();
	ASSERT_TRUE(song.verse->RemoveChild(song.second));
	Show(kTimeBeats, kTimeHidden);
	EXPECT_EQ(theme->NameText(), before);
	EXPECT_EQ(CountPixels(theme, UIStructureListItem::kActiveViewSelectedColour), 0);
	delete song.second;
}
