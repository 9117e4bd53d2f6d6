// What a press on the song view's header column does to the song: arming (selecting) a track or
// none, a track's mute and solo switches, its envelope lanes shown or hidden, its display option,
// the name typed in its place, the opening of its plug-in's editor, its export as a MIDI file for
// a drag out, the view options of a track or
// of the group track, the master track's voice leading switch and the group track's overwrite
// switch. Tracks are named by their IDs and looked up again under the song lock. Each edit takes
// the window's hierarchy lock before the song lock (window may be null), as a press that also
// changes what the window draws does.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/PTypes.h"

class MIDIController;
class Modificator;
class UIWindow;

// Window looper thread, its looper lock held.

// What ArmTrackAlone found.
enum class ArmResult : int32 {
	kNoSong,        // no song to edit, or the track is gone
	kAlreadyArmed,  // the track was armed: nothing changed
	kArmed,         // every other track disarmed, this one armed
};

// Disarms every track; false without a song. Records no version.
bool DisarmEveryTrack(UIWindow* window);
// Arms the track and disarms every other one, armed or not (a press beside its header that
// opens the track inspector). Records no version. False when the track is gone.
bool ArmOnlyTrack(int32 trackID, UIWindow* window);
// Arms the track and disarms every other one, unless it is armed already. Records no
// version.
ArmResult ArmTrackAlone(int32 trackID, UIWindow* window);

// Inverts the mute; a muted track is silenced at once. Records "Track '%s' muted" or "Track '%s'
// unmuted". False when the track is gone.
bool ToggleTrackMuteFromHeader(int32 trackID, UIWindow* window);
// Solo on or off; every track the solo mutes is silenced at once. Records "Track '%s' solo set"
// or "Track '%s' solo unset". False when the track is gone.
bool ToggleTrackSoloFromHeader(int32 trackID, UIWindow* window);

// Shows or hides the track's envelope lanes; with onlyAutomatable only when the track has lanes
// to automate, which automatable receives. Records no version. False when the track is gone.
bool ToggleEnvelopeLanes(int32 trackID, UIWindow* window, bool onlyAutomatable, bool* automatable);
// The height of the track's lane, as the caller bounded it; kept with the song, records no
// version. False when the track is gone.
bool SetTrackLaneHeight(int32 trackID, int32 height, UIWindow* window);
// A lane's height to keep with the song: the track's own lane, one of its envelope lanes (the
// variation and the parameter) or one of its controller lanes; compared only, never followed.
struct LaneHeightChange {
	int32 trackID = -1;
	const Modificator* envelope = nullptr;
	int32 paramIndex = -1;
	const MIDIController* controller = nullptr;
	int32 height = 0;
};
// Each height where the song keeps it, as the caller bounded it; those whose track, variation or
// controller lane has gone are passed over. Records no version. The count stored.
int32 StoreLaneHeights(const std::vector<LaneHeightChange>& changes, UIWindow* window);
// The next of the track's three display options. Records no version. False when the track is gone.
bool CycleTrackDisplayOption(int32 trackID, UIWindow* window);

// The track's own name, or the name it shows, into name (at most size bytes); false when the
// track is gone.
bool CopyTrackName(int32 trackID, char* name, size_t size);
bool CopyTrackDisplayName(int32 trackID, char* name, size_t size);
// The name typed in the header: records "Track renamed to '%s'". False, nothing changed, when the
// track is gone or already has that name.
bool RenameTrackFromHeader(int32 trackID, const char* name, UIWindow* window);

// Opens the editor of the track's loaded plug-in, titled "VSTi Editor (%s)" with the name the
// plug-in gives itself (its file's name when it gives none). False without one.
bool OpenTrackPluginEditor(int32 trackID, UIWindow* window);

// The drag of the track out of the program: the track written as a Standard MIDI File at path.
enum class TrackFileResult : int32 {
	kWritten,
	kTrackGone,
	kNotWritten
};
TrackFileResult ExportTrackAsMidiFile(int32 trackID, const char* path, UIWindow* window);

// The track ID that names the group track's view options: the composition's own.
constexpr int32 kGroupTrackOptions = -1;
// The view-options menu's entries, which the song view's header column passes to
// ApplyLaneViewOption. In each of the five families the last character is the option's value
// ('0' to '3'); the rest, the code shifted right by 8 bits, names the family.
constexpr uint32 kViewColouringOff = FourCC('C', 'o', 'l', '0');
constexpr uint32 kViewColouringByHarmony = FourCC('C', 'o', 'l', '1');
constexpr uint32 kViewColouringByVelocity = FourCC('C', 'o', 'l', '2');
constexpr uint32 kViewPhraseNamesHidden = FourCC('N', 'a', 'm', '0');
constexpr uint32 kViewPhraseNamesShown = FourCC('N', 'a', 'm', '1');
constexpr uint32 kViewPhraseShadingNone = FourCC('P', 'h', 'S', '0');
constexpr uint32 kViewPhraseShadingSelected = FourCC('P', 'h', 'S', '1');
constexpr uint32 kViewPhraseShadingAll = FourCC('P', 'h', 'S', '2');
constexpr uint32 kViewChordNotesHidden = FourCC('C', 'h', 'o', '0');
constexpr uint32 kViewChordNotesShown = FourCC('C', 'h', 'o', '1');
constexpr uint32 kViewChordNotesEditable = FourCC('C', 'h', 'o', '2');
constexpr uint32 kViewNoteShadingNone = FourCC('S', 'h', 'a', '0');
constexpr uint32 kViewNoteShadingBlackKeys = FourCC('S', 'h', 'a', '1');
constexpr uint32 kViewNoteShadingScale = FourCC('S', 'h', 'a', '2');
constexpr uint32 kViewNoteShadingOutOfScale = FourCC('S', 'h', 'a', '3');
// The two switches: the note parameters shown, the phrase envelope shown (a track's only).
constexpr uint32 kViewToggleNoteParameters = FourCC('N', 'o', 'P', 'a');
constexpr uint32 kViewTogglePhraseEnvelope = FourCC('C', 'P', 'E', '!');
// The families: an entry's code shifted right by 8 bits.
constexpr uint32 kViewColouringOptions = FourCC(0, 'C', 'o', 'l');
constexpr uint32 kViewPhraseNamesOptions = FourCC(0, 'N', 'a', 'm');
constexpr uint32 kViewPhraseShadingOptions = FourCC(0, 'P', 'h', 'S');
constexpr uint32 kViewChordNotesOptions = FourCC(0, 'C', 'h', 'o');
constexpr uint32 kViewNoteShadingOptions = FourCC(0, 'S', 'h', 'a');
// The view-options menu's entry what ('Col0' to 'Col2', 'Nam0', 'Nam1', 'PhS0' to 'PhS2', 'Cho0'
// to 'Cho2', 'Sha0' to 'Sha3', 'NoPa', 'CPE!') on the track's options, or the composition's for
// kGroupTrackOptions. Records no version. False when the track is gone.
bool ApplyLaneViewOption(int32 trackID, uint32 what, UIWindow* window);

// The master track's voice leading switch on the root section; kept with the song without a
// version. False without a song or a root.
bool ToggleVoiceLeading(UIWindow* window);
// The group track's overwrite switch. Records no version.
bool ToggleGroupOverwrite(UIWindow* window);
// The arming the selection makes, as the header's arming is made, without a version. With the
// group track on and overwriting, exactly the tracks that hold a selected placement (repeat
// copies aside) are armed; false without a song or with the group track off, and nothing then
// changed.
bool ArmTracksOfSelectedPlacements();
// In note editing: exactly the group track's tracks that hold a selected note are armed. False
// without a song.
bool ArmTracksWithSelectedNotes();
