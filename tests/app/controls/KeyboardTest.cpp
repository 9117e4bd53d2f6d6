// The piano keyboard: its geometry for note ranges and key heights, the note under a point,
// clicks on an editable keyboard, and the key colours it draws.
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/UIKeyboard.h"
#include "framework/PList.h"

#include "ControllerTestSupport.h"

TEST(KeyboardGeometry, WholeOctavesAtTheKeyHeight)
{
	const struct {
		int32 lowest, highest, height;
		int32 white, black, blackLength;
		float width;
	} cases[] = {
		{0, 35, 48, 12, 9, 32, 252},
		{0, 12, 48, 12, 9, 32, 168},  // C-1 .. B0: two octaves
		{0, 11, 48, 12, 9, 32, 84},
		{120, 127, 48, 12, 9, 32, 84},  // octave 10 keeps a whole octave's width
		{0, 35, 24, 6, 4, 16, 126},
	};
	for (const auto& test : cases) {
		UIKeyboard keyboard(test.lowest, test.highest, test.height, false);
		EXPECT_EQ(keyboard.WhiteKeyWidth(), test.white);
		EXPECT_EQ(keyboard.BlackKeyWidth(), test.black);
		EXPECT_EQ(keyboard.BlackKeyLength(), test.blackLength);
		float width = 0, height = 0;
		keyboard.GetPreferredSize(&width, &height);
		EXPECT_EQ(width, test.width) << test.lowest << ".." << test.highest;
		EXPECT_EQ(height, (float)test.height);
		EXPECT_EQ(keyboard.Frame().Width(), test.width);
	}
	UIKeyboard keyboard(0, 35, 48, false);
	keyboard.SetNoteRange(0, 11);
	EXPECT_EQ(keyboard.Frame().Width(), 84);
}

TEST(KeyboardGeometry, NoteUnderAPoint)
{
	UIKeyboard keyboard(0, 35, 48, false);
	const struct {
		float x, y;
		int32 note;
	} cases[] = {
		{14, 10, 1},     // 2 px into D, near the top: the black key left of it
		{14, 40, 2},     // lower down: D itself
		{2, 10, 0},      // C has no black key on its left
		{38, 10, 5},     // nor has F
		{11, 10, 1},     // the right edge of C: C sharp
		{35, 10, 4},     // E has no black key on its right
		{46, 10, 6},     // F's right edge: F sharp
		{182, 10, 25},   // the third octave
		{253, 40, 255},  // past the last octave shown
		{-1, 40, 255},
	};
	for (const auto& test : cases)
		EXPECT_EQ(keyboard.NoteAt(test.x, test.y), test.note) << test.x << "," << test.y;
}

TEST_F(ControllerTest, AnEditableKeyboardTogglesTheClickedNote)
{
	UIKeyboard* editable = AttachLaidOut(new UIKeyboard(0, 11, 48, true), PPoint(10, 10));
	UIKeyboard* fixed = AttachLaidOut(new UIKeyboard(0, 11, 48, false), PPoint(10, 100));
	Click(PPoint(24, 50));  // D
	Click(PPoint(24, 20));  // C sharp
	EXPECT_EQ(MarkedNotes(editable), (std::vector<int32>{1, 2}));
	Click(PPoint(24, 50));
	EXPECT_EQ(MarkedNotes(editable), (std::vector<int32>{1}));
	Click(PPoint(24, 140));
	EXPECT_TRUE(MarkedNotes(fixed).empty());
}

TEST(KeyboardDrawing, MarksHighlightRootAndTheDisabledFace)
{
	UIKeyboard keyboard(0, 11, 48, false);
	keyboard.SetMarked(2, true);
	keyboard.SetMarked(4, true);
	keyboard.SetHighlightNote(4, true);
	keyboard.SetRootNote(4, true);  // the root's colours win
	keyboard.SetHighlightNote(1, true);
	TestCanvas canvas(100, 60, 0xFF123456);
	keyboard.Draw(&canvas.bitmap);
	EXPECT_EQ(canvas.At(6, 40), 0xFFFFFFFFu);   // C
	EXPECT_EQ(canvas.At(12, 40), 0xFFAAAAAAu);  // the line between C and D
	EXPECT_EQ(canvas.At(18, 40), 0xFFAACCAAu);  // D, marked
	EXPECT_EQ(canvas.At(30, 40), 0xFF666688u);  // E, root
	EXPECT_EQ(canvas.At(9, 10), 0xFF224444u);   // C sharp's body, highlighted
	EXPECT_EQ(canvas.At(12, 10), 0xFF224444u);  // with a plain top face
	EXPECT_EQ(canvas.At(45, 10), 0xFF000000u);  // F sharp's body
	EXPECT_NE(canvas.At(48, 10), 0xFF000000u);  // its lit top face

	keyboard.SetEnabled(false);
	keyboard.ClearMarks();
	keyboard.SetHighlightNote(0, false);
	keyboard.SetRootNote(0, false);
	keyboard.Draw(&canvas.bitmap);
	EXPECT_EQ(canvas.At(6, 40), 0xFFFFFFFFu);
	EXPECT_EQ(canvas.At(9, 10), 0xFF7F7F7Fu);

	// Octave 10 ends at G9: no A and no G sharp are drawn.
	UIKeyboard top(120, 127, 48, false);
	TestCanvas last(100, 60, 0xFF123456);
	top.Draw(&last.bitmap);
	EXPECT_EQ(last.At(55, 40), 0xFFFFFFFFu);
	EXPECT_EQ(last.At(65, 40), 0xFF123456u);
	EXPECT_EQ(last.At(45, 10), 0xFF000000u);
	EXPECT_EQ(last.At(57, 10), 0xFFFFFFFFu);
}
