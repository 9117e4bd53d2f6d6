// The phrase inspector: construction, events, the refresh and the dispatch of its commands.
#include "UIPhraseInspector.h"

#include <cstring>
#include <vector>

#include "app/controls/EditorCodes.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/ConversionCommands.h"
#include "app/edits/EditorServices.h"
#include "app/edits/GeneratorCommands.h"
#include "app/edits/InspectorHost.h"
#include "app/edits/PhrasePropertyCommands.h"
#include "app/edits/PlacementCommands.h"
#include "app/edits/ProcessorCommands.h"
#include "app/edits/SongEvents.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PContextEvents.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "GeneratorRowMessages.h"
#include "ParameterListMessages.h"
#include "RetiredRows.h"
#include "RhythmEditorPanel.h"
#include "UITrackInspector.h"

namespace {

// Routes the messages sent to the phrase inspector and keeps its pages in step with the song.
// MessageReceived sends context events to _HandleEvent and tries commands against a chain of
// _Handle methods, which work through the edit command functions. RefreshPages reads the selection
// marks again and sets fPhrase, fTrackID, fLane and fPosition before it rebuilds the four pages.
// Later commands take their targets from those fields, so a change of song or structure must clear
// them first. A track ID of -1 stands for no track throughout.
const char* const kHelpText =
	"Edit phrase properties and variations.\n\nDuring rendering the phrases are generated first "
	"(if they are generator)\nthen the phrase variations are applied, then the track variations "
	"are applied,\nand as the last step absolute notes are rendered based on the scale and "
	"harmony.";
const char* const kVariationListHelp =
	"Add variations to the phrase. A variation can change the rhythm,\nadd or remove notes, "
	"adjust note positions (e.g. Strumming,\nQuantize, Humanize, Swing), change note lengths "
	"(Staccato-Legato,\nJoin Notes), or change chord notes (Swap/Permute Chord Notes),\nthe "
	"possibilities are endless to change the phrase in a musically\nuseful way. The processing "
	"is non-destructive.\nThe processing order is important (top to bottom).";
const char* const kVariationAddHelp =
	"Select the variations to add to the phrase.\nProcessing is non-destructive.";

}  // namespace

UIPhraseInspector::UIPhraseInspector(Context* parent) :
	UIInspector(parent, "Phrase", 1),
	fPosition(0),
	fEditor(nullptr),
	fPhrase(nullptr),
	fTrackID(-1),
	fProperties(new UIElement(2, nullptr, 0, 0)),
	fActions(new UIElement(2, nullptr, 0, 0)),
	fGenerator(new UIElement(2, nullptr, 0, 0)),
	fCopied(nullptr),
	fPreview(nullptr),
	fRhythmField(nullptr),
	fSaveButton(nullptr),
	fGeneratorPosition(0),
	fMapping(kRelativeChordScaleOrSemitones),
	fReplaceChords(0),
	fMappingField(nullptr),
	fNameField(nullptr)
{
	SetTitle("Phrase");
	AddPropertiesPage(fProperties);
	AddActionsPage(fActions);
	AddPage("Generator", kPageGenerator, nullptr, nullptr, fGenerator);
	// Has to come before the Variations page is added, since that call hands over the panel's root
	// element.
	BuildProcessorListPanel(&fVariations,
		{"Phrase Variations:", kVariationListHelp, kVariationAddHelp, kRemoveVariation,
			kMoveVariationUp, kMoveVariationDown},
		&UIPhraseInspector::OnVariationListSelection);
	AddPage("Variations", kPageVariations, nullptr, nullptr, fVariations.root);
	AddHelpPage(kHelpText);
	// These are the six names _HandleEvent tests for. An event added here does nothing in this
	// class until it has a branch there.
	for (const char* event : {kPhraseSelectionChanged, kTrackContentsChanged, kSongStructureChanged,
			 kSongChanged, kTimelinePositionChanged, kPhraseSelected})
		SubscribeEvent(event, nullptr, nullptr);
	// Paired with the UnregisterEvent call in the destructor.
	RegisterEvent(kPhrasePropertiesChanged);
}

UIPhraseInspector::~UIPhraseInspector()
{
	UnregisterEvent(kPhrasePropertiesChanged);
}

// Gives the range as start and start plus length, so a section at 3840 that is 1920 long yields
// 3840 and 5760. On false both outputs are left untouched and must not be used.
bool UIPhraseInspector::_ActiveView(int32* start, int32* end)
{
	SongRead read;
	if (!read.IsLocked() || read.Song()->RootUnit() == nullptr)
		return false;
	const StructureUnit* unit = Editor()->ActiveStructureUnit();
	// The editor's unit may have left the song, so it is looked up there before its fields are
	// read. Otherwise the root unit stands in.
	const StructureUnit* shown = IsLiveUnit(read.Song(), unit) ? unit : read.Song()->RootUnit();
	*start = shown->fStart;
	*end = shown->fStart + shown->fLength;
	return true;
}

// fEditor may be null here: a song or structure change clears it, and _InsertFromBrowser does not
// ask for a lane.
void UIPhraseInspector::_Broadcast()
{
	Inspectors()->BroadcastPhraseSelection(fEditor);
}

// Follows a RefreshPages call to open the panel again in its own window. The test keeps a refresh
// from bringing up a panel that is closed.
void UIPhraseInspector::_Reopen()
{
	if (panel.IsOpen())
		panel.Open(panel.Window(), PPoint(0, 0), 25);
}

void UIPhraseInspector::_RetireChildren(UIElement* page)
{
	// The loop counts on RetireElement detaching the child at once, so that the next one becomes
	// child 0 and the count reaches zero.
	while (page->CountChildren() > 0)
		RetireElement(page->ChildAt(0));
}

void UIPhraseInspector::RefreshPages(int32 position, PhraseEditorElement* editor)
{
	UIWindow* window = panel.Window();
	UIHierarchyLocker hierarchy(window);
	// If the window's hierarchy can't be locked, the refresh is given up before any field changes,
	// so the old state and the old pages still belong together. Without a window there is nothing
	// to lock and the pages are built anyway.
	if (window != nullptr && !hierarchy.IsLocked())
		return;
	if (editor != nullptr) {
		fEditor = editor;
		fLane.clear();
		for (int32 i = 0; i < editor->CountTracks(); i++) {
			if (editor->TrackAt(i) != nullptr)
				fLane.push_back(editor->TrackAt(i)->ID());
		}
	}
	{
		// The song is held for this block alone. The page builders below take their own read where
		// they need one.
		SongRead read;
		std::vector<PlacedPhrase*> selected;
		if (read.IsLocked())
			CollectSelectedPlacements(read.Song(), &selected);
		if (selected.empty()) {
			fPhrase = nullptr;
			if (fEditor != nullptr && read.IsLocked()) {
				Track* armed = FirstArmedTrack(read.Song());
				// A lane of one track names the target itself; otherwise the first armed track
				// does. Lane {7} gives 7, lane {7, 9} with track 12 armed gives 12, and with none
				// armed it gives -1.
				fTrackID = fLane.size() == 1 ? fLane[0] : (armed != nullptr ? armed->ID() : -1);
			}
		} else {
			// With several placements selected the first stands for the selection, but fTrackID
			// keeps its earlier value, because the placements may lie on different tracks.
			fPhrase = selected[0];
			if (selected.size() == 1)
				fTrackID = TrackIDOf(selected[0]);
		}
		// A remembered track may have been deleted since, and the commands test for a negative ID
		// before they use it.
		if (read.IsLocked() && FindTrack(read.Song(), fTrackID) == nullptr)
			fTrackID = -1;
	}
	fPosition = position;
	// Updates stay off while the pages are torn down and rebuilt, so the window doesn't draw them
	// half built.
	if (window != nullptr)
		window->EnableUpdates(false, false, true);
	_BuildPropertiesPage();
	_BuildActionsPage();
	RefreshVariationsList();
	_BuildGeneratorPage();
	if (window != nullptr)
		window->EnableUpdates(true, false, true);
}

// Returns false on every path, and the caller ignores the result: events go on to the base class
// whatever was done here.
bool UIPhraseInspector::_HandleEvent(PMessage* message)
{
	const char* name = message->GetString("name");
	if (name == nullptr)
		return false;
	// Another song: what the panel showed (open or closed) belonged to the one before.
	if (strcmp(name, kSongChanged) == 0) {
		// Placements are recognised by address, and one in the new song could sit where an old one
		// was. Clearing fCopied makes the generator page take a new working copy instead of
		// keeping the old song's.
		fPhrase = nullptr;
		fCopied = nullptr;
	}
	// A closed panel does no rebuilding, since kInspectorOpen refreshes the pages before it opens.
	// It must still drop the old song's lane and track.
	if (!panel.IsOpen()) {
		if (strcmp(name, kSongChanged) == 0) {
			fEditor = nullptr;
			fLane.clear();
			fTrackID = -1;
		}
		return false;
	}
	if (strcmp(name, kTrackContentsChanged) == 0 || strcmp(name, kPhraseSelectionChanged) == 0
		|| strcmp(name, kSongStructureChanged) == 0 || strcmp(name, kSongChanged) == 0) {
		// Just the selection event brings an editor along. For the others it stays null, and
		// RefreshPages then keeps the lane it has.
		PhraseEditorElement* editor = nullptr;
		if (strcmp(name, kPhraseSelectionChanged) == 0) {
			PMessage data;
			if (message->FindMessage("data", &data) == P_OK)
				editor = static_cast<PhraseEditorElement*>(data.GetPointer("editor"));
		}
		// Cleared before the refresh, so that with nothing selected fTrackID stays -1 and no ID
		// from the old structure is used.
		if (strcmp(name, kSongChanged) == 0 || strcmp(name, kSongStructureChanged) == 0) {
			fEditor = nullptr;
			fLane.clear();
			fTrackID = -1;
		}
		RefreshPages(fPosition, editor);
		_Reopen();
	} else if (strcmp(name, kPhraseSelected) == 0) {
		RefreshPages(fPosition, nullptr);
		_Reopen();
	} else if (strcmp(name, kTimelinePositionChanged) == 0) {
		// The generator page resolves and previews its copy at fGeneratorPosition, which follows
		// the timeline. Opening the panel at a click moves fPosition alone.
		fPosition = fGeneratorPosition = message->GetInt32("state");
		RefreshPages(fPosition, nullptr);
		_Reopen();
	}
	return false;
}

bool UIPhraseInspector::_HandleClipboard(PMessage* message)
{
	// The page shows the song again when it hears of its own change.
	ChangeNotice notice(this, true);
	switch (message->what) {
		case kCutPhrases:
		case kCopyPhrases:
			(void)fClipboard.Take(message->what == kCutPhrases);
			// A cut is announced through _Broadcast, while a copy refreshes this panel alone, and
			// only if it is open.
			if (message->what == kCutPhrases) {
				_Broadcast();
			} else if (panel.IsOpen()) {
				RefreshPages(fPosition, nullptr);
				_Reopen();
			}
			CloseIfOptionSet();
			return true;
		case kPastePhrases:
		case kPastePhrasesToSelectedTrack: {
			// Pasting from an empty clipboard counts as handled, so it ends here without a popup.
			if (fClipboard.CountItems() == 0)
				return true;
			// Plain kPastePhrases leaves this at -1, which tells Paste that no particular track
			// was asked for.
			int32 track = -1;
			if (message->what == kPastePhrasesToSelectedTrack) {
				// The track inspector's target: its current track, else the first armed one.
				auto* tracks = dynamic_cast<UITrackInspector*>(Context::FindByName("Track"));
				if (tracks != nullptr)
					track = tracks->TargetTrackID();
				else {
					SongRead read;
					Track* armed = read.IsLocked() ? FirstArmedTrack(read.Song()) : nullptr;
					track = armed != nullptr ? armed->ID() : -1;
				}
				// Refused before the notes are deselected, so a paste without a target leaves the
				// note selection as it was.
				if (track < 0) {
					Editor()->ShowErrorPopup("Select a track to paste the phrases in");
					return true;
				}
			}
			Inspectors()->DeselectAllNotes();
			int32 end = 0;
			const int32 position = Inspectors()->TimelinePosition();
			// The timeline moves to the end that Paste reports, so repeated pastes line up: one
			// made at 1920 that ends at 3840 puts the next at 3840. If Paste fails, the timeline
			// stays and the panel remains open.
			if (fClipboard.Paste(position, track, &end) == PhraseClipboard::kPasted) {
				Inspectors()->SetTimelinePosition(end);
				_Broadcast();
				CloseIfOptionSet();
			}
			return true;
		}
		default:
			return false;
	}
}

bool UIPhraseInspector::_HandlePlacement(PMessage* message)
{
	ChangeNotice notice(this, true);
	int32 start = 0, end = 0;
	switch (message->what) {
		case kInsertBrowserPhrase:
			_InsertFromBrowser(message);
			return true;
		case kInsertBrowserPhraseAtClick:
			// fEditor isn't passed on here; it is tested because a null one means fLane belongs to
			// no open lane. fPosition moves to the end, so another click on the button adds the
			// next phrase behind this one.
			if (fEditor != nullptr
				&& InsertBrowserPhraseOnTrack(fTrackID, fPosition, fLane, &end)) {
				fPosition = end;
				Inspectors()->SetTimelinePosition(fPosition);
				_Broadcast();
				CloseIfOptionSet();
			}
			return true;
		case kFillLaneWithBrowserPhrase:
			// The order of the tests matters: _ActiveView fills start and end, which
			// FillTrackFromBrowser then reads.
			if (fEditor != nullptr && _ActiveView(&start, &end)
				&& FillTrackFromBrowser(fTrackID, start, end, fLane)) {
				_Broadcast();
				CloseIfOptionSet();
			}
			return true;
		case kImportAudioAtClick:
			if (fTrackID >= 0) {
				Inspectors()->ImportAudioAt(fTrackID, fPosition);
				CloseIfOptionSet();
			}
			return true;
		case kRemoveSelectedPhrases:
			if (fEditor != nullptr) {
				RemoveSelectedPlacements(fLane);
				_Broadcast();
				CloseIfOptionSet();
			}
			return true;
		case kRemoveAllPhrasesInTrack:
		case kRemoveAllPhrasesInArmedTrack:
		case kRemoveAllPhrasesInAllTracks:
			_RemoveAllPlacements(message->what);
			return true;
		case kSelectAllPhrasesInTrack:
		case kSelectAllPhrasesInArmedTrack:
		case kSelectAllPhrasesInAllTracks:
		case kDeselectAllPhrases:
			_MarkAllPlacements(message->what);
			return true;
		default:
			return false;
	}
}

void UIPhraseInspector::_InsertFromBrowser(PMessage* message)
{
	int32 end = 0;
	int32 tick = -1;
	// A missing or negative insert_pos means the timeline position. With 960 the phrase goes in at
	// 960 and the timeline stays put; with -1 it goes in at the timeline, which then moves to the
	// phrase's end.
	const bool fromTimeline = message->FindInt32("insert_pos", &tick) != P_OK || tick < 0;
	if (fromTimeline)
		tick = Inspectors()->TimelinePosition();
	const InsertResult result = InsertBrowserPhrase(tick, message->GetInt32("insert_note"),
		static_cast<const Track*>(message->GetPointer("insert_track")), &end);
	if (result == kInsertNoTrack)
		Editor()->ShowErrorPopup("Select a track to add the phrase to");
	else if (result == kInsertNoPhrase)
		Editor()->ShowErrorPopup("Select a phrase in the browser first");
	if (result != kInserted)
		return;
	if (fromTimeline)
		Inspectors()->SetTimelinePosition(end);
	_Broadcast();
}

void UIPhraseInspector::_RemoveAllPlacements(uint32 what)
{
	int32 start = 0, end = 0;
	LaneTracks tracks;
	if (what == kRemoveAllPhrasesInTrack) {
		// The current track comes first, then the lane's first track. If neither exists the list
		// stays empty and nothing is removed.
		if (fTrackID >= 0)
			tracks.push_back(fTrackID);
		else if (!fLane.empty())
			tracks.push_back(fLane[0]);
	} else if (what == kRemoveAllPhrasesInArmedTrack) {
		SongRead read;
		Track* armed = read.IsLocked() ? FirstArmedTrack(read.Song()) : nullptr;
		if (armed != nullptr)
			tracks.push_back(armed->ID());
	} else
		tracks = AllTrackIDs();
	// An empty track list ends the command except for all tracks, where the flag passed below
	// tells the command so. The range limits the removal to the section in view.
	if ((what != kRemoveAllPhrasesInAllTracks && tracks.empty()) || !_ActiveView(&start, &end))
		return;
	RemovePlacementsInRange(tracks, start, end, what == kRemoveAllPhrasesInAllTracks);
	_Broadcast();
	CloseIfOptionSet();
}

void UIPhraseInspector::_MarkAllPlacements(uint32 what)
{
	if (fEditor == nullptr)
		return;
	// -1 sets no limit to one track, as selecting in all tracks and deselecting need.
	int32 only = -1;
	if (what == kSelectAllPhrasesInTrack)
		only = fTrackID;
	else if (what == kSelectAllPhrasesInArmedTrack) {
		SongRead read;
		Track* armed = read.IsLocked() ? FirstArmedTrack(read.Song()) : nullptr;
		// Without an armed track the command stops here, since going on with -1 would mark the
		// whole lane.
		if (armed == nullptr)
			return;
		only = armed->ID();
	}
	(void)MarkPlacements(fLane, only, what != kDeselectAllPhrases);
	_Broadcast();
	CloseIfOptionSet();
}

bool UIPhraseInspector::_HandleConversion(PMessage* message)
{
	ChangeNotice notice(this, true);
	// Cleared by the conversions that the editor's keys send as well, so they leave the panel
	// open.
	bool close = true;
	switch (message->what) {
		case kAutoTransposePhrases:
			AutoTransposeSelection();
			break;
		case kAlignPhrasesToBeats:
			AlignLaneSelection(fLane);
			break;
		case kDetectPhraseInterval:
			DetectLaneSelectionTempo(fLane);
			break;
		case kConvertSelectionToRelative1:
		case kConvertSelectionToRelative2:
		case kConvertSelectionToRelative3:
		case kConvertSelectionToRelative4:
			// The four codes differ by one in their last character, so the subtraction gives 0 to
			// 3: kConvertSelectionToRelative3 gives 2.
			ConvertSelectionToRelative((int32)(message->what - kConvertSelectionToRelative1));
			close = false;
			break;
		case kConvertPhrasesToRelative:
			ConvertLaneSelectionToRelative(fLane, fMapping, fReplaceChords != 0);
			break;
		case kConvertSelectionToAbsolute:
			ConvertSelectionToAbsolute();
			close = false;
			break;
		case kRestoreAbsoluteNotes:
		case kConvertPhrasesToAbsolute:
			ConvertLaneSelectionToAbsolute(fLane);
			break;
		case kRenderPhrasesWithVariations:
			RenderLaneSelection(fLane);
			break;
		// Dividing and gluing change which placements there are, so the selection is announced
		// again.
		case kDividePhrasesAtClick:
			DivideLaneSelectionAt(fLane, fPosition);
			_Broadcast();
			break;
		case kGlueSelectedPhrases:
			GlueLaneSelection(fLane);
			_Broadcast();
			break;
		case kSavePhraseToBrowser:
			SaveLaneSelectionToBrowser(fLane);
			CloseIfOptionSet();
			return true;
		default:
			return false;
	}
	if (close)
		CloseIfOptionSet();
	return true;
}

bool UIPhraseInspector::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	bool passOn = true;
	switch (message->what) {
		case P_CONTEXT_EVENT:
			(void)_HandleEvent(message);
			return UIInspector::MessageReceived(message);
		case kInspectorOpen:
			// An open panel keeps its position, lane and working copy; a second open message is
			// swallowed.
			if (panel.IsOpen())
				return true;
			// Each opening starts from the song: unapplied changes in the last working copy are
			// dropped, and the generator page makes a new one.
			fWorking.reset();
			fCopied = nullptr;
			if (message->GetPointer("phrase") == nullptr)
				panel.SelectPageByKind(kPageActions);
			RefreshPages(message->GetInt32("click_pos"),
				static_cast<PhraseEditorElement*>(message->GetPointer("editor")));
			panel.Open(static_cast<UIWindow*>(message->GetPointer("window")),
				message->GetPoint("pos"), 25);
			return true;
		case kConversionMappingChosen: {
			const int32 value = message->GetInt32("value");
			// fMapping indexes the four short names and the menu's items below, so a value outside
			// the range must stop here.
			if (value < kRelativeScaleSemitones || value > kRelativeChordScaleSteps)
				return true;
			fMapping = value;
			if (fMappingField != nullptr) {
				static const char* const kShortNames[] = {"Scale+semitones", "Chord+semitones",
					"Chord+Scale/semi", "Chord+Scale Steps"};
				UIHierarchyLocker hierarchy(fMappingField->Window());
				fMappingField->Menu()->ClearMarks();
				if (PMenuItem* item = fMappingField->Menu()->ItemAt(value))
					item->SetMarked(true);
				fMappingField->SetLabel(kShortNames[value]);
			}
			return true;
		}
		case kConversionReplacesChords:
			fReplaceChords = message->GetInt32("state") != 0 ? 1 : 0;
			return true;
		default:
			break;
	}
	if (_HandleClipboard(message))
		return true;
	// The first handler that returns true ends the chain, and passOn then holds that handler's own
	// choice. _HandleGenerator starts it as true and _HandleVariation as false, so the order of
	// the calls counts.
	if (_HandleGenerator(message, &passOn) || _HandleVariation(message, &passOn)
		|| _HandleProperty(message, &passOn))
		return passOn ? UIInspector::MessageReceived(message) : true;
	// Handled or not, these messages go on to the base class. The handlers are called for what
	// they do, and conversions run only if no placement command matched.
	if (_HandlePlacement(message) || _HandleConversion(message))
		return UIInspector::MessageReceived(message);
	return UIInspector::MessageReceived(message);
}
