// The instrument chooser's loads into a track's instrument or into its own.
#include "InstrumentCommands.h"

#include <memory>

#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PStringUtils.h"
#include "music/Database.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"

namespace {

// The channel byte a SoundFont instrument is loaded on so that no program is selected. Shared
// by every load; set again before each use, on the window threads.
uint8 sNoChannel = kInstrumentNoChannel;

// The target's instrument and its owner, the song lock held for a track's; false for none.
bool Resolve(const InstrumentTarget& target, Composition* song, Instrument** instrument,
	const void** owner, int32* slot)
{
	if (target.trackID < 0) {
		*instrument = target.own;
		*owner = target.ownerComposition;
		*slot = target.ownerSlot;
		return *instrument != nullptr;
	}
	Track* track = song != nullptr ? song->FindTrackByID(target.trackID) : nullptr;
	if (track == nullptr)
		return false;
	*instrument = track->GetInstrumentRecord();
	*owner = song;
	*slot = target.trackID;
	return true;
}

// After a failed load: whatever the load left loaded is given back for the default, as a
// description.
void FallBackIfFailed(Instrument* instrument, const char* error)
{
	if (error == nullptr)
		return;
	uint8* channel = instrument->ChannelPointer();
	instrument->Unload();
	if (gInstrumentDB != nullptr)
		gInstrumentDB->CopyDefaultInstrument(instrument);
	instrument->fVstInstance = nullptr;
	instrument->fSoundFontId = -1;
	instrument->SetChannelPointer(channel);
}

// One load into the target, inside an edit when the target is the song's.
template <typename Load>
bool LoadInto(const InstrumentTarget& target, const char** error, Load load)
{
	const bool song = target.trackID >= 0 || target.ownerComposition != nullptr;
	std::unique_ptr<SongEdit> edit(song ? new SongEdit : nullptr);
	Instrument* instrument = nullptr;
	const void* owner = nullptr;
	int32 slot = -1;
	if (!Resolve(target, edit != nullptr ? edit->Song() : nullptr, &instrument, &owner, &slot))
		return false;
	*error = load(instrument, owner, slot);
	FallBackIfFailed(instrument, *error);
	return true;
}

}  // namespace

bool LoadInstrumentPreset(const InstrumentTarget& target, const Instrument* preset,
	const char** error)
{
	return LoadInto(target, error, [preset](Instrument* instrument, const void* owner, int32 slot) {
		if (instrument->fKind == kInstrumentKindSoundFont) {
			sNoChannel = kInstrumentNoChannel;
			instrument->SetChannelPointer(&sNoChannel);
		}
		return instrument->Load(preset, owner, slot);
	});
}

bool LoadInstrumentPlugin(const InstrumentTarget& target, const char* fileName,
	VstInstance* instance, const char** error)
{
	return LoadInto(target, error, [=](Instrument* instrument, const void* owner, int32 slot) {
		return instance == nullptr ? instrument->LoadVstPlugin(fileName, owner, slot, nullptr)
								   : instrument->AttachVstInstance(instance, owner, slot);
	});
}

bool DropInstrumentPreset(const InstrumentTarget& target, const Instrument* preset,
	const char** error)
{
	SongEdit edit;
	char name[kInstrumentNameSize];
	StrCopy(name, preset->fName);
	const bool loaded = LoadInstrumentPreset(target, preset, error);
	edit.RecordFormat("Instrument '%s' selected", name);
	return loaded;
}
