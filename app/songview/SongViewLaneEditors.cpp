// The lane editors: the piano roll of every track lane and of the group track, made when the
// lanes are built and given the track's (or the composition's group) display options, the chord
// and scale overlays of the shown fragments, the view's beat width and the lane's height.
#include "SongView.h"

#include <algorithm>

#include "app/edits/EditorServices.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"

#include "SongViewLaneHost.h"
#include "SongViewLaneOptions.h"

namespace {

// Creates and refreshes the piano rolls inside the song view's lanes. BuildLanes takes a new
// editor from _CreateTrackEditor or _CreateGroupEditor, then fits its note range, places it and
// sets its overlap mode; UpdateLanes sends an existing editor through _UpdateTrackEditor or
// _UpdateGroupEditor instead. Both paths share _ApplySizes, the option helpers and _AddOverlays,
// so a setting added to one of these reaches new and refreshed lanes alike. BuildLanes and
// UpdateLanes hold the lane locks around all this work.
constexpr int32 kMinVisibleRows = 12;
constexpr int32 kNoteRangeMargin = 4;
constexpr int32 kDefaultMaxRowHeight = 16;

// Asks for the setting on each call and keeps no copy, so lane updates pick up a changed value;
// without editor services the fallback is used.
int32 Setting(const char* key, int32 fallback)
{
	EditorServices* editor = Editor();
	return editor != nullptr ? editor->IntSetting(key, fallback) : fallback;
}

// The shown flag wins: editable but hidden chord notes give 0, while shown ones give 1, or 2 when
// they are editable.
int32 ChordNoteDisplay(const Track* track)
{
	if (!track->ChordNotesShown())
		return 0;
	return track->ChordNotesEditable() ? 2 : 1;
}

}  // namespace

// #pragma mark - Options

void ApplyLaneNoteShading(PhraseEditorElement* editor, int32 shading)
{
	// Starts from the current options so that unrelated bits, such as kPESingleRow on a percussion
	// track, survive.
	uint32 options = editor->Options();
	int32 value;
	switch (shading) {
		case 0:
			options &= ~(kPEShadeBlackKeys | kPEWhiteKeySeparators);
			value = 0;
			break;
		case 1:
			options = (options & ~kPEWhiteKeySeparators) | kPEShadeBlackKeys;
			value = 0;
			break;
		case 2:
		case 3:
			options = (options & ~kPEShadeBlackKeys) | kPEWhiteKeySeparators;
			// The song's 2 and 3 become the editor's 1 and 2. The two cases above pass 0, which
			// ends any scale shading left from an earlier choice.
			value = shading - 1;
			break;
		default:
			return;
	}
	editor->SetOptions(options);
	editor->SetShadeScaleNotes(value);
}

void ApplyLanePhraseShading(PhraseEditorElement* editor, int32 mode)
{
	// Both bits are cleared first, so at most one is set afterwards, and a mode other than 1 or 2
	// means no boxes.
	uint32 options = editor->Options() & ~(kPEPhraseBoxes | kPESelectedBoxes);
	if (mode == 2)
		options |= kPEPhraseBoxes;
	else if (mode == 1)
		options |= kPESelectedBoxes;
	editor->SetOptions(options);
}

int32 BoundedLaneHeight(int32 height)
{
	// The editors' sizes are this result less one pixel: a height of 0 becomes 1 and gives 0, not
	// a negative size, and 5000 becomes 4096 and gives 4095.
	return std::clamp(height, kMinLaneHeight, kMaxLaneHeight);
}

int32 LaneEditorMode(int32 songMode)
{
	switch (songMode) {
		case kSongModePhrases:
			return kPEModeSongPhrases;
		case kSongModeNotes:
			return kPEModeSongNotes;
		case kSongModeGlobalEnvelope:
			return kPEModeGlobalEnvelope;
		case kSongModeTrackEnvelopes:
			return kPEModeTrackEnvelope;
		default:
			return kPEModeDisplay;
	}
}

// #pragma mark - Shared steps

int32 SongView::_EditorMode() const
{
	return LaneEditorMode(fEditMode);
}

// This only adds, so _FinishEditorUpdate clears the old overlays before calling it.
void SongView::_AddOverlays(PhraseEditorElement* editor, StructureUnit* shown)
{
	if (shown == nullptr)
		return;
	PList fragments;
	_CollectFragments(shown, &fragments);
	for (int32 i = 0; i < fragments.CountItems(); i++) {
		StructureUnit* fragment = static_cast<StructureUnit*>(fragments.ItemAt(i));
		const Scale* scale = fragment->InheritedScale();
		editor->AddScaleOverlay(fragment->fStart, fragment->fLength, scale);
		const Chord* inherited = fragment->InheritedChord();
		if (inherited == nullptr) {
			// A fragment without a chord still gets an entry over its own time range.
			editor->AddChordOverlay(fragment->fStart, fragment->fLength, nullptr, 0);
			continue;
		}
		// The overlay needs pitches: a chord on scale degrees is taken through the scale.
		Chord chord(*inherited);
		// MakeAbsolute changes the chord it is called on, hence the copy: the composition's chord
		// must stay on scale degrees. Without a scale, a degree chord is passed on unconverted.
		if (chord.IsScaleDegree() && scale != nullptr)
			chord.MakeAbsolute(scale);
		const int32 octave = chord.HasOctave() ? chord.GetOctave() : kChordDefaultOctave;
		editor->AddChordOverlay(fragment->fStart, fragment->fLength, &chord, octave);
	}
}

void SongView::_ApplySizes(PhraseEditorElement* editor, float noteHeight)
{
	editor->SetBeatWidth(fBeatWidth);
	editor->SetHeight(noteHeight);
	editor->SetMinVisibleNotes(kMinVisibleRows);
	fMaxRowHeight = Setting("noteheight2", kDefaultMaxRowHeight);
	editor->SetMaxZoom(fMaxRowHeight);
	editor->SetNoteRangeMargin(kNoteRangeMargin);
}

// Colouring and phrase names are not set here: the create and update methods do that for a track,
// whereas _ApplyGroupOptions includes them.
void SongView::_ApplyTrackOptions(PhraseEditorElement* editor, Track* track)
{
	ApplyLaneNoteShading(editor, track->NoteShading());
	editor->SetShadeChordNotes(ChordNoteDisplay(track));
	ApplyLanePhraseShading(editor, track->PhraseShading());
	editor->SetShowParameters(track->ShowNoteParameters());
	editor->SetShowEnvelope(track->ShowPhraseEnvelope());
}

void SongView::_ApplyGroupOptions(PhraseEditorElement* editor)
{
	if (fComposition == nullptr)
		return;
	ApplyLaneNoteShading(editor, fComposition->NoteShading());
	editor->SetShadeChordNotes(fComposition->ChordNotes());
	ApplyLanePhraseShading(editor, fComposition->PhraseShading());
	editor->SetColoringMode(fComposition->NoteColouring());
	editor->SetShowPhraseNames(fComposition->PhraseNames());
	editor->SetShowParameters(fComposition->ShowNoteParameters() > 0);
}

// #pragma mark - Creation

PhraseEditorElement* SongView::_CreateTrackEditor(Track* track, StructureUnit* shown)
{
	PhraseEditorElement* editor = new PhraseEditorElement(kPEOptionsSongLane, _EditorMode());
	// The update methods do not set these bits again, so a track whose kind changes needs a new
	// build.
	if (track->Kind() == kTrackKindPercussion)
		editor->SetOptions(editor->Options() | kPESingleRow);
	else if (track->Kind() == kTrackKindAudio)
		editor->SetOptions((editor->Options() & ~kPEResizeHandles) | kPEAudioLane);
	editor->SetUserData(UserData());
	editor->SetHostElement(this);
	// 'Sel!', phrases lengthened rather than cut when notes move, no snap or grid of its own.
	editor->ConfigureForHost(kPEHostSongLane);
	// The editor gets a plain pointer while fLaneHost keeps the host, so the host must outlive the
	// editors.
	editor->SetLaneHost(fLaneHost.get());
	_ApplyTrackOptions(editor, track);
	_AddOverlays(editor, shown);
	// BuildLanes deletes the editors through this list; the pointer in the lane record does not
	// own.
	fLaneEditors.AddItem(editor);
	editor->AddTrack(track);
	editor->SetColoringMode(track->NoteColouring());
	editor->SetShowPhraseNames(track->PhraseNames());
	const int32 start = shown != nullptr ? shown->fStart : 0;
	const int32 length = shown != nullptr ? shown->fLength : 0;
	editor->SetTimeRange(start, start + length);
	// A 60-pixel lane gives a note height of 59: _PlaceEditor puts the editor one pixel below the
	// lane's top and makes it one pixel shorter.
	_ApplySizes(editor, (float)BoundedLaneHeight(track->Height()) - 1.0f);
	editor->SetSnapTicks(-1);
	editor->SetGridTicks(-1);
	return editor;
}

PhraseEditorElement* SongView::_CreateGroupEditor(StructureUnit* shown)
{
	PhraseEditorElement* editor =
		new PhraseEditorElement(kPEOptionsSongLaneSecondKind, _EditorMode());
	editor->SetUserData(UserData());
	editor->SetHostElement(this);
	editor->ConfigureForHost(kPEHostSongLane);
	editor->SetLaneHost(fLaneHost.get());
	_ApplyGroupOptions(editor);
	_AddOverlays(editor, shown);
	fLaneEditors.AddItem(editor);
	for (int32 i = 0; fComposition != nullptr && i < fComposition->CountTracks(); i++) {
		Track* track = fComposition->TrackAt(i);
		// BuildLanes sets the membership flags before it calls here, and this loop relies on them.
		if (track->IsInGroupTrack() && track->ID() != kMetronomeTrackID)
			editor->AddTrack(track);
	}
	const int32 start = shown != nullptr ? shown->fStart : 0;
	const int32 length = shown != nullptr ? shown->fLength : 0;
	editor->SetTimeRange(start, start + length);
	_ApplySizes(editor, (float)BoundedLaneHeight(fGroupTrackHeight) - 1.0f);
	editor->SetSnapTicks(-1);
	editor->SetGridTicks(-1);
	return editor;
}

// #pragma mark - Update

void SongView::_RefreshSizes(PhraseEditorElement* editor, float noteHeight, StructureUnit* shown)
{
	const int32 start = shown != nullptr ? shown->fStart : 0;
	// A unit starting at tick 1920 with length 3840 gives 1920 to 5760; with no unit both ends are
	// 0.
	const int32 end = start + (shown != nullptr ? shown->fLength : 0);
	_ApplySizes(editor, noteHeight);
	editor->SetTimeRange(start, end);
}

void SongView::_FitNoteRange(SongViewLane* lane)
{
	lane->editor->UpdateNoteRange();
}

void SongView::_FinishEditorUpdate(SongViewLane* lane, StructureUnit* shown)
{
	// The flag is only read here. UpdateLanes clears it after the last lane; clearing it at the
	// first would leave the other lanes with old overlays.
	if (fStructureChanged) {
		lane->editor->ClearOverlays();
		_AddOverlays(lane->editor, shown);
	}
	// Every lane fits its rows to the notes it shows, as a build does: the placements across
	// an edit may have come, gone or changed their keys without a pass over any notes (a
	// removal), and a track's spans give the range without a walk of its placements.
	_FitNoteRange(lane);
}

// Works on the existing editor and does not add the track again. UpdateLanes has already matched
// the record to this track and checked that its editor is set.
void SongView::_UpdateTrackEditor(SongViewLane* lane, StructureUnit* shown)
{
	PhraseEditorElement* editor = lane->editor;
	Track* track = lane->track;
	editor->SetEditMode(_EditorMode());
	editor->SetColoringMode(track->NoteColouring());
	editor->SetShowPhraseNames(track->PhraseNames());
	_RefreshSizes(editor, (float)BoundedLaneHeight(track->Height()) - 1.0f, shown);
	editor->SetOverlapLaneMode(Setting("overlap", kOverlapLanesStacked));
	_ApplyTrackOptions(editor, track);
	_FinishEditorUpdate(lane, shown);
}

// Adds and removes no tracks: the editor keeps those it was created with until the next build.
void SongView::_UpdateGroupEditor(SongViewLane* lane, StructureUnit* shown)
{
	PhraseEditorElement* editor = lane->editor;
	editor->SetEditMode(_EditorMode());
	_RefreshSizes(editor, (float)BoundedLaneHeight(fGroupTrackHeight) - 1.0f, shown);
	editor->SetOverlapLaneMode(Setting("overlap", kOverlapLanesStacked));
	_ApplyGroupOptions(editor);
	_FinishEditorUpdate(lane, shown);
}
