// The track inspector: construction, the actions page, events and the dispatch of its codes.
#include "UITrackInspector.h"

#include <cstdio>
#include <cstring>

#include "app/controls/EditorCodes.h"
#include "app/controls/UISliderControl.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/InspectorHost.h"
#include "app/edits/InspectorModel.h"
#include "app/edits/PlacementCommands.h"
#include "app/edits/ProcessorCommands.h"
#include "app/edits/SongEvents.h"
#include "app/edits/TrackCommands.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PContextEvents.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/Instrument.h"
#include "phrases/MIDIController.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/UIElement.h"

#include "ParameterListMessages.h"

namespace {

const char* const kHelpText =
	"Edit track properties, controllers and variations.\n\nTrack variations are applied as the "
	"last step during \nrendering, so first the variations added to individual \nphrases are "
	"applied.";
const char* const kProcessorListHelp =
	"Add various processors (controllers and variations)\nto the track. The processing is "
	"non-destructive.\nThe processing order is important (top to bottom).";
const char* const kProcessorAddHelp =
	"Select the controllers or variations to add\nto the track. Processing is non-destructive.";

// One row of the actions page: the button's label, the message code it sends and its help text. A
// null label creates no button and marks where the magnet menu goes.
struct ActionEntry {
	const char* label;
	uint32 what;
	const char* help;
};

// The ID of the track the pointer names (compared with the song's tracks only), -1 for none.
int32 TrackIDOfPointer(const void* pointer)
{
	// The lock test is part of the loop condition, so an unreadable song or a null pointer skips
	// the loop and gives -1. The pointer is compared and not followed, so it may name a track that
	// has left the song.
	SongRead read;
	for (int32 i = 0; read.IsLocked() && pointer != nullptr && i < read.Song()->CountTracks();
		 i++) {
		if (read.Song()->TrackAt(i) == pointer)
			return read.Song()->TrackAt(i)->ID();
	}
	return -1;
}

// The active view's range: the song editor's unit, else the whole song.
bool ActiveViewRange(int32* start, int32* end)
{
	// Returns false and leaves both outputs untouched when the song can't be read or has no root
	// unit. The range is in song ticks: a unit starting at 960 with length 480 gives 960 and 1440.
	SongRead read;
	if (!read.IsLocked() || read.Song()->RootUnit() == nullptr)
		return false;
	const StructureUnit* unit = Editor()->ActiveStructureUnit();
	// The editor's unit may be stale or null, so it is checked against the song under the same
	// lock before its fields are read.
	const StructureUnit* shown = IsLiveUnit(read.Song(), unit) ? unit : read.Song()->RootUnit();
	*start = shown->fStart;
	*end = shown->fStart + shown->fLength;
	return true;
}

}  // namespace

// The panel starts on no track, with fTrackID at -1. Pages must be built before they are added,
// because the Add calls take the element pointers the builders store.
UITrackInspector::UITrackInspector(Context* parent) :
	UIInspector(parent, "Track", 1),
	fTrackID(-1),
	fProperties(nullptr),
	fActions(nullptr),
	fMoveUp(nullptr),
	fMoveDown(nullptr),
	fRemoveTrack(nullptr),
	fFillChords(nullptr),
	fFillClicks(nullptr),
	fImportAudio(nullptr),
	fChangeMagnet(nullptr),
	fMagnetField(nullptr),
	fNameField(nullptr),
	fMuteBox(nullptr),
	fSoloBox(nullptr),
	fHintsField(nullptr),
	fNoteField(nullptr),
	fColourSlider(nullptr),
	fInstrument(nullptr),
	fChannelField(nullptr),
	fControllerSetField(nullptr)
{
	SetTitle("Track");
	// Only an empty container is made here for the properties page.
	fProperties = new UIElement(2, nullptr, 0, 0);
	AddPropertiesPage(fProperties);
	_BuildActionsPage();
	AddActionsPage(fActions);
	BuildProcessorListPanel(&fVariations,
		{"Track Variations:", kProcessorListHelp, kProcessorAddHelp, kRemoveVariation,
			kMoveVariationUp, kMoveVariationDown},
		&UITrackInspector::OnVariationListSelection);
	AddPage("Variations", kPageVariations, nullptr, nullptr, fVariations.root);
	BuildProcessorListPanel(&fControllers,
		{"Track MIDI Controllers:", kProcessorListHelp, kProcessorAddHelp, kRemoveControllerLane,
			kMoveControllerLaneUp, kMoveControllerLaneDown},
		&UITrackInspector::OnControllerListSelection);
	AddPage("Controllers", kPageMidiControllers, nullptr, nullptr, fControllers.root);
	AddHelpPage(kHelpText);
	// These four names are the ones _HandleEvent tells apart; a new subscription needs a branch
	// there too.
	SubscribeEvent(kTrackPropertiesChanged, nullptr, nullptr);
	SubscribeEvent(kTrackSelectionChanged, nullptr, nullptr);
	SubscribeEvent(kSongStructureChanged, nullptr, nullptr);
	SubscribeEvent(kSongChanged, nullptr, nullptr);
	RegisterEvent(kTrackPropertiesChanged);
	RegisterEvent(kTrackSelectionChanged);
}

// Elements put in fRetired belong to the inspector and are freed only here.
UITrackInspector::~UITrackInspector()
{
	for (int32 i = 0; i < fRetired.CountItems(); i++)
		delete static_cast<UIElement*>(fRetired.ItemAt(i));
}

void UITrackInspector::_BuildActionsPage()
{
	fActions = new UIElement(2, nullptr, 0, 0);
	// The buffer holds the label of one table row, so it must outlive the loop below. A long
	// phrase name is cut so that the whole label fits in 159 characters.
	char fill[160];
	const Phrase* browser = SelectedBrowserPhraseOnly();
	snprintf(fill, sizeof(fill), "Fill With '%s'",
		browser != nullptr ? browser->Name() : "Chord Generator");
	// The order of the rows is the order of the controls on the page, which puts the magnet menu
	// directly below the button that applies it.
	const ActionEntry entries[] = {
		{"Add MIDI Track  (A)", kAddMidiTrack,
			"Insert a new track into the composition.\nShortcut: A"},
		{"Add Audio Track  (U)", kAddAudioTrack,
			"Insert a new audio track into the composition.\nShortcut: U"},
		{"Remove Track", kRemoveTrack, "Remove current track from composition"},
		{fill, kFillTrackWithBrowserPhrase,
			"Fill the track with the phrase chosen in the browser.\nOnly the active view is "
			"filled, other parts of the track are not affected."},
		{"Fill With Master Track Chords (H)", kFillWithMasterTrackChords,
			"Fill the current track with chords from the master track.\nPressing 'A', then 'H' "
			"will instantly create\na harmony track."},
		{"Fill With Metronome Clicks (M)", kFillWithMetronomeClicks,
			"Fill the current track with metronome clicks.\nPressing 'A', then 'M' will "
			"instantly create\na metronome track.\nThe 'rhythm preview' instrument is set for "
			"the track."},
		{"Change Magnet For All Phrases", kChangeMagnetOfAllPhrases,
			"Change magnet state for all phrases (not just the selected phrases)\nin the track "
			"according to the menu selection below."},
		{nullptr, 0, nullptr},
		{"Import Audio", kImportAudioToTrack,
			"Import audio file (.AIFF or .WAV) to the beggining of the edited part.\nYou can "
			"also import audio by right clicking inside the audio track\nand selecting 'Import "
			"Audio' from the context popup."},
		{"Zoom Out All Tracks (-)", kZoomOutAllTracks, "Sets the minimal height for all tracks."},
		{"Zoom Out All Except Selection (*)", kZoomOutAllButSelection,
			"Sets the minimal height for all tracks except for the current selection, which is "
			"zoomed in."},
		{"Zoom All Tracks To Workspace (+)", kZoomAllTracksToWorkspace,
			"Adjust the track heights so that all tracks fit on the workspace."},
		{"Zoom In Selection To Workspace (/)", kZoomSelectionToWorkspace,
			"Zoom in selected track to fit on the workspace."},
		{"Move Up", kMoveTrackUp, "Move up current track in the track list."},
		{"Move Down", kMoveTrackDown, "Move down current track in the track list."},
	};
	for (const ActionEntry& entry : entries) {
		if (entry.label == nullptr) {
			_AddMagnetField();
			continue;
		}
		UIButton* button = CreateActionButton(entry.label, entry.what, 220);
		button->SetHelpText(entry.help);
		// The flag is added to those the button already has, so hiding it closes the gap in the
		// column.
		button->SetFlags(button->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
		fActions->AddChild(button);
		_KeepActionButton(entry.what, button);
	}
	// Both pointers were set by _KeepActionButton during the loop, so the table must keep its two
	// move rows. The buttons stay off until _EnableMoveButtons finds the track's place.
	fMoveUp->SetEnabled(false);
	fMoveDown->SetEnabled(false);
	UIElement* spacer = new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 1, 1, 10, 10, -2, 0);
	fActions->AddChildren(spacer, AddCloseAfterSelectionOption());
}

void UITrackInspector::_AddMagnetField()
{
	fMagnetField = new UIMenuField(PRect(0, 0, 0, 0), "magnetmode", "   To ", "Select", -1, nullptr,
		3, nullptr);
	fMagnetField->SetSizing(10, 220, 10, 50, -2, 0);
	// The position of an entry is its meaning: _FillTargetTrack passes the marked index, 0 to 4,
	// to SetMagnetOfAllPhrases. Reordering the text would change which mode is applied.
	fMagnetField->Menu()->AddItems(
		"Deactivate|Activate (Minimize Note Distance From Previous Phrase)|Activate "
		"(Approach Average Note Height Of Previous Phrase)|Activate (Highest Note Follows "
		"Envelope)|Activate (Average Note Height Follows Envelope)");
	// One entry is marked from the start, and the field's label is then taken from it, so the mark
	// has to come first.
	fMagnetField->Menu()->ItemAt(0)->SetMarked(true);
	fMagnetField->UpdateLabelFromMarked();
	fActions->AddChild(fMagnetField);
}

// Remembers the buttons that are reached again after the page is built; the other commands need no
// pointer and fall to the default.
void UITrackInspector::_KeepActionButton(uint32 what, UIButton* button)
{
	switch (what) {
		case kRemoveTrack:
			fRemoveTrack = button;
			break;
		case kFillWithMasterTrackChords:
			fFillChords = button;
			break;
		case kFillWithMetronomeClicks:
			fFillClicks = button;
			break;
		case kChangeMagnetOfAllPhrases:
			fChangeMagnet = button;
			break;
		case kImportAudioToTrack:
			fImportAudio = button;
			break;
		case kMoveTrackUp:
			fMoveUp = button;
			break;
		case kMoveTrackDown:
			fMoveDown = button;
			break;
		default:
			break;
	}
}

void UITrackInspector::_EnableMoveButtons()
{
	// With no track shown the index is -1 and both buttons go off. Of three tracks, index 0 can
	// only move down, index 1 both ways, and index 2 only up, since 2 < 2 fails; a single track
	// can't move at all.
	int32 count = 0;
	const int32 index = fTrackID >= 0 ? TrackIndex(fTrackID, &count) : -1;
	fMoveUp->SetEnabled(index > 0);
	fMoveDown->SetEnabled(index >= 0 && index < count - 1);
}

// Picks the track a command works on. A shown track that has left the song gives -1 and does not
// fall back to the armed one, so a command can't land on a different track than the panel names.
// Only when no track is shown does the first armed track count.
int32 UITrackInspector::TargetTrackID()
{
	SongRead read;
	if (!read.IsLocked())
		return -1;
	if (fTrackID >= 0)
		return FindTrack(read.Song(), fTrackID) != nullptr ? fTrackID : -1;
	Track* armed = FirstArmedTrack(read.Song());
	return armed != nullptr ? armed->ID() : -1;
}

void UITrackInspector::_Publish(const char* event, const char* objectName, int32 trackID,
	bool includeSelf)
{
	// The track is looked up under the read lock, but the inner scope releases that lock before
	// the event goes out, so handlers don't run under it. An ID that isn't found, such as -1,
	// publishes a null object.
	void* object = nullptr;
	{
		SongRead read;
		if (read.IsLocked())
			object = FindTrack(read.Song(), trackID);
	}
	PublishEvent(event, objectName, object, 0, nullptr, includeSelf);
}

// Opens an open panel again in its own window after ShowTrack has changed its contents; a closed
// panel stays closed.
void UITrackInspector::_Reopen()
{
	if (panel.IsOpen())
		panel.Open(panel.Window(), PPoint(0, 0), 25);
}

// Reacts to events by name and always returns false, since MessageReceived hands every event on to
// the base class anyway.
bool UITrackInspector::_HandleEvent(PMessage* message)
{
	const char* name = message->GetString("name");
	if (name == nullptr)
		return false;
	// Another composition (an undo, a redo, a revert, an opening): the panel stays on its track
	// where the new one has a track of that ID, and an open one shows that track's values.
	if (strcmp(name, kSongChanged) == 0) {
		// This runs for a closed panel too, so fTrackID doesn't carry an ID the new song lacks
		// into the next command. A song that can't be read also resets it to -1.
		int32 kept = -1;
		if (fTrackID >= 0) {
			SongRead read;
			if (read.IsLocked() && FindTrack(read.Song(), fTrackID) != nullptr)
				kept = fTrackID;
		}
		fTrackID = kept;
		if (panel.IsOpen()) {
			ShowTrack(fTrackID);
			_Reopen();
		}
		return false;
	}
	// From here on the events only refresh what is displayed, which a closed panel doesn't need:
	// _OpenForTrack fills it on opening.
	if (!panel.IsOpen())
		return false;
	if (strcmp(name, kTrackPropertiesChanged) == 0 || strcmp(name, kTrackSelectionChanged) == 0) {
		// An event without an object, or with one that is no track of the song, gives -1, and the
		// panel then shows the current target.
		const int32 shown = TrackIDOfPointer(message->GetPointer("object"));
		ShowTrack(shown >= 0 ? shown : TargetTrackID());
		_Reopen();
	} else if (strcmp(name, kSongStructureChanged) == 0) {
		// The shown track may have gone with the change; TargetTrackID then gives -1 and the panel
		// shows no track.
		ShowTrack(TargetTrackID());
		_Reopen();
	}
	return false;
}

// Returns true when the code is one of its own, even if the command could do nothing. passOn then
// tells MessageReceived whether the base class gets the message as well.
bool UITrackInspector::_HandleAction(PMessage* message, bool* passOn)
{
	*passOn = false;
	int32 start = 0, end = 0;
	switch (message->what) {
		case kInspectorOpen:
			_OpenForTrack(message);
			return true;
		case kImportAudioToTrack: {
			const int32 target = TargetTrackID();
			// Only the start of the view is used, as the place where the audio goes in.
			if (target >= 0 && ActiveViewRange(&start, &end)) {
				Inspectors()->ImportAudioAt(target, start);
				CloseIfOptionSet();
			}
			return true;
		}
		case kZoomOutAllTracks:
		case kZoomOutAllButSelection:
		case kZoomAllTracksToWorkspace:
		case kZoomSelectionToWorkspace:
			// The target may be -1 here: zooming is passed on even without a track.
			Inspectors()->ZoomLanes(message->what, TargetTrackID());
			CloseIfOptionSet();
			*passOn = true;
			return true;
		case kMoveTrackUp:
		case kMoveTrackDown: {
			ChangeNotice notice(this, false);
			if (MoveTrack(TargetTrackID(), message->what == kMoveTrackUp)) {
				// The move changed the track's index, so a track that reached the top or bottom
				// must lose the matching button.
				_EnableMoveButtons();
				CloseIfOptionSet();
			}
			*passOn = true;
			return true;
		}
		case kFillTrackWithBrowserPhrase: {
			ChangeNotice notice(this, false);
			// The range is tested first, so the fill never runs with the initial 0 to 0.
			if (ActiveViewRange(&start, &end)
				&& FillTrackWithBrowserPhrase(TargetTrackID(), start, end))
				CloseIfOptionSet();
			*passOn = true;
			return true;
		}
		case kFillWithMasterTrackChords:
		case kFillWithMetronomeClicks:
		case kChangeMagnetOfAllPhrases:
			_FillTargetTrack(message->what);
			return true;
		case kAddMidiTrack: {
			ChangeNotice notice(this, false);
			// The new track's selection event also comes back to this inspector, so an open panel
			// moves to it. For an audio track below, the event goes to the others only.
			_TrackAdded(AddMidiTrack(
							static_cast<const Instrument*>(message->GetPointer("instrument"))),
				true);
			return true;
		}
		case kAddAudioTrack: {
			ChangeNotice notice(this, false);
			_TrackAdded(AddAudioTrack(), false);
			return true;
		}
		case kRemoveTrack:
			_RemoveTargetTrack();
			return true;
		default:
			return false;
	}
}

void UITrackInspector::_OpenForTrack(PMessage* message)
{
	int32 open = 0;
	// A value of 1 or 2 picks the page before the panel opens; without the value, or with another
	// one, the page stays as it is.
	if (message->FindInt32("open_controller", &open) == P_OK) {
		if (open == 1)
			panel.SelectPageByKind(kPageVariations);
		else if (open == 2)
			panel.SelectPageByKind(kPageMidiControllers);
	}
	// The track is set before Open so that the panel comes up with its values; an unknown pointer
	// shows no track.
	ShowTrack(TrackIDOfPointer(message->GetPointer("track")));
	panel.Open(static_cast<UIWindow*>(message->GetPointer("window")), message->GetPoint("pos"), 25);
}

void UITrackInspector::_FillTargetTrack(uint32 what)
{
	ChangeNotice notice(this, false);
	const int32 target = TargetTrackID();
	bool done = false;
	if (what == kFillWithMasterTrackChords)
		done = FillTrackWithChords(target);
	else if (what == kFillWithMetronomeClicks)
		done = FillTrackWithClicks(target);
	else {
		// The remaining code is the magnet command, which takes its mode from the menu, or 0
		// (deactivate) when nothing is marked.
		PMenuItem* marked = fMagnetField->Menu()->FindMarked();
		done = SetMagnetOfAllPhrases(target,
			marked != nullptr ? fMagnetField->Menu()->IndexOf(marked) : 0);
	}
	if (done)
		CloseIfOptionSet();
}

void UITrackInspector::_TrackAdded(int32 added, bool includeSelf)
{
	// A negative ID means no track was added: the panel stays open and nothing is published.
	if (added < 0)
		return;
	CloseIfOptionSet();
	_Publish(kTrackSelectionChanged, nullptr, added, includeSelf);
}

void UITrackInspector::_RemoveTargetTrack()
{
	ChangeNotice notice(this, false);
	const int32 target = TargetTrackID();
	if (target < 0)
		return;
	// The page lets go of the track before it goes.
	if (target == fTrackID)
		ShowTrack(-1);
	bool removed = false;
	// RemoveTrack names the track to select next, which is published only after a real removal.
	// This inspector hears it too, so an open panel that was emptied above gets a track to show
	// again.
	const int32 next = RemoveTrack(target, &removed);
	if (removed) {
		_Publish(kTrackSelectionChanged, nullptr, next, true);
		CloseIfOptionSet();
	}
}

// Events go to _HandleEvent and then to the base class. Other messages are offered to the action,
// property and processor handlers in that order; the first to accept one ends the search, and its
// passOn decides whether the base class sees it. A message nobody accepts goes to the base class.
bool UITrackInspector::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	if (message->what == P_CONTEXT_EVENT) {
		(void)_HandleEvent(message);
		return UIInspector::MessageReceived(message);
	}
	bool passOn = false;
	if (_HandleAction(message, &passOn) || _HandleProperty(message, &passOn)
		|| _HandleProcessor(message, &passOn))
		return passOn ? UIInspector::MessageReceived(message) : true;
	return UIInspector::MessageReceived(message);
}
