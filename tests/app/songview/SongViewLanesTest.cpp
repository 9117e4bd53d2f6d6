// The song view's lane records and lane editors: the lanes a composition gives, their heights and
// cells, the group track, the options each lane editor takes from its track, and what a build
// and an update leave of the composition's rendering.
#include <functional>

#include <gtest/gtest.h>

#include "app/phraseeditor/PhraseEditorElement.h"
#include "app/songview/SongViewLaneOptions.h"
#include "composition/EventBuffer.h"

#include "SongViewTestSupport.h"

using namespace songviewtest;

namespace {

std::vector<int32> Kinds(SongView* view)
{
	std::vector<int32> kinds;
	for (int32 i = 0; i < view->CountLanes(); i++)
		kinds.push_back(view->LaneRecordAt(i)->kind);
	return kinds;
}

// A note of the second placement lowered by three octaves, its track rendered for the player.
void LowerAndRenderForThePlayer(Track* track)
{
	PlacedPhrase* placement = track->PhraseAt(1);
	PhraseEvent& lowered = placement->GetPhrase()->Events()[0];
	lowered.fKey = (int16)(lowered.fKey - 36);
	lowered.fIndex = (int8)lowered.fKey;
	track->Invalidate(placement->GetPosition(), placement->GetPosition() + kBar);
	Composition* composition = dynamic_cast<Composition*>(track->Composition());
	PAutoLocker render(composition->RenderLocker());
	track->PrepareWindows();
}

// As a drag of the song view moves a placement.
void MovePlacement(Track* track, int32 index, int32 position)
{
	PAutoLocker locker(track->Locker());
	track->PhraseAt(index)->SetPosition(position);
	track->RequestSortAndValidate(true);
	track->Invalidate(0, kTrackRangeEnd);
}

void TransposePlacement(Track* track, int32 index, int32 amount)
{
	PlacedPhrase* placement = track->PhraseAt(index);
	placement->SetTranspose(amount, kTransposeNotes);
	track->Invalidate(placement->GetPosition(), placement->GetPosition() + kBar);
}

}  // namespace

TEST(SongViewLanesTest, AnEmptyCompositionHasTheTimelineAndTheMasterTrack)
{
	FakeEditor editor;
	TestHost host;
	Composition composition;
	editor.composition = &composition;
	SongView view;
	view.SetComposition(&composition);
	EXPECT_EQ(Kinds(&view), (std::vector<int32>{kLaneTimeline, kLaneMasterTrack}));
	EXPECT_EQ(view.ContentHeight(), 40);
	EXPECT_EQ(view.LaneAreaHeight(), 20);
	EXPECT_EQ(view.LaneRecordAt(1)->cellCount, 0);
	// Group mode without tracks gives no group lane either.
	composition.SetGroupTrackMode(1);
	view.Rebuild();
	EXPECT_EQ(view.CountLanes(), 2);
	EXPECT_FALSE(view.HasGroupTrack());
}

TEST(SongViewLanesTest, TracksGiveLanesInOrderWithTheirShownControllerLanes)
{
	SongFixture song(8);
	Track* first = AddTrackWithPhrases(song.composition.get(), 8);
	first->SetHeight(60);
	Track* drums = AddTrackWithPhrases(song.composition.get(), 8);
	drums->SetKind(kTrackKindPercussion);
	drums->SetHeight(90);
	MIDIController* shown = AddShownController(first, 7, 9);
	MIDIController* hidden = AddShownController(first, 10, 3);
	hidden->fDefinition.fFlags &= ~(uint32)kParamRecordArmed;
	// The metronome's track is never given a lane, and it shifts no other.
	Track* metronome = song.composition->AddTrack(nullptr);
	metronome->SetID(kMetronomeTrackID);
	metronome->SetHidden(false);
	song.Show();

	EXPECT_EQ(Kinds(song.view.get()),
		(std::vector<int32>{kLaneTimeline, kLaneMasterTrack, kLaneTrack, kLaneController,
			kLaneTrack}));
	const SongViewLane* lane = song.view->LaneRecordAt(2);
	EXPECT_EQ(lane->track, first);
	EXPECT_EQ(lane->y, 40);
	EXPECT_EQ(lane->height, 60);
	EXPECT_EQ(lane->x, kSongViewHeaderWidth);
	EXPECT_EQ(lane->width, 8 * 4 * 32 + 6);
	EXPECT_EQ(lane->color, first->Colour());
	EXPECT_EQ(song.view->LaneRecordAt(3)->controller, shown);
	EXPECT_EQ(song.view->LaneRecordAt(3)->height, 40);
	// A percussion lane is 18 pixels whatever its stored height.
	EXPECT_EQ(song.view->LaneRecordAt(4)->track, drums);
	EXPECT_EQ(song.view->LaneRecordAt(4)->height, 18);
	EXPECT_EQ(song.view->LaneRecordAt(4)->y, 140);
	EXPECT_EQ(song.view->ContentHeight(), 158);
	EXPECT_EQ(song.view->LaneAreaHeight(), 138);
	EXPECT_EQ(song.view->ContentWidth(), 8 * 4 * 32 + 6 + kSongViewHeaderWidth);
	EXPECT_EQ(song.view->CountLaneEditors(), 2);
	EXPECT_NE(song.view->LaneEditorAt(1)->Options() & kPESingleRow, 0u);
}

TEST(SongViewLanesTest, GroupModeShowsEveryTrackButPercussionInOneLane)
{
	SongFixture song(8);
	Track* a = AddTrackWithPhrases(song.composition.get(), 8);
	Track* b = AddTrackWithPhrases(song.composition.get(), 8);
	Track* drums = AddTrackWithPhrases(song.composition.get(), 8);
	drums->SetKind(kTrackKindPercussion);
	song.composition->SetGroupTrackMode(1);
	song.Show();

	EXPECT_EQ(Kinds(song.view.get()),
		(std::vector<int32>{kLaneTimeline, kLaneMasterTrack, kLaneGroupTrack}));
	EXPECT_EQ(song.view->LaneAreaHeight(), 276);
	PhraseEditorElement* group = song.view->LaneRecordAt(2)->editor;
	ASSERT_NE(group, nullptr);
	EXPECT_TRUE(group->HasTrack(a));
	EXPECT_TRUE(group->HasTrack(b));
	EXPECT_FALSE(group->HasTrack(drums));
	EXPECT_EQ(group->Options(), kPEOptionsSongLaneSecondKind & ~(uint32)kPEShadeBlackKeys);
	EXPECT_EQ(song.view->LaneRecordAt(2)->color, 0xFFB5B5B5u);
	song.view->Update();
	EXPECT_EQ(song.view->LaneRecordAt(2)->color, 0xFFFFFFFFu);

	// Back out of group mode every track has its lane again.
	song.composition->SetGroupTrackMode(0);
	song.view->Rebuild();
	EXPECT_EQ(song.view->CountLanes(), 5);
	EXPECT_FALSE(song.view->HasGroupTrack());
}

TEST(SongViewLanesTest, TheMasterTrackHasACellPerFragmentOfTheShownUnit)
{
	SongFixture song(8);
	StructureUnit* root = song.composition->RootUnit();
	StructureUnit* secondLine = root->ChildAt(0)->ChildAt(1);
	// No scale in force for the second fragment of the second line: flagged.
	secondLine->ChildAt(1)->fChord.SetIntervals(3, std::vector<int16>{0, 1, 2}.data());
	song.Show();
	const SongViewLane* master = song.view->LaneRecordAt(1);
	ASSERT_EQ(master->cellCount, 8);
	EXPECT_EQ(master->cells[5].unit, secondLine->ChildAt(1));
	EXPECT_EQ(master->cells[5].x, kSongViewHeaderWidth + 6 + 5 * 4 * 32);
	EXPECT_EQ(master->cells[5].width, 128);
	EXPECT_EQ(master->cells[5].height, 20);
	EXPECT_EQ(master->cells[5].y, 20);
	EXPECT_EQ(master->cells[5].flags, kCellOutOfScale);
	EXPECT_EQ(master->cells[4].flags, 0u);
	EXPECT_EQ(master->cells[4].color, SongViewServices::kDefaultFragmentColour);

	// A line shown alone: only its fragments, measured from its start.
	song.host.shown = secondLine;
	song.view->Rebuild();
	master = song.view->LaneRecordAt(1);
	ASSERT_EQ(master->cellCount, 4);
	EXPECT_EQ(master->cells[0].unit, secondLine->ChildAt(0));
	EXPECT_EQ(master->cells[1].x, kSongViewHeaderWidth + 6 + 128);
	EXPECT_EQ(master->startTick, 4 * kBar);
	EXPECT_EQ(master->lengthTicks, 4 * kBar);
	EXPECT_EQ(song.view->LaneRecordAt(0)->width, 4 * 128 + 6);

	// A fragment split in two: the update writes the new number of cells.
	{
		PAutoLocker structure(song.composition->RenderLocker());
		ASSERT_EQ(secondLine->ChildAt(0)->SplitAt(2 * kBeat), 1);
	}
	song.view->Update();
	master = song.view->LaneRecordAt(1);
	ASSERT_EQ(master->cellCount, 5);
	EXPECT_EQ(master->cells[1].unit, secondLine->ChildAt(1));
	EXPECT_EQ(master->cells[1].width, 64);
}

TEST(SongViewLanesTest, AReferencedSectionShowsItsCopiesAsReferenceCells)
{
	SongFixture song(4);
	StructureUnit* root = song.composition->RootUnit();
	{
		PAutoLocker structure(song.composition->RenderLocker());
		AddUnit(root, "/Verse1");
		song.composition->InvalidateStructure();
		song.composition->UpdateStructure();
	}
	song.Show();
	const SongViewLane* master = song.view->LaneRecordAt(1);
	ASSERT_EQ(master->cellCount, 8);
	EXPECT_EQ(master->cells[3].flags & kCellReference, 0u);
	EXPECT_NE(master->cells[4].flags & kCellReference, 0u);
	EXPECT_EQ(master->cells[4].color, SongViewServices::kDefaultReferenceColour);
	EXPECT_EQ(master->cells[4].x, kSongViewHeaderWidth + 6 + 4 * 128);
}

TEST(SongViewLanesTest, ANewTracksLaneEditorShowsTheTracksDefaults)
{
	SongFixture song(8);
	Track* track = AddTrackWithPhrases(song.composition.get(), 8);
	song.editor.Set("noteheight2", 12);
	song.editor.Set("overlap", 1);
	song.Show();
	PhraseEditorElement* editor = song.view->LaneRecordAt(2)->editor;
	ASSERT_NE(editor, nullptr);
	EXPECT_EQ(editor->GetEditMode(), kPEModeSongPhrases);
	EXPECT_TRUE(editor->HasTrack(track));
	EXPECT_EQ(editor->HostElement(), song.view.get());
	EXPECT_EQ(editor->NoteSelectionWhat(), FourCC('S', 'e', 'l', '!'));
	// Scale notes shaded, boxes under all phrases, black keys not shaded.
	EXPECT_EQ(editor->Options() & (kPEShadeBlackKeys | kPEWhiteKeySeparators),
		(uint32)kPEWhiteKeySeparators);
	EXPECT_NE(editor->Options() & kPEPhraseBoxes, 0u);
	EXPECT_EQ(editor->Options() & kPESelectedBoxes, 0u);
	EXPECT_EQ(editor->StartTick(), 0);
	EXPECT_EQ(editor->EndTick(), 8 * kBar);
	EXPECT_EQ(editor->BeatWidth(), 32);
	EXPECT_EQ(editor->CountChordOverlays(), 8);
	EXPECT_EQ(editor->CountScaleOverlays(), 8);
	EXPECT_TRUE(editor->IsChordToneAt(kBar + 10, 69));
	EXPECT_FALSE(editor->IsChordToneAt(kBar + 10, 67));
	EXPECT_EQ(editor->SnapTicks(), 64);
	// Placed one pixel below the lane's top, one pixel shorter than the lane.
	EXPECT_EQ(editor->Frame(),
		PRect(kSongViewHeaderWidth, 41, kSongViewHeaderWidth + 8 * 128 + 12, 80));

	// The view's beat width reaches the editors at the next update, the edit mode too.
	song.view->SetBeatWidth(20, true);
	EXPECT_EQ(editor->BeatWidth(), 20);
	EXPECT_EQ(song.view->LaneRecordAt(2)->width, 8 * 80 + 6);
	song.view->SetEditMode(kSongModeTrackEnvelopes);
	song.view->Update();
	EXPECT_EQ(editor->GetEditMode(), kPEModeTrackEnvelope);
}

TEST(SongViewLanesTest, NoteAndPhraseShadingSetTheirOptionBits)
{
	PhraseEditorElement editor(kPEOptionsSongLane, kPEModeSongPhrases);
	const uint32 both = kPEShadeBlackKeys | kPEWhiteKeySeparators;
	struct Case {
		int32 shading;
		uint32 bits;
	} cases[] = {{0, 0}, {1, kPEShadeBlackKeys}, {2, kPEWhiteKeySeparators},
		{3, kPEWhiteKeySeparators}};
	for (const Case& c : cases) {
		ApplyLaneNoteShading(&editor, c.shading);
		EXPECT_EQ(editor.Options() & both, c.bits) << c.shading;
	}
	// A value outside the menu's leaves the bits as they are.
	ApplyLaneNoteShading(&editor, 7);
	EXPECT_EQ(editor.Options() & both, (uint32)kPEWhiteKeySeparators);

	ApplyLanePhraseShading(&editor, 2);
	ApplyLanePhraseShading(&editor, 1);
	EXPECT_EQ(editor.Options() & (kPEPhraseBoxes | kPESelectedBoxes), (uint32)kPESelectedBoxes);
	ApplyLanePhraseShading(&editor, 0);
	EXPECT_EQ(editor.Options() & (kPEPhraseBoxes | kPESelectedBoxes), 0u);

	EXPECT_EQ(LaneEditorMode(0), kPEModeSongPhrases);
	EXPECT_EQ(LaneEditorMode(1), kPEModeSongNotes);
	EXPECT_EQ(LaneEditorMode(2), kPEModeGlobalEnvelope);
	EXPECT_EQ(LaneEditorMode(3), kPEModeTrackEnvelope);
	EXPECT_EQ(LaneEditorMode(4), kPEModeDisplay);
}

TEST(SongViewLanesTest, LaneBuildsRegenerateWithoutWritingThePlayersEventBuffers)
{
	SongFixture song(8);
	Track* track = AddTrackWithPhrases(song.composition.get(), 8);
	ASSERT_GT(song.composition->RenderAll(0, kTrackRangeEnd), 1);
	const int32 index = song.composition->RenderBufferIndex();
	const int32 events = track->CurrentEventBuffer()->CountEvents();
	const int32 other = track->EventBufferAt(1 - index)->CountEvents();
	// An edit: the placement's notes change; the lanes must show the new ones.
	PlacedPhrase* placement = track->PhraseAt(0);
	placement->GetPhrase()->Events()[0].fKey = 40;
	placement->GetPhrase()->Events()[0].fIndex = 40;
	track->Invalidate(0, kBar);
	song.Show();
	EXPECT_EQ(placement->GetRendered()->Events()[0].fKey, 40);
	EXPECT_EQ(song.composition->RenderBufferIndex(), index);
	EXPECT_EQ(track->CurrentEventBuffer()->CountEvents(), events);
	EXPECT_EQ(track->EventBufferAt(1 - index)->CountEvents(), other);
	EXPECT_EQ(song.view->LaneRecordAt(2)->editor->ContentBottomNote(), 40 - 4);
}

TEST(SongViewLanesTest, AnUpdateFollowsTheSongsLengthAndRebuildsForLanesItDoesNotHave)
{
	SongFixture song(4);
	Track* track = AddTrackWithPhrases(song.composition.get(), 4);
	song.Show();
	PhraseEditorElement* editor = song.view->LaneRecordAt(2)->editor;
	{
		PAutoLocker structure(song.composition->RenderLocker());
		StructureUnit* line = song.composition->RootUnit()->ChildAt(0)->ChildAt(0);
		AddUnit(line, "E", kBar);
		song.composition->InvalidateStructure();
	}
	song.view->Update();
	// The same lane editor, now over five bars; the ruler counts them.
	EXPECT_EQ(song.view->LaneRecordAt(2)->editor, editor);
	EXPECT_EQ(editor->EndTick(), 5 * kBar);
	EXPECT_EQ(song.view->LaneRecordAt(0)->lengthTicks, 5 * kBar);
	EXPECT_EQ(song.view->LaneRecordAt(1)->cellCount, 5);

	// A lane shown without a rebuild: the update builds, so no record names a lane it lacks.
	AddShownController(track, 7, 4);
	song.view->Update();
	EXPECT_EQ(Kinds(song.view.get()),
		(std::vector<int32>{kLaneTimeline, kLaneMasterTrack, kLaneTrack, kLaneController}));
	EXPECT_EQ(song.view->ContentHeight(), 40 + 40 + 40);
}

TEST(SongViewLanesTest, AnUpdateRefitsTheLanesOfEditedTracksAndResizedLanes)
{
	SongFixture song(4);
	Track* edited = AddTrackWithPhrases(song.composition.get(), 4);
	Track* other = AddTrackWithPhrases(song.composition.get(), 4);
	song.Show();
	PhraseEditorElement* editedLane = song.view->LaneRecordAt(2)->editor;
	PhraseEditorElement* otherLane = song.view->LaneRecordAt(3)->editor;
	const int32 otherBottom = otherLane->ContentBottomNote();
	const float otherZoom = otherLane->Zoom();

	// An edit lowers a note by two octaves: its lane shows it after the update.
	PlacedPhrase* placement = edited->PhraseAt(2);
	placement->GetPhrase()->Events()[0].fKey -= 24;
	placement->GetPhrase()->Events()[0].fIndex -= 24;
	edited->Invalidate(placement->GetPosition(), placement->GetPosition() + kBar);
	song.view->Update();
	EXPECT_FALSE(edited->IsDirty());
	EXPECT_EQ(placement->GetRendered()->Events()[0].fKey, placement->GetPhrase()->Events()[0].fKey);
	EXPECT_EQ(editedLane->ContentBottomNote(), placement->GetPhrase()->Events()[0].fKey - 4);
	EXPECT_EQ(otherLane->ContentBottomNote(), otherBottom);

	// A taller lane fits its rows again; so does the lane of a track whose height changed.
	other->SetHeight(120);
	song.view->Update();
	EXPECT_EQ(song.view->LaneRecordAt(3)->height, 120);
	EXPECT_GT(otherLane->Zoom(), otherZoom);
}

// An update shows the lanes a build shows after each kind of edit of a track's placements: the
// rows its notes fit and the boxes and names of its phrases. The first edits are rendered by the
// player's windows rather than by the view (the editor prepares those after its edit), with and
// without a change of the structure; the others take the track's lowest or highest note across
// the edge of its key range, or move a box within it.
TEST(SongViewLanesTest, AnUpdateShowsTheLanesABuildShows)
{
	constexpr int32 kBars = 8;
	// Bar 2 holds the track's lowest note (its last), bar 5 its highest (its first).
	constexpr int32 kLowest = 2;
	constexpr int32 kHighest = 5;
	struct Edit {
		const char* name;
		void (*apply)(Track* track);
		bool structureChanged;
		bool movesTheRange;
	};
	const Edit edits[] = {
		{"a note lowered below the range", LowerAndRenderForThePlayer, false, true},
		{"a note lowered, the structure changed", LowerAndRenderForThePlayer, true, true},
		{"a placement added above the range",
			[](Track* track) {
				(void)PlaceNotes(track, 3 * kBar + 512, 512, {{0, 256, 110}}, "High");
			},
			false, true},
		{"the lowest placement removed",
			[](Track* track) { (void)track->RemovePhrase(track->PhraseAt(kLowest), true, true); },
			false, true},
		{"the highest placement moved past the song's end",
			[](Track* track) { MovePlacement(track, kHighest, (kBars + 4) * kBar); }, false, true},
		{"a placement moved within the range",
			[](Track* track) { MovePlacement(track, 3, 3 * kBar + 256); }, false, false},
		{"the lowest placement shortened before its lowest note",
			[](Track* track) {
				PAutoLocker locker(track->Locker());
				PlacedPhrase* placement = track->PhraseAt(kLowest);
				(void)placement->SetLength(512);
				(void)placement->ClipToLength();
				track->InvalidateAll();
			},
			false, true},
		{"the highest placement transposed down into the range",
			[](Track* track) { TransposePlacement(track, kHighest, -24); }, false, true},
		{"a placement transposed above the range",
			[](Track* track) { TransposePlacement(track, 6, 36); }, false, true},
	};
	for (const Edit& edit : edits) {
		SongFixture song(kBars);
		Track* track = AddTrackWithPhrases(song.composition.get(), kBars);
		PhraseEvent* events = track->PhraseAt(kLowest)->GetPhrase()->Events();
		events[3].fKey = (int16)(events[3].fKey - 24);
		events[3].fIndex = (int8)events[3].fKey;
		events = track->PhraseAt(kHighest)->GetPhrase()->Events();
		events[0].fKey = (int16)(events[0].fKey + 30);
		events[0].fIndex = (int8)events[0].fKey;
		song.Show();
		const PhraseEditorElement* shown = song.view->LaneRecordAt(2)->editor;
		const int32 bottomBefore = shown->ContentBottomNote();
		const int32 topBefore = shown->ContentTopNote();
		Canvas beforeEdit(640, 360);
		song.view->DrawView(&beforeEdit.bitmap);

		edit.apply(track);
		if (edit.structureChanged)
			song.view->MarkStructureChanged();
		song.view->Update();
		const PhraseEditorElement* updated = song.view->LaneRecordAt(2)->editor;
		const int32 bottom = updated->ContentBottomNote();
		const int32 top = updated->ContentTopNote();
		const float zoom = updated->Zoom();
		EXPECT_EQ(bottom != bottomBefore || top != topBefore, edit.movesTheRange) << edit.name;
		Canvas afterUpdate(640, 360);
		song.view->DrawView(&afterUpdate.bitmap);
		EXPECT_FALSE(afterUpdate.pixels == beforeEdit.pixels) << edit.name;

		song.view->Rebuild();
		const PhraseEditorElement* built = song.view->LaneRecordAt(2)->editor;
		EXPECT_EQ(built->ContentBottomNote(), bottom) << edit.name;
		EXPECT_EQ(built->ContentTopNote(), top) << edit.name;
		EXPECT_EQ(built->Zoom(), zoom) << edit.name;
		Canvas afterBuild(640, 360);
		song.view->DrawView(&afterBuild.bitmap);
		EXPECT_TRUE(afterUpdate.pixels == afterBuild.pixels) << edit.name;
		EXPECT_TRUE(track->ArePlacementSpansExact()) << edit.name;
	}
}

// In note editing the lanes show the edit copies: after each way a track's edit copies change,
// an update fits its lane to their notes as a build does, and the lane of a track whose copies
// did not change keeps its rows.
TEST(SongViewLanesTest, InNoteEditingAnUpdateFitsTheLanesToTheEditCopiesAsABuildDoes)
{
	constexpr int32 kBars = 8;
	const auto lower = [](Phrase* phrase) {
		PhraseEvent* note = phrase->GetEvent(0);
		note->fKey = (int16)(note->fKey - 30);
		note->fIndex = (int8)note->fKey;
	};
	struct Edit {
		const char* name;
		std::function<void(Track*)> apply;
		bool movesTheRange;
	};
	const Edit edits[] = {
		{"a note of an edit copy lowered",
			[&](Track* track) { lower(track->PhraseAt(2)->GetEditCopy()); }, true},
		{"a note lowered and committed",
			[&](Track* track) {
				lower(track->PhraseAt(2)->GetEditCopy());
				track->CommitPhraseEdits();
				track->GeneratePhrases(0, kTrackRangeEnd);
			},
			true},
		{"an edit copy built again after its phrase changed",
			[&](Track* track) {
				PlacedPhrase* placement = track->PhraseAt(2);
				lower(placement->GetPhrase());
				track->Invalidate(placement->GetPosition(), placement->GetPosition() + kBar);
				track->GeneratePhrases(0, kTrackRangeEnd);
			},
			true},
		{"an edit copy reset to its phrase",
			[&](Track* track) {
				lower(track->PhraseAt(2)->GetPhrase());
				track->PhraseAt(2)->ResetEditCopy();
			},
			true},
		{"a placement moved within the range",
			[](Track* track) { MovePlacement(track, 3, 3 * kBar + 256); }, false},
	};
	const auto laneOf = [](SongView* view, const Track* track) {
		for (int32 i = 0; i < view->CountLanes(); i++) {
			const SongViewLane* lane = view->LaneRecordAt(i);
			if (lane->kind == kLaneTrack && lane->track == track)
				return lane->editor;
		}
		return (PhraseEditorElement*)nullptr;
	};
	for (const Edit& edit : edits) {
		SCOPED_TRACE(edit.name);
		SongFixture song(kBars);
		Track* track = AddTrackWithPhrases(song.composition.get(), kBars);
		Track* other = AddTrackWithPhrases(song.composition.get(), kBars);
		song.view->SetEditMode(kSongModeNotes);
		song.Show();
		const PhraseEditorElement* lane = laneOf(song.view.get(), track);
		const PhraseEditorElement* otherLane = laneOf(song.view.get(), other);
		ASSERT_NE(lane, nullptr);
		ASSERT_NE(otherLane, nullptr);
		const int32 bottomBefore = lane->ContentBottomNote();
		const int32 topBefore = lane->ContentTopNote();
		const int32 otherBottom = otherLane->ContentBottomNote();
		const int32 otherTop = otherLane->ContentTopNote();

		edit.apply(track);
		song.view->Update();
		const int32 bottom = lane->ContentBottomNote();
		const int32 top = lane->ContentTopNote();
		EXPECT_EQ(bottom != bottomBefore || top != topBefore, edit.movesTheRange);
		EXPECT_EQ(otherLane->ContentBottomNote(), otherBottom);
		EXPECT_EQ(otherLane->ContentTopNote(), otherTop);

		song.view->Rebuild();
		const PhraseEditorElement* built = laneOf(song.view.get(), track);
		ASSERT_NE(built, nullptr);
		EXPECT_EQ(built->ContentBottomNote(), bottom);
		EXPECT_EQ(built->ContentTopNote(), top);
	}
}

TEST(SongViewLanesTest, LaneHeightsFromAFileKeepToTheirBounds)
{
	SongFixture song(4);
	Track* track = AddTrackWithPhrases(song.composition.get(), 4);
	track->SetHeight(-5);
	Track* tall = AddTrackWithPhrases(song.composition.get(), 4);
	tall->SetHeight(0x7FFFFFFF);
	AddShownController(tall, 7, 4)->fDefinition.fLaneHeight = 0x7FFFFFFF;
	song.Show();
	EXPECT_EQ(song.view->LaneRecordAt(2)->height, 1);
	EXPECT_EQ(song.view->LaneRecordAt(3)->height, 4096);
	EXPECT_EQ(song.view->LaneRecordAt(4)->height, 4096);
	EXPECT_EQ(song.view->ContentHeight(), 40 + 1 + 4096 + 4096);
}
