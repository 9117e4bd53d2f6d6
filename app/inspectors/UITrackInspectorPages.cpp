// The track inspector's properties page, its processor lists and the messages of both.
#include "UITrackInspector.h"

#include <cstdio>
#include <cstring>

#include "app/controls/UIInstrumentController.h"
#include "app/controls/UISliderControl.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/InspectorHost.h"
#include "app/edits/InspectorModel.h"
#include "app/edits/ProcessorCommands.h"
#include "app/edits/SongEvents.h"
#include "app/edits/TrackCommands.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PColor.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/ArticulationDB.h"
#include "music/Instrument.h"
#include "music/NoteNames.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/PlacementServices.h"
#include "playback/VstInstance.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "ParameterListMessages.h"
#include "ParameterLists.h"
#include "RetiredRows.h"

namespace {

// Builds the properties page from a snapshot of one track, fills the lists of controller lanes and
// variations, and turns the messages of these controls into track commands. ShowTrack drives a
// rebuild: it reads the track, retires the old rows, clears the pointers to them, builds new rows
// and refreshes both lists. The message handlers go the other way and mostly touch up single
// controls instead of rebuilding the page. Both directions share fTrackID and the control
// pointers, so a handler tests a control's pointer before using it. A list row carries the address
// of its lane or variation, which is compared with the track's own under the song lock.
constexpr uint32 kLabelColour = 0x00DEAA00;

// The etched line between groups of fields: twelve transparent lines but a dark and a light one.
UIBorder* Separator()
{
	PColor lines[12];
	for (PColor& line : lines)
		line = PColor(0, 0, 0, 0);
	lines[5] = PColor(0x80000000);
	lines[6] = PColor(0x80FFFFFF);
	auto* border = new UIBorder(PRect(0, 0, 100, 12), "", 12, 0, lines, 0, 0, nullptr);
	border->SetSizing(280, 280, 12, 12, 0, 0);
	return border;
}

// Gives a field the size limits the page's fields share and returns the same element, so the call
// can sit inside AddChild or AddChildren.
UIElement* FieldSized(UIElement* element)
{
	element->SetSizing(10, 300, 10, 50, -2, 0);
	return element;
}

// The label of the note field: the marked entry's text before its "(".
void SetNoteLabel(UIMenuField* field)
{
	PMenuItem* marked = field->Menu()->FindMarked();
	if (marked == nullptr) {
		field->SetLabel("Select");
		return;
	}
	char label[96];
	// The cut is made in a copy, so the menu entry keeps its full text. An entry "38 - D2 (Snare)"
	// would give the label "38 - D2 ", and one without a bracket is shown whole.
	StrCopy(label, marked->Label(), sizeof(label));
	if (char* bracket = strchr(label, '('))
		*bracket = '\0';
	field->SetLabel(label);
}

// What the shown track is, read under the song lock.
struct TrackFacts {
	// False when the song could not be locked or has no such track; the other fields then hold
	// their defaults and describe nothing.
	bool live = false;
	char name[kTrackNameSize] = "";
	uint32 colour = 0;
	int32 kind = 0;
	bool muted = false;
	bool solo = false;
	int32 note = -1;
	int32 channel = 1;
	// Decides the marked channel entry: a track without an assigned channel still reports a number
	// in channel, which must not be shown as the user's choice.
	bool channelSet = false;
	int32 controllerSet = 0;
	// Outlives the song lock, so it is kept without a type and only handed on to the instrument
	// chooser; nothing here reads the song through it.
	const void* composition = nullptr;
};

// Copies everything under a single SongRead, so the values belong to one state of the track and no
// Track pointer is left in use after the lock is gone.
TrackFacts ReadTrack(int32 trackID)
{
	TrackFacts facts;
	SongRead read;
	Track* track = read.IsLocked() ? FindTrack(read.Song(), trackID) : nullptr;
	if (track == nullptr)
		return facts;
	facts.live = true;
	// The name as the track's header shows it, its template filled in.
	StrCopy(facts.name, track->DisplayName(), sizeof(facts.name));
	facts.colour = track->Colour();
	facts.kind = track->Kind();
	facts.muted = track->IsMuted();
	facts.solo = track->IsSolo();
	facts.note = track->GetInstrument()->fNote;
	facts.channel = track->MidiChannel();
	facts.channelSet = track->IsChannelAssigned();
	facts.controllerSet = track->ControllerSetIndex();
	facts.composition = read.Song();
	return facts;
}

}  // namespace

void UITrackInspector::ShowTrack(int32 trackID)
{
	UIWindow* window = panel.Window();
	// The hierarchy lock comes first and the song lock inside it, in ReadTrack. A panel in a
	// window that cannot be locked keeps its old page and its old fTrackID; a panel without a
	// window is rebuilt with no window to lock.
	UIHierarchyLocker hierarchy(window);
	if (window != nullptr && !hierarchy.IsLocked())
		return;
	const TrackFacts facts = ReadTrack(trackID);
	// An ID that is not in the song becomes -1 here, before _RefreshLists, whose selection updates
	// look the track up by fTrackID and not by the argument.
	fTrackID = facts.live ? trackID : -1;
	_EnableMoveButtons();
	// Updates stay off while the rows are swapped. Nothing between here and the matching call at
	// the end returns early, and nothing added there may, or the window would be left with its
	// updates off.
	if (window != nullptr)
		window->EnableUpdates(false, false, true);
	// The loop ends only because RetireElement takes the child off the page: the next one then
	// moves to index 0 and the count falls.
	while (fProperties->CountChildren() > 0)
		RetireElement(fProperties->ChildAt(0));
	// These still point at retired rows. They are cleared even though a build follows, since a
	// build does not set them all: an audio track gets no hints, instrument, channel or controller
	// set, and the handlers rely on null to know it.
	fNameField = nullptr;
	fMuteBox = fSoloBox = nullptr;
	fHintsField = fNoteField = fChannelField = fControllerSetField = nullptr;
	fColourSlider = nullptr;
	fInstrument = nullptr;
	if (!facts.live)
		fProperties->AddChild(new UIString("No track selected", nullptr, kLabelColour));
	else
		_BuildPropertiesRows(fTrackID);
	_RefreshLists(fTrackID);
	if (window != nullptr)
		window->EnableUpdates(true, false, true);
}

// Adds the rows from top to bottom: name, colour, hints, mute and solo, then instrument, channel
// and controller set. ShowTrack calls it only for a track it found, on an emptied page and with
// the window's updates off.
void UITrackInspector::_BuildPropertiesRows(int32 trackID)
{
	const TrackFacts facts = ReadTrack(trackID);
	PMessage rename(kRenameTrack);
	fNameField = new UITextControl(PRect(0, 0, 160, 0), "TRname", "Name:", 70, 0, &rename);
	fNameField->SetText(facts.name);
	fNameField->SetHelpText(
		"Track name. If you type '{preset}' the track name\nwill always be the same as the "
		"instrument preset\nexcept when a VSTi plug-in has one preset.\nIn this case the name "
		"will be the plug-in\nname followed by the plug-in instance.");
	fProperties->AddChild(FieldSized(fNameField));

	_AddColourRow(facts.colour);
	const bool audio = facts.kind == kTrackKindAudio;
	// These three buttons belong to the actions page. Testing fFillChords stands for all of them,
	// so they have to be set together. Both branches set all three, because the previous track may
	// have been of the other kind.
	if (fFillChords != nullptr) {
		if (audio) {
			fFillChords->Hide();
			fFillClicks->Hide();
			fImportAudio->Show();
		} else {
			fFillChords->Show();
			fFillClicks->Show();
			fImportAudio->Hide();
		}
	}
	if (!audio)
		_AddHintsRow(facts.kind, facts.note);
	_AddMuteRow(facts.muted, facts.solo);

	// An audio track's page ends here, with the instrument, channel and controller set pointers
	// still null from ShowTrack.
	if (audio)
		return;
	fProperties->AddChild(Separator());
	PMessage instrumentMessage(kTrackInstrumentChosen);
	fInstrument = new UIInstrumentController(PRect(0, 0, 0, 0), "TRinst", "Instrument:", 5,
		facts.composition, trackID, &instrumentMessage);
	fInstrument->SetTrack(trackID);
	fInstrument->SetHelpText("Select instrument and preset for this track");
	fProperties->AddChild(fInstrument);

	fChannelField = new UIMenuField(PRect(0, 0, 0, 0), "TRchannel", "Channel:", "Select", 70,
		nullptr, 3, nullptr);
	BuildChannelMenu(fChannelField->Menu(), facts.channel);
	// The menu's own mark is replaced. Entry 0 stands for automatic assignment and entry n for
	// channel n: an assigned channel 10 marks entry 10, while an unassigned track reporting
	// channel 10 marks entry 0.
	fChannelField->Menu()->ClearMarks();
	if (PMenuItem* item = fChannelField->Menu()->ItemAt(facts.channelSet ? facts.channel : 0))
		item->SetMarked(true);
	fChannelField->UpdateLabelFromMarked();
	fChannelField->SetHelpText("Select track channel or leave it\nautomatically assigned.");
	fProperties->AddChild(FieldSized(fChannelField));
	fProperties->AddChild(Separator());

	fControllerSetField = new UIMenuField(PRect(0, 0, 0, 0), "TRcset", "Controller Set:", "Select",
		95, nullptr, 3, nullptr);
	// Without the articulation database the field is still added, with nothing put into its menu.
	if (gArticulationDB != nullptr)
		gArticulationDB->BuildControllerSetMenu(fControllerSetField->Menu(), kSetTrackControllerSet,
			facts.controllerSet);
	fControllerSetField->UpdateLabelFromMarked();
	fControllerSetField->SetHelpText(
		"Select controller set to use for this track.\nChanging the controller set will "
		"remove\nall existing phrase and note articulations!");
	fProperties->AddChild(FieldSized(fControllerSetField));
}

void UITrackInspector::_AddColourRow(uint32 colour)
{
	UIElement* colourRow = new UIElement(1, nullptr, 0, 0);
	colourRow->SetSpacing(0);
	auto* colourLabel = new UIString("Color:", nullptr, kLabelColour);
	colourLabel->SetSizing(70, 70, 1, 30, -2, 0.5f);
	fColourSlider = new UISliderControl(PRect(0, 0, 160, 20), "trkcol", "Hue", "%.0f", 0, 255, "0",
		"", "255", nullptr);
	fColourSlider->SetBarStyle(1, 40, 245);
	fColourSlider->SetCallback(&UITrackInspector::OnTrackHueChanged);
	fColourSlider->SetHelpText(
		"Set track color. The same color will be used\nfor the track notes unless a "
		"different\ncolor scheme is used (chord/scale/out-of-scale).");
	// The slider works on the hue alone, from 0 to 255, so the full colour is reduced to its hue
	// first. OnTrackHueChanged hands a hue back to SetTrackHue in the same range.
	fColourSlider->SetValue((float)TrackColourHue(colour), 3);
	colourRow->AddChildren(colourLabel, fColourSlider);
	fProperties->AddChild(colourRow);
}

void UITrackInspector::_AddHintsRow(int32 kind, int32 note)
{
	UIElement* hints = new UIElement(1, nullptr, 0, 0);
	fHintsField = new UIMenuField(PRect(0, 0, 0, 0), "TRhints", "Track Hints:", "Select", 70,
		nullptr, 3, nullptr);
	// The order has to match the track kinds: an entry's index is both the "hint" its message
	// carries and the value compared with kind to mark it.
	const char* labels[] = {"None", "Percussion", "Use Guitar Chords"};
	for (int32 hint = 0; hint < 3; hint++) {
		PMessage message(kSetTrackHint);
		message.AddInt32("hint", hint);
		auto* item = new PMenuItem(labels[hint], &message);
		item->SetMarked(hint == kind);
		fHintsField->Menu()->AddItem(item);
	}
	fHintsField->UpdateLabelFromMarked();
	fHintsField->SetHelpText(
		"You can change the way the track is displayed or handled:\n• None: track is a "
		"normal (not a percussion) track\n• Percussion: track is a percussion track\n  This "
		"changes the track display.\n• Use Guitar Chords: track will use guitar chords "
		"instead of\n  keyboard chords.");
	fNoteField =
		new UIMenuField(PRect(0, 0, 0, 0), "TRpnote", "Note:", "Select", -1, nullptr, 0, nullptr);
	BuildPercussionNoteMenu(fNoteField->Menu(), kSetTrackPercussionNote, note);
	SetNoteLabel(fNoteField);
	// With this flag the row closes up when the field is hidden. The field is built for every
	// track that gets this row, so _SetTrackHint can show or hide it without rebuilding the page.
	fNoteField->SetFlags(fNoteField->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
	fNoteField->SetHelpText(
		"Specify percussion note.\nTypically this is specified in the instrument\ndefinition "
		"and is set automatically but when a preset\nhas different instruments assigned to "
		"different notes\nyou can choose which note is used by the track.");
	if (kind != kTrackKindPercussion)
		fNoteField->Hide();
	hints->AddChildren(FieldSized(fHintsField), FieldSized(fNoteField));
	fProperties->AddChild(hints);
}

void UITrackInspector::_AddMuteRow(bool muted, bool solo)
{
	UIElement* muteRow = new UIElement(1, nullptr, 0, 0);
	fMuteBox = new UICheckBox("Muted", kToggleTrackMute);
	fMuteBox->SetValue(muted ? 1 : 0);
	fMuteBox->SetHelpText("Check to mute the track");
	fSoloBox = new UICheckBox("Solo", kToggleTrackSolo);
	fSoloBox->SetValue(solo ? 1 : 0);
	fSoloBox->SetHelpText("Check to mute all other tracks");
	// The empty element between the boxes is a gap with a fixed width of 40.
	muteRow->AddChildren(FieldSized(fMuteBox),
		new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 40, 40, 1, 1, -2, 0), FieldSized(fSoloBox));
	fProperties->AddChild(muteRow);
}

void UITrackInspector::_RefreshLists(int32 trackID)
{
	{
		// The braces end this lock before the two selection methods below, which each take their
		// own. If the song is not locked, the lists are filled for no track, as for an unknown ID.
		SongRead read;
		_FillLists(read.IsLocked() ? FindTrack(read.Song(), trackID) : nullptr);
	}
	// These have to follow the fill: they read the selection of the new rows and replace the rough
	// button states _FillLists set from the track's kind alone.
	_ControllerSelectionChanged();
	_VariationSelectionChanged();
}

// Needs the caller's song lock while it runs, since it reads the track directly. A null track
// empties the Add menus and disables the buttons.
void UITrackInspector::_FillLists(Track* track)
{
	const bool usable = track != nullptr && track->Kind() != kTrackKindAudio;
	for (ProcessorListPanel* processors : {&fControllers, &fVariations}) {
		if (processors == &fControllers)
			FillMidiControllerList(processors->list, track);
		else
			FillTrackVariationList(processors->list, track);
		// The entries depend on the track, so the old ones go first; otherwise each refresh would
		// add to them.
		processors->add->Menu()->RemoveAllItems();
		if (processors == &fControllers && track != nullptr)
			track->BuildControllerSetMenu(processors->add->Menu(), kToggleControllerLane);
		else if (track != nullptr)
			BuildVariationAddMenu(processors->add->Menu(), track);
		for (UIButton* button : {processors->remove, processors->up, processors->down})
			button->SetEnabled(usable);
		processors->add->SetEnabled(track != nullptr && track->Kind() != kTrackKindAudio);
	}
}

void UITrackInspector::_ControllerSelectionChanged()
{
	void* data = nullptr;
	const int32 row = SelectedProcessorRow(fControllers.list, &data);
	SongRead read;
	Track* track = read.IsLocked() ? FindTrack(read.Song(), fTrackID) : nullptr;
	bool down = false;
	// The row's data is only compared by address and never read through, so a row whose lane has
	// left the track matches nothing and Down stays off. With three lanes, selecting the second
	// allows Down and selecting the third does not.
	for (int32 i = 0; track != nullptr && data != nullptr && i < track->CountControllerLanes();
		 i++) {
		if (track->ControllerLaneAt(i) == data)
			down = !track->IsLastControllerLane(track->ControllerLaneAt(i));
	}
	SetProcessorButtons(fControllers, row >= 0, row, down, row >= 0);
}

void UITrackInspector::_VariationSelectionChanged()
{
	void* data = nullptr;
	const int32 row = SelectedProcessorRow(fVariations.list, &data);
	SongRead read;
	Track* track = read.IsLocked() ? FindTrack(read.Song(), fTrackID) : nullptr;
	bool down = false, remove = false;
	// Removing needs a match here, unlike for lanes, where a selected row is enough: the
	// variation's own flags say whether it may go, and they are read only after its address was
	// found in the track.
	for (int32 i = 0; track != nullptr && data != nullptr && i < track->CountEnvelopes(); i++) {
		Modificator* variation = track->EnvelopeAt(i);
		if (variation == data) {
			down = !track->IsLastEnvelope(variation);
			remove = (variation->fFlags & kModificatorNotRemovable) == 0;
		}
	}
	SetProcessorButtons(fVariations, row >= 0, row, down, remove);
}

void UITrackInspector::OnControllerListSelection(UIList* list, int32, int32)
{
	// A static callback has no inspector of its own, so it finds one through the list's target. A
	// target of another type gives null and the selection is ignored.
	if (auto* inspector = dynamic_cast<UITrackInspector*>(list->UIElement::Target()))
		inspector->_ControllerSelectionChanged();
}

void UITrackInspector::OnVariationListSelection(UIList* list, int32, int32)
{
	if (auto* inspector = dynamic_cast<UITrackInspector*>(list->UIElement::Target()))
		inspector->_VariationSelectionChanged();
}

void UITrackInspector::OnTrackHueChanged(UISliderControl* slider, int32 code, float value, int32)
{
	// Only these two codes reach the track; other slider notices are dropped before a ChangeNotice
	// is made.
	if (code != 1 && code != 2)
		return;
	auto* inspector = dynamic_cast<UITrackInspector*>(slider->UIElement::Target());
	if (inspector == nullptr)
		return;
	// The shown track is changed, not TargetTrackID's, because the slider displays that track's
	// hue. The value is cut to a whole number: 127.9 becomes 127.
	ChangeNotice notice(inspector, false);
	(void)SetTrackHue(inspector->fTrackID, (int32)value);
}

// Returns true for the messages it knows, even when their command did nothing. passOn is set as
// well for the channel menu and the two instrument codes, which are handled here and still go
// further.
bool UITrackInspector::_HandleProperty(PMessage* message, bool* passOn)
{
	*passOn = false;
	const int32 target = TargetTrackID();
	bool muted = false;
	// The page shows what it changed itself; the other views hear of it.
	ChangeNotice notice(this, false);
	switch (message->what) {
		case kToggleTrackMute:
			(void)ToggleMute(target, &muted);
			return true;
		case kToggleTrackSolo:
			// Solo can alter the track's mute state, which ToggleSolo hands back in muted, so the
			// Muted box is brought into line. After a failed toggle the box is left as it was.
			if (ToggleSolo(target, &muted) && fMuteBox != nullptr) {
				UIHierarchyLocker hierarchy(fMuteBox->Window());
				fMuteBox->SetValue(muted ? 1 : 0);
			}
			return true;
		case kRenameTrack:
			// The name is taken from the field, not from the message. A message without
			// "enterpressed" counts as handled but renames nothing.
			if (message->GetBool("enterpressed") && fNameField != nullptr)
				(void)RenameTrack(target, fNameField->Text());
			return true;
		case kSetTrackPercussionNote:
			_SetPercussionNote(target, message);
			return true;
		case kSetTrackHint:
			_SetTrackHint(target, message);
			return true;
		case kTrackInstrumentChosen:
			// The page shows the track's new instrument as the other views do.
			notice.AlsoHears(kTrackPropertiesChanged);
			(void)ChooseInstrument(target,
				static_cast<const Instrument*>(message->GetPointer("instrument")));
			return true;
		case kChannelCode: {
			int32 channel = -1;
			if (message->FindInt32("channel", &channel) == P_OK)
				(void)SetTrackChannel(target, channel);
			*passOn = true;
			return true;
		}
		case kInstrumentEditCode: {
			char title[256];
			if (VstInstance* instance = TrackPluginInstance(target, title, sizeof(title))) {
				// The second argument of AddListener is the track ID itself, widened to pointer
				// size. It is a value to convert back, not an address to read through.
				if (UIWindow* window = Editor() != nullptr ? Editor()->Window() : nullptr)
					instance->AddListener(window, reinterpret_cast<void*>((intptr_t)target));
				instance->SetEditorTitle(title);
				(void)instance->OpenEditor();
			}
			*passOn = true;
			return true;
		}
		case kInstrumentStateCode: {
			char preset[128];
			// The order of the tests matters: nothing is saved for a track without a plug-in, and
			// the editor is asked for last, so the state is saved even when there is none to show
			// an error.
			if (TrackPluginInstance(target, nullptr, 0) != nullptr
				&& !SaveTrackPluginState(target, preset, sizeof(preset)) && Editor() != nullptr)
				Editor()->ShowErrorPopup("Error when requesting or saving VSTi state");
			*passOn = true;
			return true;
		}
		default:
			return false;
	}
}

void UITrackInspector::_SetPercussionNote(int32 target, PMessage* message)
{
	ChangeNotice notice(this, true);
	const int32 note = message->GetInt32("note");
	if (!SetPercussionNote(target, note))
		return;
	if (fNoteField != nullptr) {
		UIHierarchyLocker hierarchy(fNoteField->Window());
		// The entry's index is the note number, so note 38 marks entry 38 and the label starts
		// with "38 - ". The old mark has to go first, or two entries would be marked.
		fNoteField->Menu()->ClearMarks();
		if (PMenuItem* item = fNoteField->Menu()->ItemAt(note))
			item->SetMarked(true);
		char name[kNoteNameSize];
		char label[32];
		snprintf(label, sizeof(label), "%d - %s", note,
			FormatNoteNameWithOctave(note, name, sizeof(name)));
		fNoteField->SetLabel(label);
	}
}

void UITrackInspector::_SetTrackHint(int32 target, PMessage* message)
{
	int32 old = 0;
	bool rerender = false;
	const int32 hint = message->GetInt32("hint");
	if (!SetTrackHint(target, hint, &old, &rerender))
		return;
	// Only a change into or out of percussion concerns the note field. From None to Use Guitar
	// Chords both sides are false and nothing moves; from Percussion to None they differ and the
	// field is hidden.
	if (fNoteField != nullptr && (old == kTrackKindPercussion) != (hint == kTrackKindPercussion)) {
		UIHierarchyLocker hierarchy(fNoteField->Window());
		if (hint == kTrackKindPercussion)
			fNoteField->Show();
		else
			fNoteField->Hide();
		// The hidden field takes no space, so the row's limits have changed. They are worked out
		// again before the row is laid out within its present frame.
		if (UIElement* row = fNoteField->Parent()) {
			row->CalcSizeLimits(true);
			row->Layout(row->Frame().Width(), row->Frame().Height(), true);
		}
	}
}

// Handles the messages of both lists. Without a target track the lane commands, and moving or
// removing a variation, do nothing here and are passed on; codes it does not know are offered to
// _HandleListMessage.
bool UITrackInspector::_HandleProcessor(PMessage* message, bool* passOn)
{
	*passOn = false;
	const int32 target = TargetTrackID();
	void* data = nullptr;
	switch (message->what) {
		case kSetTrackControllerSet: {
			ChangeNotice notice(this, false);
			// The Add menu is built from the controller set, so a successful change needs the
			// lists and menus filled again.
			if (SetTrackControllerSet(target, message->GetInt32("controllerset")))
				_RefreshLists(fTrackID);
			*passOn = true;
			return true;
		}
		case kToggleControllerLane: {
			if (target < 0) {
				*passOn = true;
				return true;
			}
			const ControllerEntry entry = {message->GetString("name"), message->GetInt32("ctrl"),
				message->GetInt32("default"), message->GetInt32("status"),
				message->GetInt32("numbytes")};
			const MIDIController* added = nullptr;
			ChangeNotice notice(this, true);
			if (ToggleControllerLane(target, entry, &added)) {
				Inspectors()->RememberControllerLane(added);
				_ControllerSelectionChanged();
			}
			return true;
		}
		case kAddVariation: {
			(void)SelectedProcessorRow(fVariations.list, &data);
			const Modificator* added = nullptr;
			ChangeNotice notice(this, true);
			if (AddTrackVariation(target, message->GetString("name"),
					static_cast<const Modificator*>(data), &added)) {
				Inspectors()->RememberTrackVariation(added);
				_VariationSelectionChanged();
			}
			return true;
		}
		case kMoveControllerLaneUp:
		case kMoveControllerLaneDown:
		case kRemoveControllerLane:
		case kMoveVariationUp:
		case kMoveVariationDown:
		case kRemoveVariation:
			if (target < 0)
				*passOn = true;
			else
				_MoveOrRemoveProcessor(target, message->what);
			return true;
		default:
			return _HandleListMessage(message);
	}
}

void UITrackInspector::_MoveOrRemoveProcessor(int32 target, uint32 what)
{
	ChangeNotice notice(this, true);
	void* data = nullptr;
	const bool lanes = what == kMoveControllerLaneUp || what == kMoveControllerLaneDown
		|| what == kRemoveControllerLane;
	// With no selected row, or a row without data, the command is dropped before anything is
	// changed.
	if (SelectedProcessorRow(lanes ? fControllers.list : fVariations.list, &data) < 0
		|| data == nullptr)
		return;
	switch (what) {
		case kMoveControllerLaneUp:
		case kMoveControllerLaneDown:
			(void)MoveControllerLane(target, static_cast<const MIDIController*>(data),
				what == kMoveControllerLaneUp);
			Inspectors()->RememberControllerLane(static_cast<const MIDIController*>(data));
			break;
		case kRemoveControllerLane:
			(void)RemoveControllerLane(target, static_cast<const MIDIController*>(data));
			// The removed lane's address must not be remembered, so null takes its place; a moved
			// lane keeps its address and is remembered by it.
			Inspectors()->RememberControllerLane(nullptr);
			break;
		case kMoveVariationUp:
		case kMoveVariationDown:
			(void)MoveTrackVariation(target, static_cast<const Modificator*>(data),
				what == kMoveVariationUp);
			Inspectors()->RememberTrackVariation(static_cast<const Modificator*>(data));
			break;
		// This is kRemoveVariation, the only one of the caller's six codes without a case of its
		// own. A code added to the caller needs a case here, or it would remove a variation.
		default:
			(void)RemoveTrackVariation(target, static_cast<const Modificator*>(data));
			Inspectors()->RememberTrackVariation(nullptr);
			break;
	}
}

bool UITrackInspector::_HandleListMessage(PMessage* message)
{
	const ListMessageOutcome outcome = HandleTrackListMessage(message);
	if (!outcome.handled)
		return false;
	// The list's commands say what their rows changed.
	ChangeNotice notice(this, false);
	// AlsoHears has to come before Tell: the notice was made to leave this inspector out, and here
	// it must hear the event too. The test below tells the same event to the others only.
	if (outcome.structureChangedToAll) {
		notice.AlsoHears(kSongStructureChanged);
		notice.Tell(kSongStructureChanged);
	}
	if (outcome.structureChangedToOthers)
		notice.Tell(kSongStructureChanged);
	if (outcome.trackContentsChanged)
		notice.Tell(kTrackContentsChanged);
	return true;
}
