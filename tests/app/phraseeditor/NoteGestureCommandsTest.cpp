// The press's edit of the piano roll: the note edits of one press are one version, and a note
// edit outside a press stores its own.
#include "app/edits/NoteGestureCommands.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PhraseEditorInteractionSupport.h"

using namespace interaction;

TEST(NoteGesturePress, ThePressStoresOneVersionNamedByItsFirstNoteEdit)
{
	FakeEditor editor;
	Composition composition;
	editor.composition = &composition;
	{
		NoteGesturePress press;
		RecordNoteEdit("Notes moved");
		RecordNoteEdit("Notes resized");
		EXPECT_TRUE(editor.history.empty()) << "nothing is stored before the press ends";
	}
	EXPECT_EQ(editor.history, std::vector<std::string>{"Notes moved"});
	EXPECT_TRUE(editor.historyLocked.back()) << "stored under the song lock";

	// Without a press the note edit is an edit of its own.
	RecordNoteEdit("Notes deleted");
	EXPECT_EQ(editor.history, (std::vector<std::string>{"Notes moved", "Notes deleted"}));
	EXPECT_FALSE(editor.lock.IsLocked());
}
