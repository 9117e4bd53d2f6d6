// The edit box's text model: caret and selection over UTF-8, and the editing keys.
#include "ui/core/UIEditText.h"

#include <string>

#include <gtest/gtest.h>

TEST(UIEditTextTest, CaretMovesByWholeCharacters)
{
	UIEditText text;
	text.SetText("a\xC3\xA9"
				 "b");
	// The caret is a byte offset, and SetText leaves it at the end. The é takes two of the 4
	// bytes, so Left goes from 4 to 3 and then to 1, skipping 2.
	EXPECT_EQ(text.Caret(), 4u);
	EXPECT_EQ(text.HandleKey(kKeyLeft, UIModifier::kNone), UIEditText::kKeyMoved);
	EXPECT_EQ(text.Caret(), 3u);
	text.HandleKey(kKeyLeft, UIModifier::kNone);
	EXPECT_EQ(text.Caret(), 1u);
	text.HandleKey(kKeyHome, UIModifier::kNone);
	EXPECT_EQ(text.Caret(), 0u);
	text.HandleKey(kKeyRight, UIModifier::kShift);
	text.HandleKey(kKeyRight, UIModifier::kShift);
	EXPECT_EQ(text.SelectedText(), "a\xC3\xA9");
	// Without shift an arrow collapses the selection to its side.
	text.HandleKey(kKeyLeft, UIModifier::kNone);
	EXPECT_EQ(text.Caret(), 0u);
	EXPECT_FALSE(text.HasSelection());
	text.SetCaret(2, false);  // inside é: taken back to its start
	EXPECT_EQ(text.Caret(), 1u);
}

TEST(UIEditTextTest, EditingKeys)
{
	UIEditText text;
	text.SetText("one two\xE2\x82\xAC");
	// The euro sign is three bytes long, and one Backspace removes them together.
	EXPECT_EQ(text.HandleKey(kKeyBackspace, UIModifier::kNone), UIEditText::kKeyEdited);
	EXPECT_EQ(text.Text(), "one two");
	// Control widens the deletion to a word. Backspace takes "two" but keeps the space before it;
	// Delete from the start, further down, takes "one" and keeps the space after it.
	EXPECT_EQ(text.HandleKey(kKeyBackspace, UIModifier::kControl), UIEditText::kKeyEdited);
	EXPECT_EQ(text.Text(), "one ");
	// With the caret at the end there is nothing to delete, and that is reported as ignored, not
	// as an edit.
	EXPECT_EQ(text.HandleKey(kKeyDelete, UIModifier::kNone), UIEditText::kKeyIgnored);
	text.HandleKey(kKeyHome, UIModifier::kNone);
	EXPECT_EQ(text.HandleKey(kKeyBackspace, UIModifier::kNone), UIEditText::kKeyIgnored);
	EXPECT_EQ(text.HandleKey(kKeyDelete, UIModifier::kControl), UIEditText::kKeyEdited);
	EXPECT_EQ(text.Text(), " ");
	text.SetText("abc");
	EXPECT_EQ(text.HandleKey('A', UIModifier::kControl), UIEditText::kKeyMoved);
	EXPECT_EQ(text.SelectedText(), "abc");
	EXPECT_EQ(text.HandleKey('C', UIModifier::kControl), UIEditText::kKeyCopy);
	EXPECT_EQ(text.HandleKey('X', UIModifier::kControl), UIEditText::kKeyCut);
	EXPECT_EQ(text.Text(), "abc");  // the box deletes after taking the selection
	EXPECT_EQ(text.HandleKey('V', UIModifier::kControl), UIEditText::kKeyPaste);
	EXPECT_EQ(text.HandleKey('Q', UIModifier::kControl), UIEditText::kKeyIgnored);
}

TEST(UIEditTextTest, InsertReplacesTheSelectionAndDropsControlCharacters)
{
	UIEditText text;
	text.SetText("hello");
	text.SelectAll();
	// Tab, newline and 0x7F are dropped, so five of the eight bytes replace the selection.
	EXPECT_TRUE(text.Insert("w\to\nr\x7Fld"));
	EXPECT_EQ(text.Text(), "world");
	EXPECT_EQ(text.Caret(), 5u);
	// The range counts bytes and excludes its end: 1 to 3 covers "or" in "world".
	text.Select(1, 3);
	EXPECT_TRUE(text.Insert("\xC3\xA9"));
	EXPECT_EQ(text.Text(), "w\xC3\xA9ld");
	EXPECT_FALSE(text.Insert(""));
}

TEST(UIEditTextTest, TextIsBoundedAndCutAtACharacter)
{
	UIEditText text;
	std::string full(UIEditText::kMaxBytes - 1, 'a');
	text.SetText(full.c_str());
	// A single character that does not fit is refused and the text stays as it was. "bc" below is
	// cut to the one byte that fits, and a partial insert still returns true.
	EXPECT_FALSE(text.Insert("\xE2\x82\xAC"));  // 3 bytes do not fit into 1
	EXPECT_EQ(text.Text().size(), UIEditText::kMaxBytes - 1);
	EXPECT_TRUE(text.Insert("bc"));
	EXPECT_EQ(text.Text().size(), UIEditText::kMaxBytes);
	std::string tooLong(UIEditText::kMaxBytes + 10, 'z');
	text.SetText(tooLong.c_str());
	EXPECT_EQ(text.Text().size(), UIEditText::kMaxBytes);
}
