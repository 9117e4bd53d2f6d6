// The metronome: its toolbar toggle, the panel that picks its click sounds and loudness, and the
// hidden track of the open song that plays the clicks.
#include "UIMetronomeInspector.h"

#include <algorithm>

#include "app/controls/UIInstrumentController.h"
#include "app/controls/UISliderControl.h"
#include "app/edits/EditorServices.h"
#include "app/edits/StructureTracks.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Database.h"
#include "music/InstrumentDB.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "ToolbarIcons.h"

namespace {

// This pair serves twice: as the initial choice when nothing is stored, and as the second lookup
// when the stored instrument cannot be found.
constexpr const char* kDefaultGroup = "MVClick.sf2";
constexpr const char* kDefaultName = "Click";
constexpr int32 kDefaultNote = 49;
constexpr int32 kDefaultStrongVelocity = 120;
constexpr int32 kDefaultWeakVelocity = 80;
constexpr ColorCode kTextColour = 0xDEAA00;
constexpr const char* kHelpText =
	"Edit metronome options like instrument,\nstrong/weak accent notes and velocities.\nThe "
	"Note On velocities can be changed\nduring playback but the instrument and\nnote changes "
	"take effect at the next playback.";

// GetInt32 reads the context message from a file on disk: each note and velocity to 0..127.
int32 Bounded(int32 value)
{
	// 200 becomes 127 and -5 becomes 0. The result also fits the int16 notes, so the casts at the
	// call sites lose nothing.
	return std::clamp(value, 0, 127);
}

UIMenuSelector* NoteSelector(int32 note, const char* help)
{
	UIMenuSelector* selector = new UIMenuSelector("", "", nullptr, 0x8A, nullptr);
	// Read once, while the page is built: a later change of the setting does not rename the notes
	// in an existing selector. Without an editor, flats are off.
	const bool flats = Editor() != nullptr && Editor()->IntSetting("chord_notation", 0) != 0;
	selector->AddMidiNoteItems(0, 127, 0, flats);
	// The items cover 0 to 127, the same range as Bounded, so any stored note has an item to
	// select. They must be added before the value is set.
	selector->SetIntValue(note);
	selector->SetSizing(60, 60, 10, 50, UI_SIZE_FIXED, 0);
	if (help != nullptr)
		selector->SetHelpText(help);
	return selector;
}

}  // namespace

UIMetronomeInspector::UIMetronomeInspector(Context* parent) :
	UIInspector(parent, kMetronomeInspectorName, 1),
	fOn(false),
	fButtonRow(nullptr),
	fButton(nullptr),
	fInstrumentController(nullptr),
	fStrongSelector(nullptr),
	fStrongSlider(nullptr),
	fWeakSelector(nullptr),
	fWeakSlider(nullptr),
	fStrongNote((int16)Bounded(GetInt32("strong_note", kDefaultNote))),
	fWeakNote((int16)Bounded(GetInt32("weak_note", kDefaultNote))),
	fStrongVelocity(Bounded(GetInt32("strong_velocity", kDefaultStrongVelocity))),
	fWeakVelocity(Bounded(GetInt32("weak_velocity", kDefaultWeakVelocity))),
	fGroup{},
	fName{},
	fHasInstrument(false)
{
	StrCopy(fGroup, GetString("instr_grp", kDefaultGroup), sizeof(fGroup));
	StrCopy(fName, GetString("instr_nam", kDefaultName), sizeof(fName));
	// Order matters here: the lookup needs fGroup and fName copied above, and BuildPage shows the
	// instrument that the lookup found.
	_FindInstrument();
	SetTitle("Metronome");
	AddPropertiesPage(BuildPage());
	AddHelpPage(kHelpText);
}

// Writes back under the same keys that the constructor reads. The on/off state is not among them,
// so a new inspector starts with the metronome off.
UIMetronomeInspector::~UIMetronomeInspector()
{
	SetInt32("strong_note", fStrongNote);
	SetInt32("weak_note", fWeakNote);
	SetInt32("strong_velocity", fStrongVelocity);
	SetInt32("weak_velocity", fWeakVelocity);
	// When the lookup fell back to the default instrument, these still hold the names that were
	// read, so a chosen instrument that is absent for one session is not forgotten.
	SetString("instr_grp", fGroup);
	SetString("instr_nam", fName);
	fInstrument.Unload();
}

void UIMetronomeInspector::_FindInstrument()
{
	if (gInstrumentDB == nullptr)
		return;
	// The leading :: is needed because the class has a method called Instrument, which hides the
	// type's name.
	const ::Instrument* found = gInstrumentDB->FindInstrument(fGroup, fName);
	if (found == nullptr)
		found = gInstrumentDB->FindInstrument(kDefaultGroup, kDefaultName);
	if (found == nullptr)
		return;
	// fInstrument is ours: InstrumentController loads into it, gInstrumentDB's entry stays as read.
	fInstrument = *found;
	// The assignment also copied the database entry's handles. Resetting them makes our copy start
	// unloaded, so the Unload in the destructor does not act on a sound belonging to that entry.
	fInstrument.fVstInstance = nullptr;
	fInstrument.fSoundFontId = -1;
	fHasInstrument = true;
}

UIElement* UIMetronomeInspector::BuildMetronomeButton()
{
	// The row is built once. A second call returns null, not the existing row, which already
	// belongs to the first caller.
	if (fButtonRow != nullptr)
		return nullptr;
	UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	row->SetSpacing(1);
	// A press queued when the inspector goes is dropped.
	const PMessage toggle = InspectorMessage(kMetronomeToggle);
	UIButton* button = new UIButton(PRect(0, 0, 32, 32), "", "Metronome", &toggle);
	button->SetStyle(kButtonToggle | kButtonKeepOnRightClick);
	button->SetLabelColors(0xFF5DC1FF, 0xFF5DC1FF);
	button->SetHelpText(
		"Enable metronome during recording and playback\n\nRight click will open the metronome "
		"inspector with more options.");
	button->SetValue(0);
	const PBitmap* icon = ToolbarIconBitmap(kIconMetronome);
	button->SetImages(icon, icon, icon);
	button->SetAlignment(kAlignImageOnly);
	button->SetSizing(32, 32, 32, 32, UI_SIZE_FIXED, 1);
	row->AddChild(button);
	// Messages from the button in this row come to MessageReceived, where _Toggle tells a left
	// click from a right click.
	row->SetTarget(this);
	fButtonRow = row;
	fButton = button;
	return row;
}

UIElement* UIMetronomeInspector::BuildPage()
{
	UIElement* page = new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0);
	PMessage chosen(kInstrumentChosen);
	fInstrumentController =
		new UIInstrumentController(PRect(0, 0, 0, 0), "", "Instrument:", 3, this, 0, &chosen);
	fInstrumentController->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
	fInstrumentController->SetHelpText("Select track instrument");
	// The controller gets the address of our own copy, or null when none was found.
	// _InstrumentChanged later compares against that same address.
	fInstrumentController->SetInstrument(fHasInstrument ? &fInstrument : nullptr, this, 0);
	page->AddChild(fInstrumentController);

	// One table row for each accent lets a single loop build both lines. The weak accent's null
	// help is accepted by NoteSelector, which then sets none.
	const struct {
		const char* label;
		int32 note;
		int32 velocity;
		uint32 noteWhat;
		uint32 velocityWhat;
		const char* help;
	} rows[2] = {{"Strong Accent:", fStrongNote, fStrongVelocity, kStrongNoteChanged,
					 kStrongVelocityChanged, "Set MIDI note for strong accent beats."},
		{"Weak Accent:", fWeakNote, fWeakVelocity, kWeakNoteChanged, kWeakVelocityChanged,
			nullptr}};
	for (int32 i = 0; i < 2; i++) {
		UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
		UIString* label = new UIString(rows[i].label, nullptr, kTextColour);
		label->SetSizing(90, 600, 1, 400, UI_SIZE_FIXED, 0.5f);
		UIMenuSelector* selector = NoteSelector(rows[i].note, rows[i].help);
		// No message yet while SetIntValue ran above, so the page's build is silent.
		PMessage noteMessage(rows[i].noteWhat);
		(void)selector->SetMessage(&noteMessage);
		PMessage velocityMessage(rows[i].velocityWhat);
		UISliderControl* slider = new UISliderControl(PRect(0, 0, 128, 20), "uisc", "Velocity",
			"%.0f", 0, 127, "0", "", "127", &velocityMessage);
		slider->SetValue((float)rows[i].velocity, 3);
		row->AddChildren(label, selector, slider);
		page->AddChild(row);
		(i == 0 ? fStrongSelector : fWeakSelector) = selector;
		(i == 0 ? fStrongSlider : fWeakSlider) = slider;
	}
	return page;
}

bool UIMetronomeInspector::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	switch (message->what) {
		case kMetronomeToggle:
			_Toggle(message);
			return true;
		case kInspectorOpen: {
			PPoint point;
			UIWindow* window = nullptr;
			(void)message->FindPoint("pos", &point);
			(void)message->FindPointer("window", (void**)&window);
			// A request while the panel is open, or one without a window, does nothing but still
			// counts as handled.
			if (!panel.IsOpen() && window != nullptr)
				panel.Open(window, point, 25);
			return true;
		}
		case kStrongNoteChanged:
		case kWeakNoteChanged: {
			UIMenuSelector* selector =
				message->what == kStrongNoteChanged ? fStrongSelector : fWeakSelector;
			// Only the member changes; the clicks keep their keys until PrepareTrack next fills
			// the track. Velocities differ: _VelocityChanged also passes them to a playing song.
			if (selector != nullptr)
				(message->what == kStrongNoteChanged ? fStrongNote : fWeakNote) =
					(int16)Bounded(selector->IntValue());
			return true;
		}
		case kStrongVelocityChanged:
		case kWeakVelocityChanged:
			_VelocityChanged(message->what == kStrongVelocityChanged);
			return true;
		case kInstrumentChosen:
			_InstrumentChanged();
			return true;
		default:
			return UIInspector::MessageReceived(message);
	}
}

void UIMetronomeInspector::_Toggle(PMessage* message)
{
	// A right click opens the panel and returns before the state is read, so it never switches the
	// metronome.
	if (UIMouseEventOf(message).IsSecondary()) {
		_OpenFromButton();
		return;
	}
	// Stored before _MutePlayingTrack, which reads it back to choose between muting and filling.
	// Relaxed order is enough because the flag does not announce any other data.
	fOn.store(message->GetInt32("state") != 0, std::memory_order_relaxed);
	_MutePlayingTrack();
}

// For switching from code rather than by a click: the button does not know the new state yet, so
// it is set and redrawn under its window's lock. If no button has been built, only the flag and
// the playing track change.
void UIMetronomeInspector::SetMetronomeOn(bool on)
{
	fOn.store(on, std::memory_order_relaxed);
	if (fButton != nullptr) {
		UIHierarchyLocker locker(fButton->Window());
		fButton->SetValue(on ? 1 : 0);
		fButton->Invalidate(false);
	}
	_MutePlayingTrack();
}

// Posts a message to this inspector instead of opening the panel directly, so it opens in a later
// turn of the message loop, after the click has been handled. The position is the button's lower
// left corner.
void UIMetronomeInspector::_OpenFromButton()
{
	UIWindow* window = fButtonRow != nullptr ? fButtonRow->Window() : nullptr;
	if (fButton == nullptr || window == nullptr)
		return;
	PMessage open(kInspectorOpen);
	open.AddPoint("pos", PPoint(fButton->Frame().left, fButton->Frame().bottom));
	open.AddPointer("window", window);
	(void)PostMessage(&open, false);
}

void UIMetronomeInspector::_MutePlayingTrack()
{
	EditorServices* editor = Editor();
	// A stopped song needs nothing now, since starting playback calls PrepareTrack, which follows
	// the flag.
	if (editor == nullptr || !editor->IsPlaying())
		return;
	// Off: SetMetronomeTrackMuted alone. On: PrepareTrack (fill, then unmute) inside
	// PrepareMetronomeWhilePlaying's unrecorded edit, which tells the player.
	if (!IsMetronomeOn()) {
		(void)SetMetronomeTrackMuted(true);
		return;
	}
	(void)PrepareMetronomeWhilePlaying(
		[this](Composition* composition) { return PrepareTrack(composition); });
}

void UIMetronomeInspector::_VelocityChanged(bool strong)
{
	UISliderControl* slider = strong ? fStrongSlider : fWeakSlider;
	if (slider == nullptr)
		return;
	// The cast drops the fraction before the limit is applied: 99.7 is stored as 99. The value is
	// kept even when nothing plays, ready for the next fill.
	const int32 velocity = Bounded((int32)slider->Value());
	(strong ? fStrongVelocity : fWeakVelocity) = velocity;
	EditorServices* editor = Editor();
	if (editor == nullptr || !editor->IsPlaying())
		return;
	(void)SetMetronomeClickVelocity(strong, velocity);
}

void UIMetronomeInspector::_InstrumentChanged()
{
	if (fInstrumentController == nullptr)
		return;
	const ::Instrument* shown = fInstrumentController->Instrument();
	// Its database record, if the database has not dropped it since.
	const DBRecord* record = shown != nullptr ? shown->fRecord : nullptr;
	// HasItem looks for the pointer in the database's list before the record is read, so one that
	// has since been dropped is not dereferenced. In that case the previous names stay.
	if (record == nullptr || gInstrumentDB == nullptr || !gInstrumentDB->Records()->HasItem(record))
		return;
	StrCopy(fGroup, record->fGroupPath, sizeof(fGroup));
	StrCopy(fName, record->fName, sizeof(fName));
	// Instrument() hands out only &fInstrument, so the flag may be true only while the controller
	// shows that very object.
	fHasInstrument = shown == &fInstrument;
}

// Can be called repeatedly: the track is found by its ID and made only the first time. Returns
// null for a null composition or when a new track cannot be appended.
Track* UIMetronomeInspector::PrepareTrack(Composition* composition)
{
	if (composition == nullptr)
		return nullptr;
	const ::Instrument* instrument = Instrument();
	Track* track = composition->FindTrackByID(kMetronomeTrackID);
	if (track == nullptr) {
		track = new Track(kMetronomeTrackID, instrument, composition, false);
		// Until the append succeeds the new track belongs to this method, so a failure has to
		// delete it here.
		if (composition->AppendTrack(track) != P_OK) {
			delete track;
			return nullptr;
		}
		// The track is part of the composition by now, so its ID is set under the render lock.
		// Later calls find it by this ID; with a different one, each call would add another track.
		PAutoLocker structure(composition->RenderLocker());
		track->SetID(kMetronomeTrackID);
	}
	track->SetHidden(true);
	// While IsMetronomeOn() is false only the mute changes; the placements stay for the next fill.
	if (IsMetronomeOn())
		SongEditor::AddAccentedMetronomeTrack(composition, track, instrument, fStrongNote,
			fWeakNote, fStrongVelocity, fWeakVelocity);
	// Comes after the fill, so the clicks are in place before the track can be heard.
	track->SetMuted(!IsMetronomeOn());
	return track;
}

// Gives null both when no context has this name and when the one found is of another type, so
// callers have to check the result.
UIMetronomeInspector* MetronomeInspector()
{
	return dynamic_cast<UIMetronomeInspector*>(Context::FindByName(kMetronomeInspectorName));
}
