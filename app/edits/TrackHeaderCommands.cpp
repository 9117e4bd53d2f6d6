// The song view's header column's commands on the tracks, the master track and the group track.
#include "TrackHeaderCommands.h"

#include <cstdio>
#include <cstring>

#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PList.h"
#include "framework/PStringUtils.h"
#include "music/Instrument.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "playback/VstInstance.h"

#include "InspectorModel.h"

namespace {

constexpr size_t kNameSize = 128;

// Applies one menu entry to the track, or to the composition when track is null. The caller must
// therefore not pass null for a track it failed to find.
void ApplyOption(Composition* composition, Track* track, uint32 what)
{
	// The last character as a digit: 'Sha3' ends in '3', which gives 3, and the shift below leaves
	// 'Sha' as the family. For the two switches the number has no meaning and goes unused.
	const int32 value = (int32)(what & 0xFF) - '0';
	switch (what >> 8) {
		case kViewColouringOptions:
			track != nullptr ? track->SetNoteColouring(value)
							 : composition->SetNoteColouring(value);
			return;
		case kViewPhraseNamesOptions:
			track != nullptr ? track->SetPhraseNames(value) : composition->SetPhraseNames(value);
			return;
		case kViewPhraseShadingOptions:
			track != nullptr ? track->SetPhraseShading(value)
							 : composition->SetPhraseShading(value);
			return;
		case kViewChordNotesOptions:
			if (track == nullptr) {
				composition->SetChordNotes(value);
				return;
			}
			// Hiding keeps whether they are editable.
			track->SetChordNotesShown(value != 0);
			// 1 shows the notes without editing, 2 makes them editable as well.
			if (value != 0)
				track->SetChordNotesEditable(value == 2);
			return;
		case kViewNoteShadingOptions:
			track != nullptr ? track->SetNoteShading(value) : composition->SetNoteShading(value);
			return;
		default:
			break;
	}
	// The switches are compared whole. Shifted, they give 'NoP' and 'CPE', which match no family
	// above, so they reach this point through the default case.
	if (what == kViewToggleNoteParameters) {
		if (track != nullptr)
			track->SetShowNoteParameters(!track->ShowNoteParameters());
		else
			composition->SetShowNoteParameters(composition->ShowNoteParameters() == 0 ? 1 : 0);
	} else if (what == kViewTogglePhraseEnvelope && track != nullptr)
		track->SetShowPhraseEnvelope(!track->ShowPhraseEnvelope());
}

}  // namespace

bool DisarmEveryTrack(UIWindow* window)
{
	SongEdit edit(0, window);
	if (!edit.IsOpen())
		return false;
	(void)edit.Song()->DisarmAllTracks();
	return true;
}

bool ArmOnlyTrack(int32 trackID, UIWindow* window)
{
	SongEdit edit(0, window);
	// Null stands both for a song that could not be opened and for an ID no longer in it, so one
	// test covers the two. The other commands here look their track up the same way.
	Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
	if (track == nullptr)
		return false;
	(void)edit.Song()->DisarmAllTracks();
	// Armed after the others are disarmed; in the reverse order the sweep would disarm this track
	// too.
	track->SetInputArmed(true);
	return true;
}

ArmResult ArmTrackAlone(int32 trackID, UIWindow* window)
{
	SongEdit edit(0, window);
	Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
	if (track == nullptr)
		return ArmResult::kNoSong;
	// Leaves the other tracks as they are: with tracks 3 and 5 armed, a call for 3 returns here
	// and 5 stays armed. ArmOnlyTrack would disarm 5.
	if (track->IsInputArmed())
		return ArmResult::kAlreadyArmed;
	(void)edit.Song()->DisarmAllTracks();
	track->SetInputArmed(true);
	return ArmResult::kArmed;
}

bool ToggleTrackMuteFromHeader(int32 trackID, UIWindow* window)
{
	SongEdit edit(0, window);
	Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
	if (track == nullptr)
		return false;
	const bool muted = !track->IsMuted();
	track->SetMuted(muted);
	if (muted)
		SilenceTrack(track);
	char name[kNameSize];
	StrCopy(name, track->DisplayName(), sizeof(name));
	edit.TellPlayer();
	edit.Tell(kTrackMuteSoloChanged);
	edit.RecordFormat(muted ? "Track '%s' muted" : "Track '%s' unmuted", name);
	return true;
}

bool ToggleTrackSoloFromHeader(int32 trackID, UIWindow* window)
{
	SongEdit edit(0, window);
	Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
	if (track == nullptr)
		return false;
	// Receives the tracks that the solo change muted. The list is used while edit is still open,
	// so the track pointers in it stay good for the loop.
	PList muted;
	track->SetSolo(!track->IsSolo(), &muted);
	// Read back from the track after the change, so the recorded text follows the state it really
	// has.
	const bool solo = track->IsSolo();
	for (int32 i = 0; i < muted.CountItems(); i++)
		SilenceTrack(static_cast<Track*>(muted.ItemAt(i)));
	char name[kNameSize];
	StrCopy(name, track->DisplayName(), sizeof(name));
	edit.TellPlayer();
	edit.Tell(kTrackMuteSoloChanged);
	edit.RecordFormat(solo ? "Track '%s' solo set" : "Track '%s' solo unset", name);
	return true;
}

bool ToggleEnvelopeLanes(int32 trackID, UIWindow* window, bool onlyAutomatable, bool* automatable)
{
	SongEdit edit(0, window);
	Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
	if (track == nullptr)
		return false;
	// Reported to the caller even when nothing is toggled, so true from this method means that the
	// track exists, not that its lanes changed.
	const bool lanes = track->HasAutomatableLanes();
	if (automatable != nullptr)
		*automatable = lanes;
	if (lanes || !onlyAutomatable) {
		track->SetEnvelopeLanesShown(!track->UpdateEnvelopeLanesShown());
		edit.Tell(kSongStructureChanged);
	}
	return true;
}

bool SetTrackLaneHeight(int32 trackID, int32 height, UIWindow* window)
{
	SongEdit edit(0, window);
	Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
	if (track == nullptr)
		return false;
	track->SetHeight(height);
	return true;
}

// Looks each track up anew, since the changes may have been collected before it went. An envelope
// takes precedence over a controller, and with neither set the height goes to the track's own
// lane.
int32 StoreLaneHeights(const std::vector<LaneHeightChange>& changes, UIWindow* window)
{
	SongEdit edit(0, window);
	int32 stored = 0;
	for (const LaneHeightChange& change : changes) {
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), change.trackID) : nullptr;
		if (track == nullptr)
			continue;
		if (change.envelope != nullptr) {
			for (int32 i = 0; i < track->CountEnvelopes(); i++) {
				// The stored pointer is only compared with the envelopes the track has now, so a
				// stale one simply matches nothing. The range test on paramIndex guards the access
				// to fParams; an index of -1, the default, is passed over.
				Modificator* envelope = track->EnvelopeAt(i);
				if (envelope != change.envelope || change.paramIndex < 0
					|| change.paramIndex >= kModificatorMaxParams)
					continue;
				envelope->fParams[change.paramIndex].fLaneHeight = change.height;
				// Lane heights are written with the track.
				track->MarkContentChanged();
				stored++;
			}
		} else if (change.controller != nullptr) {
			// Matched by address in the same way as the envelopes, without reading through the
			// caller's pointer.
			for (int32 i = 0; i < track->CountControllerLanes(); i++) {
				MIDIController* lane = track->ControllerLaneAt(i);
				if (lane != change.controller)
					continue;
				lane->fDefinition.fLaneHeight = change.height;
				track->MarkContentChanged();
				stored++;
			}
		} else {
			track->SetHeight(change.height);
			stored++;
		}
	}
	// Heights are kept with the song, without a version.
	if (stored > 0)
		edit.MarkChanged();
	return stored;
}

bool CycleTrackDisplayOption(int32 trackID, UIWindow* window)
{
	SongEdit edit(0, window);
	Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
	if (track == nullptr)
		return false;
	// Steps 0, 1, 2 and back to 0.
	track->SetDisplayOption((track->DisplayOption() + 1) % 3);
	edit.Tell(kTrackContentsChanged);
	return true;
}

bool CopyTrackName(int32 trackID, char* name, size_t size)
{
	SongRead read;
	Track* track = read.IsLocked() ? FindTrack(read.Song(), trackID) : nullptr;
	if (track == nullptr)
		return false;
	StrCopy(name, track->Name(), size);
	return true;
}

bool CopyTrackDisplayName(int32 trackID, char* name, size_t size)
{
	SongRead read;
	Track* track = read.IsLocked() ? FindTrack(read.Song(), trackID) : nullptr;
	if (track == nullptr)
		return false;
	StrCopy(name, track->DisplayName(), size);
	return true;
}

TrackFileResult ExportTrackAsMidiFile(int32 trackID, const char* path, UIWindow* window)
{
	SongEdit edit(0, window);
	if (!edit.IsOpen())
		return TrackFileResult::kTrackGone;
	Composition* composition = edit.Song();
	// Searches by index instead of using FindTrack, because ExportMidiTrack takes the track's
	// position in the list, not its ID.
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		if (composition->TrackAt(i)->ID() != trackID)
			continue;
		// A null path counts as not written, though the track was found.
		return path != nullptr && composition->ExportMidiTrack(path, i) == P_OK
			? TrackFileResult::kWritten
			: TrackFileResult::kNotWritten;
	}
	return TrackFileResult::kTrackGone;
}

bool RenameTrackFromHeader(int32 trackID, const char* name, UIWindow* window)
{
	// An empty name is refused before any lock is taken.
	if (name == nullptr || name[0] == '\0')
		return false;
	SongEdit edit(0, window);
	Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
	// Compares with the track's own name, not the one it shows. Typing exactly the text that a
	// template such as "{preset}" displays is thus a real change and replaces the template.
	if (track == nullptr || strcmp(track->Name(), name) == 0)
		return false;
	track->SetName(name);
	edit.Tell(kTrackPropertiesChanged, track);
	edit.RecordFormat("Track renamed to '%s'", name);
	return true;
}

bool OpenTrackPluginEditor(int32 trackID, UIWindow* window)
{
	SongEdit edit(0, window);
	Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
	const Instrument* instrument = track != nullptr ? track->GetInstrument() : nullptr;
	// Other kinds of instrument have no editor to open here.
	if (instrument == nullptr || instrument->fKind != kInstrumentKindVST)
		return false;
	VstInstance* instance = instrument->GetVstInstance();
	if (instance == nullptr)
		return false;
	char title[kVstNameSize];
	// The name the plug-in gives itself, as the track panel's editor button titles it; its file's
	// name only when it gives none.
	snprintf(title, sizeof(title), "VSTi Editor (%.200s)",
		instance->EffectName()[0] != '\0' ? instance->EffectName() : instance->Name());
	// The title is set before the editor is opened, so that the window can come up with it.
	instance->SetEditorTitle(title);
	(void)instance->OpenEditor();
	// True says that a loaded plug-in was found; the result of OpenEditor is not passed on.
	return true;
}

bool ToggleVoiceLeading(UIWindow* window)
{
	// Opened with kStructure, unlike the other edits here, because the chord mode is applied to
	// the section tree.
	SongEdit edit(SongEdit::kStructure, window);
	StructureUnit* root = edit.IsOpen() ? edit.Song()->RootUnit() : nullptr;
	if (root == nullptr)
		return false;
	// Mode 0 becomes 1 and any other mode becomes 0.
	root->ApplyChordMode(root->fVoiceLeadingMode == 0 ? 1 : 0, nullptr);
	// The whole song's range is invalidated before the player is told, as the root section's mode
	// can affect chords anywhere.
	edit.Song()->InvalidateRange(0, kTrackRangeEnd);
	edit.TellPlayer();
	// The switch is kept with the song, without a version.
	edit.MarkChanged();
	return true;
}

bool ToggleGroupOverwrite(UIWindow* window)
{
	SongEdit edit(0, window);
	if (!edit.IsOpen())
		return false;
	edit.Song()->SetGroupTrackOverwrite(edit.Song()->GroupTrackOverwrite() == 0 ? 1 : 0);
	return true;
}

bool ArmTracksOfSelectedPlacements()
{
	SongEdit edit;
	Composition* song = edit.IsOpen() ? edit.Song() : nullptr;
	if (song == nullptr || song->GroupTrackMode() == 0)
		return false;
	// Without overwriting, the arming stays as it was, yet the result is true: false is kept for
	// no song or the group track being off.
	if (song->GroupTrackOverwrite() != 1)
		return true;
	// Must come before the scan. The inner loop stops as soon as its track's flag is set, so a
	// flag left from earlier would keep that track armed without a look at its placements.
	song->ClearArmedFlags();
	for (int32 t = 0; t < song->CountTracks(); t++) {
		Track* track = song->TrackAt(t);
		for (int32 p = 0; p < track->CountPhrases() && !track->IsInputArmedFlag(); p++) {
			const PlacedPhrase* placement = track->PhraseAt(p);
			// One marked placement is enough to arm the track. Repeat copies, which have a source,
			// do not count.
			if (placement->GetMark() != 0 && placement->RepeatSource() == nullptr)
				track->SetInputArmedFlag(true);
		}
	}
	return true;
}

bool ArmTracksWithSelectedNotes()
{
	SongEdit edit;
	Composition* song = edit.IsOpen() ? edit.Song() : nullptr;
	// Unlike the selection of placements, neither the group track's mode nor its overwrite switch
	// is asked here.
	if (song == nullptr)
		return false;
	song->ClearArmedFlags();
	for (int32 t = 0; t < song->CountTracks(); t++) {
		Track* track = song->TrackAt(t);
		// Tracks outside the group are skipped after the flags were cleared, so they end up
		// disarmed even if they hold selected notes.
		if (!track->IsInGroupTrack())
			continue;
		for (int32 p = 0; p < track->CountPhrases() && !track->IsInputArmedFlag(); p++) {
			if (track->PhraseAt(p)->GetEditCopy()->CountSelected() > 0)
				track->SetInputArmedFlag(true);
		}
	}
	return true;
}

bool ApplyLaneViewOption(int32 trackID, uint32 what, UIWindow* window)
{
	SongEdit edit(0, window);
	if (!edit.IsOpen())
		return false;
	// Stays null just for kGroupTrackOptions, which selects the composition's options in
	// ApplyOption. An ID that is not found has to return early, or a vanished track's menu entry
	// would change the group track's options.
	Track* track = nullptr;
	if (trackID != kGroupTrackOptions) {
		track = FindTrack(edit.Song(), trackID);
		if (track == nullptr)
			return false;
	}
	ApplyOption(edit.Song(), track, what);
	// Sent without a track, and also when the code matched no entry and nothing changed.
	edit.Tell(kTrackPropertiesChanged);
	return true;
}
