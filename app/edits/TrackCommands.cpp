// The track inspector's commands on the track list and on one track.
#include "TrackCommands.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PColor.h"
#include "framework/PStringUtils.h"
#include "music/ArticulationDB.h"
#include "music/Database.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"

#include "InspectorHost.h"
#include "InspectorModel.h"
#include "TrackFill.h"

namespace {

// Track colours share one saturation and one value and differ only in hue, so a single hue number
// is enough to store or restore a choice.
constexpr uint8 kTrackHueSaturation = 40;
constexpr uint8 kTrackHueValue = 245;

void CopyDisplayName(Track* track, char* out, size_t size)
{
	StrCopy(out, track->DisplayName(), size);
}

bool IsInstrumentRecord(const Instrument* instrument)
{
	// True only for a record the database holds, found by its pointer. A track's own copy of an
	// instrument is not such a record, and a missing database means false.
	return instrument != nullptr && gInstrumentDB != nullptr
		&& gInstrumentDB->FindRecordByPayload(instrument) != nullptr;
}

int32 KindOfRecord(const Instrument* record)
{
	// Percussion is tested first, so a record that has both the percussion flag and chord type 1
	// counts as percussion.
	if ((record->fFunctions & kInstrumentPercussion) != 0)
		return kTrackKindPercussion;
	if (record->fChordType == 1)
		return kTrackKindGuitarChords;
	return kTrackKindNone;
}

// Disarms every track, then arms the one given (none for null), which becomes the selected
// track.
void ArmOnly(Composition* song, Track* armed)
{
	// Every track is disarmed before one is armed, so at most one is armed afterwards, whatever
	// the state was before.
	for (int32 i = 0; i < song->CountTracks(); i++)
		song->TrackAt(i)->SetInputArmed(false);
	if (armed != nullptr)
		armed->SetInputArmed(true);
	if (Editor() != nullptr)
		Editor()->SetSelectedTrackID(armed != nullptr ? armed->ID() : -1);
}

// Renders the track's placements over the whole song, generating what is flagged, without
// writing events.
void RegenerateTrack(Track* track)
{
	track->Render(0, kWholeSongEnd, nullptr, false);
	track->GeneratePhrases(0, kWholeSongEnd);
}

}  // namespace

// Picks the instrument in order: the dropped one, the one selected in the browser, then the
// default piano if the setting allows it. With none of these the track is added without a record.
// Returns the new track's ID, or -1 when the song could not be edited.
int32 AddMidiTrack(const Instrument* dropped)
{
	const Instrument* record = IsInstrumentRecord(dropped) ? dropped : nullptr;
	if (record == nullptr && IsInstrumentRecord(Inspectors()->SelectedBrowserInstrument()))
		record = Inspectors()->SelectedBrowserInstrument();
	if (record == nullptr && Editor() != nullptr && Editor()->IntSetting("sf2usercpiano", 1) != 0
		&& gInstrumentDB != nullptr)
		record = gInstrumentDB->FindInstrument("VIVerid.oz2", "Piano");
	int32 id = -1;
	char name[kTrackNameSize];
	{
		SongEdit edit;
		if (!edit.IsOpen())
			return -1;
		Composition* song = edit.Song();
		Track* track = song->AddTrack(record);
		if (Editor()->IntSetting("setGM", 1) != 0 && gArticulationDB != nullptr)
			track->SetControllerSet(gArticulationDB->FindGeneralMIDISet());
		// The name is a placeholder that the track shows as its preset's name, so the history line
		// below uses the display name and not this text.
		track->SetName("{preset}");
		ArmOnly(song, track);
		// Without a record the kind stays as AddTrack left it.
		if (record != nullptr)
			track->SetKind(KindOfRecord(record));
		id = track->ID();
		CopyDisplayName(track, name, sizeof(name));
		edit.TellPlayer();
		edit.Tell(kSongStructureChanged);
		edit.RecordFormat("Track '%s' added", name);
	}
	return id;
}

// Follows the course of AddMidiTrack with a fixed name, and with no instrument, controller set or
// kind to choose.
int32 AddAudioTrack()
{
	int32 id = -1;
	char name[kTrackNameSize];
	{
		SongEdit edit;
		if (!edit.IsOpen())
			return -1;
		Track* track = edit.Song()->AddAudioTrack();
		track->SetName("Audio");
		ArmOnly(edit.Song(), track);
		id = track->ID();
		CopyDisplayName(track, name, sizeof(name));
		edit.TellPlayer();
		edit.Tell(kSongStructureChanged);
		edit.RecordFormat("Track '%s' added", name);
	}
	return id;
}

// Returns the ID of the track that is armed in its place. Since -1 can mean either a failure or a
// song left without tracks, removed tells the two apart.
int32 RemoveTrack(int32 trackID, bool* removed)
{
	if (removed != nullptr)
		*removed = false;
	// Declared outside the edit's block so that it outlives the edit: the track is deleted only
	// after the song is released and the player has been told.
	std::unique_ptr<Track> gone;
	char name[kTrackNameSize];
	int32 next = -1;
	{
		SongEdit edit;
		if (!edit.IsOpen())
			return -1;
		Composition* song = edit.Song();
		Track* track = FindTrack(song, trackID);
		if (track == nullptr)
			return -1;
		// This search needs no bound, because FindTrack has just found the track in this song.
		int32 index = 0;
		while (song->TrackAt(index) != track)
			index++;
		// Its notes stop before it goes; the player's table still names it until told.
		SilenceTrack(track);
		CopyDisplayName(track, name, sizeof(name));
		gone.reset(song->RemoveTrackByID(trackID));
		// After the removal the follower sits at the same index. Of three tracks, removing index 1
		// arms the former third; removing index 2 finds nothing there and arms the new last one,
		// index 1.
		Track* armed = song->TrackAt(index);
		if (armed == nullptr && song->CountTracks() > 0)
			armed = song->TrackAt(song->CountTracks() - 1);
		ArmOnly(song, armed);
		next = armed != nullptr ? armed->ID() : -1;
		// The player lets go of the track before it is deleted (below, after the edit).
		edit.TellPlayer();
		edit.Tell(kSongStructureChanged);
		edit.RecordFormat("Track '%s' removed", name);
	}
	if (removed != nullptr)
		*removed = gone != nullptr;
	gone.reset();
	return next;
}

bool MoveTrack(int32 trackID, bool up)
{
	char name[kTrackNameSize];
	{
		SongEdit edit(SongEdit::kStructure);
		if (!edit.IsOpen())
			return false;
		Composition* song = edit.Song();
		Track* track = FindTrack(song, trackID);
		int32 index = 0;
		while (track != nullptr && song->TrackAt(index) != track)
			index++;
		// A missing track leaves index at 0, and the test below rejects it before target matters.
		// The same test refuses to move the first track up or the last one down.
		const int32 target = up ? index - 1 : index + 1;
		if (track == nullptr || target < 0 || target >= song->CountTracks())
			return false;
		// The list is rebuilt from the lower of the two places on: the tracks from there are
		// taken out and appended again in their new order, under the render lock throughout.
		const int32 from = up ? target : index;
		std::vector<Track*> tail;
		while (song->CountTracks() > from)
			tail.push_back(song->RemoveTrackByID(song->TrackAt(from)->ID()));
		// The lower place is the first in tail, so swapping the first two serves both directions.
		// For A B C D, moving C up or B down gives tail B C D, then C B D, and the song becomes A
		// C B D. The target check guarantees at least two entries.
		std::swap(tail[0], tail[1]);
		for (Track* moved : tail)
			(void)song->AppendTrack(moved);
		CopyDisplayName(track, name, sizeof(name));
		edit.TellPlayer();
		edit.Tell(kSongStructureChanged);
		edit.RecordFormat(up ? "Track '%s' moved up" : "Track '%s' moved down", name);
	}
	return true;
}

// Returns the track's place in the song, or -1. The count is filled in even when the track is not
// found, and nothing is recorded.
int32 TrackIndex(int32 trackID, int32* count)
{
	SongEdit edit;
	if (count != nullptr)
		*count = edit.IsOpen() ? edit.Song()->CountTracks() : 0;
	if (!edit.IsOpen())
		return -1;
	Track* track = FindTrack(edit.Song(), trackID);
	for (int32 i = 0; track != nullptr && i < edit.Song()->CountTracks(); i++) {
		if (edit.Song()->TrackAt(i) == track)
			return i;
	}
	return -1;
}

bool FillTrackWithBrowserPhrase(int32 trackID, int32 from, int32 to)
{
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		const Phrase* phrase = ChooseBrowserPhrase();
		if (track == nullptr || phrase == nullptr)
			return false;
		// FillWithPhrase is called with the track's lock held here, unlike the two fills below,
		// whose functions in SongEditor take it themselves.
		PAutoLocker trackLock(track->Locker());
		track->FillWithPhrase(phrase, from, to, false);
		edit.Tell(kTrackContentsChanged);
		edit.Record("Track filled with phrases");
	}
	return true;
}

bool FillTrackWithChords(int32 trackID)
{
	char name[kTrackNameSize];
	{
		SongEdit edit(SongEdit::kStructure);
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		if (track == nullptr)
			return false;
		// Without linked copies, each placement stands alone instead of being a ghost of the
		// first. The fill records no history, so the edit here does.
		AddChordGeneratorTrack(edit.Song(), track, false);
		// The fill only places phrases; this generates their notes over the whole song before
		// listeners are told.
		RegenerateTrack(track);
		CopyDisplayName(track, name, sizeof(name));
		edit.Tell(kSongStructureChanged);
		edit.RecordFormat("Track '%s' filled with master track chords", name);
	}
	return true;
}

bool FillTrackWithClicks(int32 trackID)
{
	char name[kTrackNameSize];
	{
		SongEdit edit(SongEdit::kStructure);
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		if (track == nullptr)
			return false;
		// The track takes a copy of this preview instrument when there is one; the fill also names
		// it "Metronome", so the display name is copied only afterwards.
		AddMetronomeTrack(edit.Song(), track, Editor()->PreviewInstrument(2));
		RegenerateTrack(track);
		CopyDisplayName(track, name, sizeof(name));
		edit.TellPlayer();
		edit.Tell(kSongStructureChanged);
		edit.RecordFormat("Track '%s' filled with metronome clicks", name);
	}
	return true;
}

bool SetMagnetOfAllPhrases(int32 trackID, int32 entry)
{
	char name[kTrackNameSize];
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		if (track == nullptr)
			return false;
		// Maps the menu entry to the magnet mode: 1 and 2 stay as they are, 3 becomes 128 and 4
		// becomes 129; everything else, including negative entries, gives 0.
		const int32 mode =
			entry >= 3 && entry <= 4 ? entry + 125 : (entry > 0 && entry < 3 ? entry : 0);
		{
			// The track's lock covers the changes to the phrases and the invalidation, and is
			// released before the track is generated again.
			PAutoLocker trackLock(track->Locker());
			for (int32 i = 0; i < track->CountPhrases(); i++)
				track->PhraseAt(i)->SetMagnet(mode);
			track->Invalidate(0, kWholeSongEnd);
		}
		RegenerateTrack(track);
		CopyDisplayName(track, name, sizeof(name));
		edit.Tell(kSongStructureChanged);
		edit.RecordFormat("Magnets set in track '%s'", name);
	}
	return true;
}

bool ToggleMute(int32 trackID, bool* muted)
{
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		if (track == nullptr)
			return false;
		// Flips the mute and then reads the state back from the track. Notes still sounding are
		// stopped when the track goes silent. No version is recorded, so undo does not step
		// through mutes.
		track->SetMuted(!track->IsMuted());
		if (track->IsMuted())
			SilenceTrack(track);
		if (muted != nullptr)
			*muted = track->IsMuted();
		edit.TellPlayer();
		edit.Tell(kTrackPropertiesChanged);
	}
	return true;
}

bool ToggleSolo(int32 trackID, bool* muted)
{
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		if (track == nullptr)
			return false;
		track->SetSolo(!track->IsSolo(), nullptr);
		// A solo can change the mute of other tracks too, so all of them are checked and the muted
		// ones silenced, not just the one clicked.
		for (int32 i = 0; i < edit.Song()->CountTracks(); i++) {
			if (edit.Song()->TrackAt(i)->IsMuted())
				SilenceTrack(edit.Song()->TrackAt(i));
		}
		// Reports this track's mute, not its solo state.
		if (muted != nullptr)
			*muted = track->IsMuted();
		edit.TellPlayer();
		edit.Tell(kTrackPropertiesChanged);
	}
	return true;
}

bool RenameTrack(int32 trackID, const char* name)
{
	if (name == nullptr)
		return false;
	char shown[kTrackNameSize];
	{
		// The name the track shows, given back unchanged, is no new name: a track named after
		// its preset keeps following it.
		SongRead read;
		Track* track = read.IsLocked() ? FindTrack(read.Song(), trackID) : nullptr;
		if (track == nullptr || strcmp(track->DisplayName(), name) == 0)
			return false;
	}
	{
		// The song was released after the comparison, so the track is looked up again by ID and
		// may be gone by now.
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		if (track == nullptr)
			return false;
		track->SetName(name);
		// Read back after the change, because the name shown can differ from the text given, as
		// with a preset placeholder.
		CopyDisplayName(track, shown, sizeof(shown));
		edit.Tell(kTrackPropertiesChanged);
		edit.RecordFormat("Track renamed to '%s'", shown);
	}
	return true;
}

bool SetPercussionNote(int32 trackID, int32 note)
{
	if (note < 0 || note > 127)
		return false;
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		if (track == nullptr)
			return false;
		// The note is written to the track's own instrument record, so other tracks keep theirs.
		// The whole song is then invalidated and rendered into the current event buffer, since
		// every note of the track may change.
		track->GetInstrumentRecord()->fNote = note;
		track->Invalidate(0, kWholeSongEnd);
		track->Render(0, kWholeSongEnd, track->CurrentEventBuffer(), false);
		edit.Tell(kTrackContentsChanged);
		edit.RecordFormat("Percussion note set to %d", note);
	}
	return true;
}

bool SetTrackHint(int32 trackID, int32 hint, int32* oldKind, bool* rerender)
{
	// This check also keeps hint within the table of kind names that is indexed below.
	if (hint < kTrackKindNone || hint > kTrackKindGuitarChords)
		return false;
	char name[kTrackNameSize];
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		if (track == nullptr)
			return false;
		const int32 old = track->Kind();
		track->SetKind(hint);
		// Leaving percussion or guitar chords matters as much as entering it: Percussion to None
		// counts, None to None does not. Even then the track is only invalidated here; rerender
		// tells the caller that a new render is due.
		const bool changesRendering = old == kTrackKindPercussion || old == kTrackKindGuitarChords
			|| hint == kTrackKindPercussion || hint == kTrackKindGuitarChords;
		if (changesRendering)
			track->InvalidateAll();
		if (oldKind != nullptr)
			*oldKind = old;
		if (rerender != nullptr)
			*rerender = changesRendering;
		if (changesRendering)
			edit.Tell(kSongStructureChanged);
		CopyDisplayName(track, name, sizeof(name));
		const char* kinds[] = {"None", "Percussion", "Guitar"};
		edit.RecordFormat("Instrument kind set to '%s' in '%s'", kinds[hint], name);
	}
	return true;
}

uint32 TrackHueColour(int32 hue)
{
	uint8 red = 0, green = 0, blue = 0;
	// The hue is limited before the cast to a byte; otherwise 300 would wrap round to 44 instead
	// of stopping at 255.
	HSVToRGB((uint8)(hue < 0 ? 0 : (hue > 255 ? 255 : hue)), kTrackHueSaturation, kTrackHueValue,
		&red, &green, &blue);
	// Packed with full alpha in the top byte, then red, green and blue, the order TrackColourHue
	// takes apart again.
	return 0xFF000000u | ((uint32)red << 16) | ((uint32)green << 8) | blue;
}

int32 TrackColourHue(uint32 colour)
{
	uint8 hue = 0, saturation = 0, value = 0;
	// Each cast keeps only the low byte, which drops the alpha. Saturation and value are
	// discarded, as TrackHueColour supplies its own.
	RGBToHSV((uint8)(colour >> 16), (uint8)(colour >> 8), (uint8)colour, &hue, &saturation, &value);
	return hue;
}

bool SetTrackHue(int32 trackID, int32 hue)
{
	SongEdit edit;
	Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
	if (track == nullptr)
		return false;
	// The new colour is announced to listeners, but no version is recorded.
	track->SetColour(TrackHueColour(hue));
	edit.Tell(kTrackContentsChanged);
	return true;
}

bool ChooseInstrument(int32 trackID, const Instrument* chosen)
{
	char name[kInstrumentNameSize];
	{
		SongEdit edit;
		if (!edit.IsOpen() || chosen == nullptr)
			return false;
		Composition* song = edit.Song();
		// The chooser of a track's page loads into that track's own record and names it: the
		// change belongs to the track whose record it is, whatever track is selected now.
		Track* track = nullptr;
		for (int32 i = 0; i < song->CountTracks() && track == nullptr; i++) {
			if (song->TrackAt(i)->GetInstrumentRecord() == chosen)
				track = song->TrackAt(i);
		}
		// No track owns the chosen record, so it has to come from the database, and it goes to the
		// track the caller named.
		if (track == nullptr) {
			track = FindTrack(song, trackID);
			if (track == nullptr || !IsInstrumentRecord(chosen))
				return false;
			track->SetInstrument(chosen);
		}
		const Instrument& record = *chosen;
		// A record with a chunk file and a valid channel (1 to 16) brings its own channel along.
		// This must come before the track follows its instrument, and both before the program is
		// sent, which uses the final channel.
		if (record.fChunkFile[0] != '\0' && record.fChunkChannel >= 1 && record.fChunkChannel <= 16)
			track->SetMidiChannel((uint8)record.fChunkChannel);
		// A plug-in's notes go where it listens; the channel the track had (the SoundFont's, say)
		// means nothing to it.
		track->FollowInstrumentChannel();
		StrCopy(name, record.fName, sizeof(name));
		Inspectors()->SendProgram(track->GetInstrument(), track->MidiChannel());
		track->SetKind(KindOfRecord(&record));
		track->Invalidate(0, kWholeSongEnd);
		edit.TellPlayer();
		edit.Tell(kSongStructureChanged);
		edit.Tell(kTrackPropertiesChanged);
		edit.RecordFormat("Instrument '%s' selected", name);
	}
	// Runs after the edit's block has closed, so the mixer rows are rebuilt without this function
	// holding the edit.
	Inspectors()->RebuildMixerInstanceRows();
	return true;
}

bool SetTrackChannel(int32 trackID, int32 channel)
{
	if (channel < 0 || channel > 16)
		return false;
	{
		SongEdit edit;
		Track* track = edit.IsOpen() ? FindTrack(edit.Song(), trackID) : nullptr;
		if (track == nullptr)
			return false;
		track->SetMidiChannel((uint8)channel);
		// The instrument's program is sent again because the new channel has not been given it by
		// this track yet.
		Inspectors()->SendProgram(track->GetInstrument(), track->MidiChannel());
		edit.TellPlayer();
		edit.Tell(kTrackPropertiesChanged);
		edit.RecordFormat("Track channel changed to %d", channel);
	}
	return true;
}

// Returns the plug-in instance behind the track, or null. The title is optional and written only
// when there is an instance and room for it.
VstInstance* TrackPluginInstance(int32 trackID, char* title, int32 titleSize)
{
	SongRead read;
	Track* track = read.IsLocked() ? FindTrack(read.Song(), trackID) : nullptr;
	VstInstance* instance = track != nullptr ? track->GetInstrument()->GetVstInstance() : nullptr;
	if (instance == nullptr || title == nullptr || titleSize <= 0)
		return instance;
	VstHost* host = VstHost::Existing();
	const int32 number = host != nullptr ? host->InstanceNumber(instance, read.Song()) : 0;
	// Number 0 means there is no instance number to show: the title reads Track "Bass" (Synth),
	// while number 2 gives Track "Bass" (Synth Instance 2).
	if (number == 0)
		snprintf(title, (size_t)titleSize, "Track \"%s\" (%s)", track->DisplayName(),
			instance->EffectName());
	else
		snprintf(title, (size_t)titleSize, "Track \"%s\" (%s Instance %d)", track->DisplayName(),
			instance->EffectName(), number);
	return instance;
}

bool SaveTrackPluginState(int32 trackID, char* presetName, int32 nameSize)
{
	SongRead read;
	Track* track = read.IsLocked() ? FindTrack(read.Song(), trackID) : nullptr;
	VstInstance* instance = track != nullptr ? track->GetInstrument()->GetVstInstance() : nullptr;
	if (instance == nullptr || gInstrumentDB == nullptr)
		return false;
	void* block = nullptr;
	const int32 size = instance->GetState(&block);
	// A plug-in that returns no state leaves nothing to store, so no preset is added.
	if (block == nullptr || size <= 0)
		return false;
	// The default name stands when the plug-in writes none, and an empty program name is replaced
	// by it as well, so the preset always gets a readable name.
	char program[kVstNameSize] = "New Preset";
	(void)instance->GetProgram(program);
	if (program[0] == '\0')
		StrCopy(program, "New Preset");
	DBRecord* record = gInstrumentDB->AddVstiInstrument(instance->Name(), block, size, program,
		track->MidiChannel());
	if (record == nullptr)
		return false;
	// The caller gets the name stored in the new record, cut to its buffer, and not the program
	// name that was passed in.
	if (presetName != nullptr && nameSize > 0)
		StrCopy(presetName, record->fName, (size_t)nameSize);
	return true;
}
