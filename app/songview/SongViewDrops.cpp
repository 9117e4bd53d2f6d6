// Drops on the song view: progressions on the timeline and master track, phrases on track lanes
// and the group track (added, or replacing the phrase under them; on a header, filling the
// lane), instruments on track headers, chords on chord sections and variations on phrases. The
// pointers a drag carries are taken only when they name a record of their database; the view reads
// what lies under the drop, and the drop commands change the song, each recording one version.
#include "SongView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/controls/DragCodes.h"
#include "app/controls/EditorCodes.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/InspectorModel.h"
#include "app/edits/SongDropCommands.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "generators/PhraseDB.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "music/ModificatorDB.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "ui/core/UIWindow.h"

#include "SongViewLaneHost.h"
#include "SongViewServices.h"

namespace {

constexpr const char* kNotADropTarget = "Not a drop target.";
constexpr const char* kNotFromBrowser = "Dropped item is not one of Melvanta's records.";
constexpr int32 kPathSize = 512;
constexpr int32 kTextSize = 256;

float RoundOffset(float value)
{
	return std::floor(value + 0.499f);
}

void ShowError(const char* text)
{
	if (EditorServices* editor = Editor())
		editor->ShowErrorPopup(text);
}

// The pointer field of a drop when it names a payload of the database: a drag's pointers come
// from outside the view and are followed only then. Null for a missing field; refused (with
// the field present but unknown) sets *refused.
const void* DroppedRecord(const PMessage* message, const char* field, const Database* database,
	bool* refused)
{
	void* pointer = nullptr;
	if (message->FindPointer(field, &pointer) != P_OK || pointer == nullptr)
		return nullptr;
	if (database == nullptr || database->FindRecordByPayload(pointer) == nullptr) {
		*refused = true;
		return nullptr;
	}
	return pointer;
}

const Database* DatabaseOf(uint32 what)
{
	switch (what) {
		case kDragProgression:
			return gChordProgressionDB;
		case kDragPhrase:
			return gPhraseDB;
		case kDragInstrument:
			return gInstrumentDB;
		case kDragChord:
			return gChordDB;
		case kDragVariation:
			return gModificatorDB;
		default:
			return nullptr;
	}
}

const char* FieldOf(uint32 what)
{
	switch (what) {
		case kDragProgression:
			return "chordprogression";
		case kDragPhrase:
			return "phrase";
		case kDragInstrument:
			return "instrument";
		case kDragChord:
			return "chord";
		case kDragVariation:
			return "modificator";
		default:
			return nullptr;
	}
}

bool HoldsTrack(Composition* composition, const Track* track)
{
	for (int32 i = 0; composition != nullptr && i < composition->CountTracks(); i++) {
		if (composition->TrackAt(i) == track)
			return true;
	}
	return false;
}

}  // namespace

bool SongView::HeaderDropTarget(PPoint point, SongViewLane** lane, PPoint* local)
{
	const PRect frame = Frame();
	if (!(point.x < frame.left + (float)fHeaderWidth))
		return false;
	const PPoint scroll = ScrollOffset();
	const PPoint a(point.x + RoundOffset(scroll.x) - frame.left,
		point.y + RoundOffset(scroll.y) - frame.top);
	if (local != nullptr)
		*local = a;
	if (lane != nullptr) {
		// The timeline and master-track rows do not scroll down.
		SongViewLane* fixed = LaneAtY((int32)a.x, (int32)(point.y - frame.top));
		if (fixed != nullptr && (fixed->kind == kLaneTimeline || fixed->kind == kLaneMasterTrack))
			*lane = fixed;
		else
			*lane = LaneAtY((int32)a.x, (int32)a.y);
	}
	return true;
}

bool SongView::LaneDropTarget(PPoint point, SongViewLane** lane, PPoint* local, LaneCell** cell)
{
	const PRect frame = Frame();
	if (point.x < frame.left + (float)fHeaderWidth)
		return false;
	const PPoint scroll = ScrollOffset();
	const PPoint a(point.x + RoundOffset(scroll.x) - frame.left,
		point.y + RoundOffset(scroll.y) - frame.top);
	if (local != nullptr)
		*local = a;
	SongViewLane* found = LaneAt((int32)a.x, (int32)(point.y - frame.top), nullptr);
	if (found == nullptr || (found->kind != kLaneTimeline && found->kind != kLaneMasterTrack))
		found = LaneAt((int32)a.x, (int32)a.y, nullptr);
	if (lane != nullptr)
		*lane = found;
	if (cell != nullptr)
		*cell = found != nullptr ? LaneCellAt(found, (int32)a.x, found->y + 1) : nullptr;
	return true;
}

bool SongView::HandleDrop(PMessage* message)
{
	PPoint point;
	if (message == nullptr || message->FindPoint("drop_point", &point) != P_OK)
		return false;
	const uint32 what = message->what;
	const char* field = FieldOf(what);
	if (field == nullptr)
		return false;
	// The window's looper runs drops: the hierarchy lock comes before the song lock there.
	UIHierarchyLocker hierarchy(Window());
	if (Window() != nullptr && !hierarchy.IsLocked())
		return false;
	bool refused = false;
	const void* record = DroppedRecord(message, field, DatabaseOf(what), &refused);
	if (refused) {
		ShowError(kNotFromBrowser);
		return true;
	}
	SongViewLane* lane = nullptr;
	PPoint local;
	if (HeaderDropTarget(point, &lane, &local)) {
		if (lane == nullptr) {
			if (what != kDragInstrument) {
				ShowError(kNotADropTarget);
				return true;
			}
			EditorServices* editor = Editor();
			Context* root = editor != nullptr ? editor->RootContext() : nullptr;
			Context* inspector = root != nullptr ? root->FindChildByName("Track") : nullptr;
			if (inspector != nullptr && record != nullptr) {
				PMessage add(kAddMidiTrack);
				add.AddPointer("instrument", const_cast<void*>(record));
				(void)inspector->PostMessage(&add, false);
			}
			return true;
		}
		if (what == kDragProgression && record != nullptr
			&& (lane->kind == kLaneTimeline || lane->kind == kLaneMasterTrack))
			_DropProgressionOnLine(lane, record);
		else if (lane->kind == kLaneTrack && what == kDragPhrase && record != nullptr)
			_DropFillTrack(lane, record);
		else if (lane->kind == kLaneTrack && what == kDragInstrument && record != nullptr)
			_DropInstrument(lane, record);
		return true;
	}
	LaneCell* cell = nullptr;
	(void)LaneDropTarget(point, &lane, &local, &cell);
	if (lane == nullptr) {
		ShowError(kNotADropTarget);
		return true;
	}
	switch (lane->kind) {
		case kLaneMasterTrack:
			if (cell != nullptr && record != nullptr && what == kDragChord)
				_DropChord(cell, record);
			else if (cell != nullptr && record != nullptr && what == kDragProgression)
				_DropProgressionOnCell(cell, record);
			break;
		case kLaneTimeline:
			if (what == kDragProgression && record != nullptr) {
				bool active = false;
				int32 start = 0, end = 0;
				SongViewHost()->GetTimelineRange(&active, &start, &end);
				if (active && end > start && Window() != nullptr) {
					// The dropped progression goes with the request, not the browser's choice.
					PMessage region(kProgressionOnRegion);
					region.AddPointer("chordprogression", const_cast<void*>(record));
					(void)Window()->PostMessage(&region);
				}
			}
			break;
		case kLaneTrack:
			if (what == kDragPhrase)
				_DropPhrase(lane, point, message);
			else if (what == kDragVariation && record != nullptr && lane->editor != nullptr)
				_DropVariation(lane, point, record);
			break;
		case kLaneGroupTrack:
			if (what == kDragPhrase)
				_DropPhraseOnGroup(lane, point, message);
			break;
		default:
			break;
	}
	return true;
}

void SongView::_DropProgressionOnLine(SongViewLane* lane, const void* dropped)
{
	ChangeNotice notice(_RootContext(), false);
	{
		// The cells of the fragments the line had are written anew before the lock goes.
		UIHierarchyLocker hierarchy(Window());
		if (!DropProgressionOnLineAt(lane->startTick, static_cast<const ChordProgression*>(dropped),
				Window()))
			return;
		Rebuild();
	}
}

void SongView::_DropFillTrack(SongViewLane* lane, const void* dropped)
{
	ChangeNotice notice(_EditorContext(), true);
	const Phrase* phrase = static_cast<const Phrase*>(dropped);
	int32 trackID = -1;
	int32 start = 0;
	int32 end = 0;
	{
		UIHierarchyLocker hierarchy(Window());
		SongRead read;
		if (!read.IsLocked() || !HoldsTrack(read.Song(), lane->track))
			return;
		trackID = lane->track->ID();
		start = lane->startTick;
		end = lane->startTick + lane->lengthTicks;
	}
	if (!FillTrackWithDroppedPhrase(trackID, phrase, start, end, Window()))
		return;
	if (lane->editor != nullptr) {
		// The lane shows the new placements selected.
		UIHierarchyLocker hierarchy(Window());
		SongRead read;
		Track* track = read.IsLocked() ? FindTrack(read.Song(), trackID) : nullptr;
		if (track != nullptr) {
			(void)lane->editor->DeselectAllPhrases(nullptr);
			lane->editor->SelectPhrases(track, phrase->Name());
		}
	}
	Update();
	if (fLaneHost != nullptr && lane->editor != nullptr)
		fLaneHost->BroadcastPhraseSelection(nullptr, lane->editor);
}

void SongView::_DropInstrument(SongViewLane* lane, const void* dropped)
{
	ChangeNotice notice(_RootContext(), false);
	Track* track = lane->track;
	if (track == nullptr
		|| !DropInstrumentOnTrack(track->ID(), static_cast<const Instrument*>(dropped), Window()))
		return;
	_RememberSelectedTrack(track->ID());
	Invalidate(false);
	SongViewHost()->RebuildMixerInstanceRows();
}

void SongView::_DropChord(LaneCell* cell, const void* dropped)
{
	ChangeNotice notice(_RootContext(), true);
	StructureUnit* fragment =
		DropChordOnSection(cell->unit, static_cast<const Chord*>(dropped), Window());
	if (fragment == nullptr)
		return;
	Update();
}

void SongView::_DropProgressionOnCell(LaneCell* cell, const void* dropped)
{
	ChangeNotice notice(_RootContext(), true);
	{
		UIHierarchyLocker hierarchy(Window());
		if (!DropProgressionOnSection(cell->unit, static_cast<const ChordProgression*>(dropped),
				Window()))
			return;
		Rebuild();
	}
}

void SongView::_SelectDroppedOn(PhraseEditorElement* editor, const PlacedPhrase* placement)
{
	UIHierarchyLocker hierarchy(Window());
	SongRead read;
	if (!read.IsLocked() || !IsLivePlacement(read.Song(), placement))
		return;
	(void)editor->DeselectAllPhrases(nullptr);
	editor->SelectRepeatGroup(const_cast<PlacedPhrase*>(placement));
}

void SongView::_DropPhrase(SongViewLane* lane, PPoint point, PMessage* message)
{
	ChangeNotice notice(_EditorContext(), true);
	PhraseEditorElement* editor = lane->editor;
	if (editor == nullptr)
		return;
	bool refused = false;
	const Phrase* phrase =
		static_cast<const Phrase*>(DroppedRecord(message, "phrase", gPhraseDB, &refused));
	int32 trackID = -1;
	PlacedPhrase* hit = nullptr;
	int32 tick = 0;
	{
		// The lane and the placement under the drop, read; the commands find them again.
		UIHierarchyLocker hierarchy(Window());
		SongRead read;
		if (!read.IsLocked() || !HoldsTrack(read.Song(), lane->track))
			return;
		trackID = lane->track->ID();
		if (!editor->FindHitAt(point, &hit))
			hit = nullptr;
		else if (hit->GetPhrase()->IsAudio())
			return;
		if (hit == nullptr)
			tick = editor->XToSnappedTick(point.x, _SongSnap(), false);
	}
	if (hit != nullptr) {
		if (ReplaceDroppedOnPlacement(trackID, hit, phrase, Window()))
			_SelectDroppedOn(editor, hit);
	} else
		// The lanes are brought up to date while the track is still dirty: once the edit ends the
		// player renders it, and a lane that did not render it keeps its old key range, where the
		// new phrase's notes may not show.
		(void)AddDroppedPhrase(trackID, phrase, tick, Window(), [this] { Update(); });
	Update();
}

void SongView::_DropPhraseOnGroup(SongViewLane* lane, PPoint point, PMessage* message)
{
	ChangeNotice notice(_EditorContext(), true);
	PhraseEditorElement* editor = lane->editor;
	if (editor == nullptr)
		return;
	bool refused = false;
	const Phrase* phrase =
		static_cast<const Phrase*>(DroppedRecord(message, "phrase", gPhraseDB, &refused));
	int32 tick = 0;
	{
		UIHierarchyLocker hierarchy(Window());
		tick = editor->XToSnappedTick(point.x, _SongSnap(), false);
	}
	// Up to date before the player renders the track, as for a drop on a track lane.
	const PhraseDrop result = AddDroppedPhrase(-1, phrase, tick, Window(), [this] { Update(); });
	if (result == PhraseDrop::kNoTrack) {
		ShowError(kNotADropTarget);
		return;
	}
	Update();
}

void SongView::_DropVariation(SongViewLane* lane, PPoint point, const void* dropped)
{
	ChangeNotice notice(_EditorContext(), true);
	const Modificator* variation = static_cast<const Modificator*>(dropped);
	PhraseEditorElement* editor = lane->editor;
	int32 trackID = -1;
	PlacedPhrase* hit = nullptr;
	{
		UIHierarchyLocker hierarchy(Window());
		SongRead read;
		if (!read.IsLocked() || !HoldsTrack(read.Song(), lane->track)
			|| !editor->FindHitAt(point, &hit))
			return;
		trackID = lane->track->ID();
	}
	if (!AddDroppedVariation(trackID, hit, variation, Window()))
		return;
	_SelectDroppedOn(editor, hit);
	Rebuild();
}
