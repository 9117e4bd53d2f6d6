// The structure panel's state, the song events it follows and its messages.
#include "UIMasterTrackInspector.h"

#include <cstring>

#include "app/controls/UIChordController.h"
#include "app/controls/UIScaleController.h"
#include "app/controls/UITempoController.h"
#include "app/edits/EditorServices.h"
#include "app/edits/InspectorHost.h"
#include "app/edits/InspectorModel.h"
#include "app/edits/MasterTrackCommands.h"
#include "app/edits/SongEvents.h"
#include "app/edits/StructureCommands.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PContextEvents.h"
#include "framework/PList.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/Chord.h"
#include "phrases/ChordMatch.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UITextControl.h"

namespace {

// Keeps the panel for a structure unit in step with the song. Song events and the open message
// arrive in MessageReceived, which collects the selected units again with _Recollect, refills the
// pages with ShowUnit and then opens or refreshes the panel. The unit on show, the selection count
// and the first selected unit are the state these steps share, so the collecting has to come
// before the showing. The remaining messages set the two options, save a progression, set the
// timeline region or edit a property.
const char* const kHelpText =
	"Set structural unit properties, like scale, chord, tempo, signature.\nUnless you override "
	"these properties, they are inherited from higher level.\nIf you double click on a chord "
	"section, the section will be divided into two.\nDoubleclicking between two chord sections "
	"will join them.\nUse Ctrl-click to toggle selection, Shift-click selects multiple chord "
	"sections.";

}  // namespace

UIMasterTrackInspector::UIMasterTrackInspector(Context* parent) :
	UIInspector(parent, "MasterTrack", 1),
	fUnit(nullptr),
	fSelectedCount(0),
	fFirstSelected(nullptr),
	fOpenBrowser(false),
	fRemoveRepeated(false),
	fCandidates(std::make_unique<ChordMatchResult>()),
	fProperties(nullptr),
	fActions(nullptr),
	fMultiple(nullptr),
	fNameField(nullptr),
	fComposerField(nullptr),
	fNamingField(nullptr),
	fLengthRow(nullptr),
	fLengthLabel(nullptr),
	fLength(nullptr),
	fChordRow(nullptr),
	fChordBox(nullptr),
	fChord(nullptr),
	fScaleBox(nullptr),
	fScale(nullptr),
	fHarmonize(nullptr),
	fTempoRow(nullptr),
	fTempoBox(nullptr),
	fTempo(nullptr),
	fBeatsRow(nullptr),
	fBeatsBox(nullptr),
	fBeats(nullptr)
{
	// Both options are read once here and written back by the destructor; in between, the check
	// boxes change only the members.
	fOpenBrowser = GetInt32("openprgb", 0) != 0;
	fRemoveRepeated = GetInt32("remrepch", 0) != 0;
	SetTitle("Master Track");
	// fProperties is still null at this point, so the page must be built before it is added.
	_BuildUnitPage();
	AddPropertiesPage(fProperties);
	fActions = new UIElement(2, nullptr, 0, 0);
	AddActionsPage(fActions);
	_RebuildActionsPage();
	AddHelpPage(kHelpText);
	// These events come back to MessageReceived as P_CONTEXT_EVENT, told apart by the string
	// "name".
	for (const char* event : {kSongChanged, kFragmentDataChanged, kSongStructureChanged,
			 kFragmentSelectionChanged, kTimelineRangeChanged})
		SubscribeEvent(event, nullptr, nullptr);
	RegisterEvent(kFragmentDataChanged);
	RegisterEvent(kSongStructureChanged);
}

UIMasterTrackInspector::~UIMasterTrackInspector()
{
	SetInt32("openprgb", fOpenBrowser ? 1 : 0);
	SetInt32("remrepch", fRemoveRepeated ? 1 : 0);
}

// Counts the selected units between the two depths and notes the first. When the song cannot be
// read or has no root, the count is 0 and the first is null, while fUnit keeps its value.
void UIMasterTrackInspector::_Recollect(int32 lowestDepth, int32 highestDepth, StructureUnit* only)
{
	SongRead read;
	fSelectedCount = 0;
	fFirstSelected = nullptr;
	if (!read.IsLocked() || read.Song()->RootUnit() == nullptr)
		return;
	PList list;
	read.Song()->RootUnit()->CollectSelectedUnits(&list, lowestDepth, highestDepth, false);
	// A live unit outside the selection replaces it. With three units selected, opening the panel
	// on one of them keeps the count at 3; opening it on a fourth makes it 1.
	if (only != nullptr && IsLiveUnit(read.Song(), only) && !list.HasItem(only)) {
		list.MakeEmpty();
		list.AddItem(only);
	}
	fSelectedCount = list.CountItems();
	fFirstSelected = static_cast<StructureUnit*>(list.ItemAt(0));
	// Only the pointer is compared, so this works even if the unit has left the song. A unit no
	// longer in the list stops being the one on show.
	if (fUnit != nullptr && !list.HasItem(fUnit))
		fUnit = nullptr;
}

// Refreshes a panel that is already open; a closed one stays closed, so song events never make it
// appear.
void UIMasterTrackInspector::_Reopen()
{
	if (panel.IsOpen())
		panel.Open(panel.Window(), PPoint(0, 0), 25);
}

bool UIMasterTrackInspector::_HandleRegion(PMessage* message)
{
	if (message->what != kMasterTrackSetRegion && message->what != kMasterTrackSetRegionAndPlay)
		return false;
	int32 start = 0, end = 0;
	bool sections = false;
	// Without a region to set, the plain command changes nothing on the timeline, while the play
	// command still starts playback. The argument is true only when the region came from chord
	// sections.
	if (SelectionRegion(&start, &end, &sections)) {
		Inspectors()->SetTimelineRegion(start, end);
		if (message->what == kMasterTrackSetRegionAndPlay && sections)
			Inspectors()->StartPlayback(true);
		else if (message->what == kMasterTrackSetRegionAndPlay)
			Inspectors()->StartPlayback(false);
	} else if (message->what == kMasterTrackSetRegionAndPlay)
		Inspectors()->StartPlayback(false);
	CloseIfOptionSet();
	return true;
}

bool UIMasterTrackInspector::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	switch (message->what) {
		case P_CONTEXT_EVENT: {
			const char* name = message->GetString("name");
			auto* object = static_cast<StructureUnit*>(message->GetPointer("object"));
			if (name == nullptr)
				break;
			// Another song was installed: the old song's units are forgotten, and the
			// "SongStructureChanged" that follows collects the new song's.
			if (strcmp(name, kSongChanged) == 0) {
				fUnit = nullptr;
				fFirstSelected = nullptr;
			} else if (strcmp(name, kFragmentDataChanged) == 0
				|| strcmp(name, kSongStructureChanged) == 0) {
				// This may reset fUnit to null, so the comparison below uses the state after
				// collecting. An event that names another unit leaves the pages' contents as they
				// are.
				_Recollect(0, 6, nullptr);
				if (object == nullptr || object == fUnit)
					ShowUnit(fUnit);
				_Reopen();
			} else if (strcmp(name, kFragmentSelectionChanged) == 0
				|| strcmp(name, kTimelineRangeChanged) == 0) {
				_Recollect(0, 6, nullptr);
				// Selection events switch to the unit they name, unlike the data events above,
				// which refill the current one.
				ShowUnit(object);
				_Reopen();
			}
			break;
		}
		case kInspectorOpen: {
			auto* unit = static_cast<StructureUnit*>(message->GetPointer("fragment"));
			// The clicked unit is passed along so that an unselected one is treated as the whole
			// selection. Both the count and the pages are up to date before the panel opens.
			_Recollect(kUnitDepthFragment, 6, unit);
			ShowUnit(unit);
			panel.Open(static_cast<UIWindow*>(message->GetPointer("window")),
				message->GetPoint("pos"), 25);
			return true;
		}
		case kMasterTrackOpenBrowserOption:
			fOpenBrowser = message->GetInt32("state") != 0;
			return true;
		case kMasterTrackRemoveRepeatedOption:
			fRemoveRepeated = message->GetInt32("state") != 0;
			return true;
		case kMasterTrackSaveProgression: {
			char name[256];
			// The browser needs the name this call writes into the buffer, so it opens only after
			// a successful save and with the option on.
			if (SaveSelectedChordsAsProgression(fRemoveRepeated, name, sizeof(name))
				&& fOpenBrowser)
				Inspectors()->ShowProgressionInBrowser(name, "New");
			return true;
		}
		default:
			if (_HandleRegion(message))
				return true;
			if (_HandleProperty(message)) {
				// These three edits have been applied by now but still go on to the base class;
				// the other property messages end here.
				if (message->what == kMasterTrackRenameUnit
					|| message->what == kMasterTrackSetComposer
					|| message->what == kMasterTrackSetTempo)
					break;
				return true;
			}
			break;
	}
	return UIInspector::MessageReceived(message);
}
