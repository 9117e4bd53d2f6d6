// The plug-in instances' own editor windows ('VSTe'), their program changes ('VstP') and their
// parameter changes ('VstA'): a preset chosen inside a plug-in's editor becomes its track's
// instrument, with a history step; a control turned there makes a version that holds the
// plug-in's new state.
#include "EditorWindow.h"

#include <cstdio>
#include <cstring>

#include "app/edits/ChangeNotice.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "playback/RTSongRenderer.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"
#include "ui/core/UIWindow.h"

#include "EditorCommands.h"

namespace {


// One drag of a control in the plug-in's editor comes as a few notices a second: they replace
// one another's version.
constexpr const char* kPluginParameterChanged = "*VSTi parameter changed";

const char* PluginName(const VstInstance* instance)
{
	return instance->EffectName()[0] != '\0' ? instance->EffectName() : instance->Name();
}

}  // namespace

bool EditorWindow::_HandlePluginMessage(PMessage* message)
{
	switch (message->what) {
		case kOpenPluginEditor:
			_OpenPluginEditor(message);
			return true;
		case kVstEditorClosedNotice:
			return true;
		case kVstProgramChangedNotice:
			_FollowPluginProgram(message);
			return true;
		case kVstPluginParameterNotice:
			_TakePluginParameters(message);
			return true;
		default:
			return false;
	}
}

// An instance gone since the button was made (its track removed, the song replaced) is ignored.
void EditorWindow::_OpenPluginEditor(PMessage* message)
{
	VstInstance* instance = nullptr;
	VstHost* host = VstHost::Existing();
	if (message->FindPointer("vsti", &instance) != P_OK || instance == nullptr || host == nullptr)
		return;
	const void* owner = nullptr;
	{
		SongRead read;
		owner = read.Song();
	}
	if (!host->LockInstances())
		return;
	if (!host->HasInstance(instance)) {
		host->UnlockInstances();
		return;
	}
	instance->AddListener(fWindow, instance);
	const int32 number = host->InstanceNumber(instance, owner);
	// A name of at most 255 characters and the number.
	char title[kVstNameSize + 32];
	if (number == 0)
		StrCopy(title, PluginName(instance), sizeof(title));
	else
		snprintf(title, sizeof(title), "%.255s Instance %d", PluginName(instance), (int)number);
	instance->SetEditorTitle(title);
	host->UnlockInstances();
	// The plug-in's GUI thread opens the window; the instance list is not held meanwhile.
	(void)instance->OpenEditor();
}

// The preset of the plug-in's present program, from the plug-in's group of the instrument
// database. A program without such a preset leaves the track as it is, without a history step;
// so does the preset the track has already (a plug-in tells of the program it was given).
void EditorWindow::_FollowPluginProgram(PMessage* message)
{
	VstInstance* instance = nullptr;
	VstHost* host = VstHost::Existing();
	if (message->FindPointer("vsti", &instance) != P_OK || instance == nullptr || host == nullptr
		|| gInstrumentDB == nullptr || !host->HasInstance(instance)
		|| instance->UsesMidiProgramNames())
		return;
	char program[kVstNameSize];
	program[0] = '\0';
	(void)instance->GetProgram(program);
	Track* track = nullptr;
	bool change = false;
	ChangeNotice notice(fRootContext.get(), true);
	{
		SongEdit edit;
		if (!edit.IsOpen())
			return;
		// The first track that plays through the instance (one shared by several tracks is
		// followed by the first of them).
		Composition* composition = edit.Song();
		for (int32 i = 0; track == nullptr && i < composition->CountTracks(); i++) {
			Track* candidate = composition->TrackAt(i);
			if (candidate->GetInstrumentRecord()->GetVstInstance() == instance)
				track = candidate;
		}
		const Instrument* current = track != nullptr ? track->GetInstrument() : nullptr;
		const Instrument* preset = current != nullptr
			? gInstrumentDB->FindInstrument(current->fFileName, program)
			: nullptr;
		change = preset != nullptr && strcmp(preset->fName, current->fName) != 0;
		if (change) {
			{
				PAutoLocker renderLocker(composition->RenderLocker());
				PAutoLocker trackLocker(track->Locker());
				track->SetInstrument(preset);
			}
			edit.TellPlayer();
			edit.Tell(kTrackPropertiesChanged, track);
			edit.RecordFormat("VSTi preset changed to '%s'", preset->fName);
		}
	}
	if (!change)
		return;
	RefreshSongViews();
}

// The instance is only compared with the song's tracks' own: one gone meanwhile, or one no
// track of the song plays through (a preview's), changes nothing. The version is stored only
// when the plug-in's state differs from the current version's.
void EditorWindow::_TakePluginParameters(PMessage* message)
{
	VstInstance* instance = nullptr;
	if (message->FindPointer("vsti", &instance) != P_OK || instance == nullptr)
		return;
	SongEdit edit;
	if (!edit.IsOpen())
		return;
	Composition* composition = edit.Song();
	for (int32 i = 0; i < composition->CountTracks(); i++) {
		if (composition->TrackAt(i)->GetInstrumentRecord()->GetVstInstance() == instance) {
			edit.Record(kPluginParameterChanged);
			return;
		}
	}
}
