// Each edit of the song editor leaves one history version; undoing it gives back the composition
// exactly as it was stored before the edit.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/edits/SongHarmonyEdits.h"
#include "app/songeditor/ControllerLane.h"
#include "app/songeditor/SongNoteEdits.h"
#include "composition/History.h"
#include "music/ChordProgression.h"
#include "music/ChunkStream.h"
#include "phrases/MIDIController.h"

#include "SongEditorTestSupport.h"

using songeditortest::kBar;
using songeditortest::SongEditorFixture;
using songviewtest::PlaceNotes;

namespace {

// The editor's history steps go into a history held in memory.
struct HistorySong : SongEditorFixture {
	HistorySong()
	{
		history.Open(nullptr);
		track = composition->AddTrack(nullptr);
		other = composition->AddTrack(nullptr);
		placement = PlaceNotes(track, 0, kBar, {{0, 256, 64}, {300, 100, 67}, {700, 100, 72}});
		(void)PlaceNotes(other, kBar, kBar, {{76, 100, 60}, {500, 100, 62}});
		controller = track->AddControllerLane(7, 0, nullptr, kStatusControlChange, 1);
		controller->fDefinition.fMinimum = 0;
		controller->fDefinition.fMaximum = 127;
		// The song as its file gives it back, so that what a later read of it brings is
		// what it holds.
		EXPECT_EQ(history.StoreComposition("built", composition.get()), P_OK);
		EXPECT_EQ(history.GoToVersion(history.CurrentVersionID(), composition.get()), P_OK);
		track = composition->TrackAt(0);
		other = composition->TrackAt(1);
		placement = track->PhraseAt(0);
		controller = track->ControllerLaneAt(0);
		view->SetEditMode(kSongModeNotes);
		view->SetComposition(composition.get());
	}
	~HistorySong() { history.Close(); }

	// The composition as its file holds it, with the save time blanked out: the write stamps
	// the second it happens in, and the writes before and after an edit may fall either side of
	// a second's turn.
	std::vector<uint8> Bytes()
	{
		ChunkStream stream;
		(void)composition->WriteChunks(&stream);
		const uint8* data = (const uint8*)stream.Buffer();
		std::vector<uint8> bytes(data, data + stream.Position());
		const size_t time =
			12 + strlen(composition->Name()) + 1 + strlen(composition->Composer()) + 1;
		if (bytes.size() >= time + 24)
			std::fill(bytes.begin() + (std::ptrdiff_t)time,
				bytes.begin() + (std::ptrdiff_t)time + 24, (uint8)0);
		return bytes;
	}

	// Stores the song, runs the edit, which must record exactly one version, undoes it and
	// compares what the song is then with what it was.
	void ExpectUndoRestores(const char* name, const std::function<void()>& edit)
	{
		ASSERT_EQ(history.StoreComposition("before", composition.get()), P_OK);
		const std::vector<uint8> before = Bytes();
		const int32 versions = history.CountVersions();
		editor.history.clear();
		edit();
		ASSERT_EQ(editor.history.size(), 1u) << name;
		ASSERT_EQ(history.StoreComposition(editor.history[0].c_str(), composition.get()), P_OK);
		EXPECT_EQ(history.CountVersions(), versions + 1) << name;
		EXPECT_NE(Bytes(), before) << name << ": the edit changed nothing";
		view->SetComposition(nullptr);
		ASSERT_EQ(history.Undo(composition.get()), P_OK) << name;
		EXPECT_TRUE(Bytes() == before) << name;
	}

	History history;
	Track* track = nullptr;
	Track* other = nullptr;
	PlacedPhrase* placement = nullptr;
	MIDIController* controller = nullptr;
};

}  // namespace

TEST(SongEditorUndoTest, NoteEditsUndoToTheSameFile)
{
	HistorySong song;
	song.ExpectUndoRestores("note kind", [&] {
		SongEditorFixture::SelectNotes(song.placement, {});
		NoteEditTarget target;
		target.view = song.view.get();
		target.placement = song.placement;
		target.noteIndex = 1;
		SongEditor::SetNoteKind(target, kNoteKindChord, nullptr);
	});
}

TEST(SongEditorUndoTest, DeletionUndoesToTheSameFile)
{
	HistorySong song;
	song.ExpectUndoRestores("delete", [&] {
		SongEditorFixture::SelectNotes(song.placement, {2});
		SongEditor::DeleteSelectedNotes(song.view.get());
	});
}

TEST(SongEditorUndoTest, ProgressionAndRebuildUndoToTheSameFile)
{
	HistorySong song;
	song.ExpectUndoRestores("progression", [&] {
		ChordProgression progression;
		for (int32 root : {2, 7, 9, 4})
			progression.AddChord(songviewtest::MakeChord(root, {0, 4, 7}, ""));
		char message[kAssignMessageSize] = {};
		SongEditor::AssignProgressionToVerse(song.composition->RootUnit()->ChildAt(0), progression,
			message);
		song.editor.AddHistory("Progression 'Test' assigned to verse");
	});
	HistorySong rebuilt;
	rebuilt.ExpectUndoRestores("rebuild",
		[&] { SongEditor::RebuildUniformStructure(rebuilt.composition.get(), 2, 2); });
}

TEST(SongEditorUndoTest, LaneToolUndoesToTheSameFile)
{
	HistorySong song;
	song.ExpectUndoRestores("line tool", [&] {
		SongViewLane lane;
		lane.kind = kLaneController;
		lane.track = song.track;
		lane.controller = song.controller;
		lane.lengthTicks = 4096;
		lane.x = 150;
		lane.y = 100;
		lane.width = 518;
		lane.height = 132;
		ControllerLane editor(song.view.get());
		editor.SetEditMode(kLaneModeLineReplace);
		songeditortest::ScriptedInput input(
			{{PPoint(156, 200), 1, 0}, {PPoint(220, 120), 1, 0}, {PPoint(220, 120), 0, 0}});
		editor.DragTool(lane, PPoint(156, 200));
	});
}
