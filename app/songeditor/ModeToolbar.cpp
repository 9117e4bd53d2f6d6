// The mode toolbar: its groups, the switch between editing modes and the note groups' display
// of the selected note.
#include "ModeToolbar.h"

#include <atomic>

#include "app/edits/EditorServices.h"
#include "app/edits/InspectorModel.h"
#include "app/edits/SongEdit.h"
#include "app/edits/SongEditorCommands.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PContext.h"
#include "framework/PLocker.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "SongEditorContext.h"
#include "SongNoteEdits.h"
#include "ToolbarRows.h"

namespace {

// Keeps the toolbar's groups in step with the editing mode and shows the selected note in them.
// Build switches modes under the window's hierarchy lock: entering note editing swaps the phrase
// groups for the note groups and prepares edit copies, and leaving reverses the swap and settles
// the versions. Update records the current placement, note index and lane, then fills the controls
// for one note, several or none. User changes take the other direction, from the static callbacks
// to the installed NoteOperations. The control pointers are null while their groups are absent,
// and the display methods test for that.
constexpr int32 kNoteEditing = 1;
constexpr int32 kTrackEnvelopes = 3;
// Percussion tracks leave the accent as the only note control enabled.
constexpr int32 kPercussionKind = 1;
// End tick used to generate the phrases of a track over its whole length; at 256 ticks a beat it
// reaches about 32768 beats.
constexpr int32 kWholeSong = 0x7FFFFF;
// Nothing seen yet, and values that differ, while several notes are walked.
constexpr int32 kNothingSeen = 10000;
// Both markers lie outside the real values, accents from -3 to 127 and the four mappings, so they
// cannot be mistaken for one.
constexpr int32 kDifferent = 10001;

// Not owned here, and null until something is installed. The callbacks load it once per event and
// skip the call when it is null.
std::atomic<NoteOperations*> sOperations{nullptr};

// The position in these arrays is the mapping mode itself: it is sent as "value" by the menu items
// and compared with the "pe_algo" setting.
const char* const kMappingTexts[4] = {"Scale Notes [+semitones]", "Chord Notes [+semitones]",
	"Chord Notes [+Scale Steps but use semitones for harmonic intervals]",
	"Chord Notes [+Scale Steps]"};
// The field's labels when it is built from the setting, and when a note shows its mode.
const char* const kBuiltLabels[4] = {"Scl+semi", "Chd+semi", "Chd+Scl/semi", "Chd+Scl"};
const char* const kNoteLabels[4] = {"Scale+semi", "Chord+semi", "Chord+Scl/semi", "Chord+Scale"};

const char* const kTransposeHelp =
	"Specify how the phrase is transposed when you drag it vertically:\n\u2022 Notes: the lowest "
	"notes go to the top or the highest notes go to the bottom\n\u2022 Phrase: the relations "
	"between notes do not change, the whole phrase is moved";
const char* const kResizeHelp =
	"Specify how the phrase is resized when you resize it horizontally:\n\u2022 Scale: note "
	"lengths and positions are scaled to the new size\n\u2022 Repeat: phrase is repeated from the "
	"beginning\n\u2022 Sustain: last notes are sustained (only if they last till the end of "
	"phrase)\n\u2022 Regenerate: the phrase is regenerated (ONLY FOR GENERATORS)\n    The original "
	"length is replaced by the resized length.";
const char* const kMappingHelp =
	"Set note conversion options.\nThere are 4 choices:\n\u2022 Scale Notes [+semitones]: notes "
	"will be relative to scale notes.\n   If necessary a semitone offset is applied for "
	"out-of-scale notes.\n   Keyboard shortcut: '1'\n\u2022 Chord Notes [+semitones]: notes will "
	"be relative to chord notes.\n   If necessary a semitone offset is applied for non-chord "
	"notes\n   Keyboard shortcut: '2'\n\u2022 Chord Notes [+Scale Steps but use semitones for "
	"harmonic intervals]:\n   notes will be expressed in chord notes+scale steps.\n   For "
	"harmonic intervals (perfect 4th, perfect 5th, octave) semitone offset is used.\n   "
	"Keyboard shortcut: '3'\n\u2022 Chord Notes [+Scale Steps]: notes will be expressed in chord "
	"notes+scale steps.\n   If necessary a semitone offset is applied for out-of-scale "
	"notes.\n   Keyboard shortcut: '4'";
const char* const kKindHelp =
	"Note kind: \n\u2022 Chord: relative to a chord note\n\u2022 Scale: relative to a scale "
	"note\n\u2022 Bass: the bass note of the chord\n\u2022 Abs.: note is absolute note";
const char* const kIndexHelp =
	"Note index: \nChord note index where 0 is the lowest chord note.\nWhen the note index is "
	"higher than the number of chord notes,\nthe note can be ignored or cycled (lowest chord note "
	"used\ntypically 1 octave higher) depending on the setting below.\nNegative index means "
	"either offset from highest chord note\n(-1=highest note) or chord notes can be cycled.";
const char* const kOctaveHelp = "Octave offset: \nOctave offset added to the note.";
const char* const kOffsetHelp =
	"Note offset: \nOffset added to the note in scale notes or semitones,\nor in semitones "
	"snapped to scale.";
const char* const kUnitHelp = "Note offset kind: \nOffset is in scale notes or semitones.";
const char* const kOptionsHelp =
	"Specify what happens when the index is higher than the number of chord notes.\nE.g. for a "
	"Major chord indexes 0,1,2 are valid notes. A note with index 3 can\nbe silent or it can be "
	"the lowest note (index 0) tranposed up with an octave.\nYou can also specify how negative "
	"indexes are handled.";
const char* const kAccentHelp =
	"Note accent: \nAccent can be strong, medium or weak.\nThe accents are converted to Note On "
	"velocity by the\nExpression Controller in the track.\nThis way you can better control the "
	"accents and rhythm.\nAlternatively you can specify note on velocity (0 to 127).";

// Without an editor the fallback applies, so the toolbar can be built all the same.
int32 Setting(const char* key, int32 fallback)
{
	return Editor() != nullptr ? Editor()->IntSetting(key, fallback) : fallback;
}

// The cast is unchecked: it holds because the two Make functions store a SongView pointer as the
// user data. A control with other user data must not reach the callbacks.
SongView* ViewOf(UIElement* control)
{
	return control != nullptr ? static_cast<SongView*>(control->UserData()) : nullptr;
}

UIMenuField* MakeToolbarField(const char* name, const char* label, uint32 flags, float width,
	void (*callback)(UIMenuField*, PMenuItem*), SongView* view, const char* help)
{
	UIMenuField* field =
		new UIMenuField(PRect(0, 0, 0, 0), name, nullptr, label, -1, nullptr, flags, callback);
	// Minimum and maximum width are equal, so the field keeps its width when its label changes.
	field->SetSizing(width, width, 10, 50, UI_SIZE_FIXED, 0);
	field->SetUserData(view);
	field->SetHelpText(help);
	return field;
}

void SetEnabled(UIElement* control, bool enabled)
{
	// Only a real change is passed on, and a null control is ignored.
	if (control != nullptr && control->IsEnabled() != enabled)
		control->SetEnabled(enabled);
}

}  // namespace

// #pragma mark - the note operations

void SetNoteOperations(NoteOperations* operations)
{
	sOperations.store(operations);
}

NoteOperations* InstalledNoteOperations()
{
	return sOperations.load();
}

// Returns null outside 0 to 3; callers then leave the label as it is.
const char* NoteMappingLabel(int32 mode)
{
	return mode >= 0 && mode < 4 ? kNoteLabels[mode] : nullptr;
}

// #pragma mark - groups

UIElement* MakeToolbarGroup(const char* caption, UIElement* control)
{
	// The caption and the control share a column of their own. _RemoveGroup later finds this
	// column as the control's parent, so the control has to stay its direct child.
	UIElement* group = new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0);
	group->SetSpacing(0);
	UIString* title =
		new UIString(caption, 0xFF787878, kStringShadow, 0x80FFFFFF, nullptr, 0xC3000);
	group->AddChildren(title, control);
	return group;
}

UIMenuSelector* MakeToolbarSelector(float width, void (*callback)(UIMenuSelector*, int32),
	SongView* view, const char* help)
{
	UIMenuSelector* selector = new UIMenuSelector("", "", nullptr, 0x8A, callback);
	selector->SetSizing(width, width, 10, 50, UI_SIZE_FIXED, 0);
	selector->SetUserData(view);
	if (help != nullptr)
		selector->SetHelpText(help);
	return selector;
}

// Starts in mode 0 without a row, so Build(0) on a new toolbar returns at once and the first
// phrase groups have to come from AddPhraseGroups.
ModeToolbar::ModeToolbar(SongEditorContext* context) :
	fContext(context),
	fRow(nullptr),
	fMode(0),
	fPlacement(nullptr),
	fNoteIndex(-1),
	fLane(nullptr),
	fTranspose(nullptr),
	fResize(nullptr),
	fMapping(nullptr),
	fKind(nullptr),
	fIndex(nullptr),
	fOctave(nullptr),
	fOffset(nullptr),
	fUnit(nullptr),
	fOptions(nullptr),
	fAccent(nullptr)
{
}

SongView* ModeToolbar::_View() const
{
	return fContext != nullptr ? fContext->SongView() : nullptr;
}

void ModeToolbar::AddPhraseGroups(float transposeWidth, float resizeWidth)
{
	if (fRow == nullptr)
		return;
	SongView* view = _View();
	fTranspose = MakeToolbarSelector(transposeWidth, OnTransposeModeChanged, view, kTransposeHelp);
	// The values stored in the settings start at 1 here, unlike those of the note selectors. The
	// defaults are Phrase for transposing and Scale for resizing.
	fTranspose->AddItem("Notes", 1);
	fTranspose->AddItem("Phrase", 2);
	fTranspose->SetIntValue(Setting("transpose_mode", 2));
	fResize = MakeToolbarSelector(resizeWidth, OnResizeModeChanged, view, kResizeHelp);
	const char* modes[] = {"Scale", "Repeat", "Sustain", "Regenerate"};
	for (int32 i = 0; i < 4; i++)
		fResize->AddItem(modes[i], i + 1);
	fResize->SetIntValue(Setting("resize_mode", 1));
	fRow->AddChild(MakeToolbarGroup("Phrase Transpose", fTranspose));
	fRow->AddChild(MakeToolbarGroup("Phrase Resize", fResize));
}

void ModeToolbar::_RemoveGroup(UIElement* control)
{
	if (control == nullptr || fRow == nullptr)
		return;
	UIElement* group = control->Parent();
	// The group is deleted only once the row has let go of it, which a result of 0 reports;
	// otherwise the row would keep a dangling child.
	if (group != nullptr && fRow->RemoveChild(group) == 0)
		delete group;
}

void ModeToolbar::_RemovePhraseGroups()
{
	_RemoveGroup(fTranspose);
	_RemoveGroup(fResize);
	// The controls went with their groups, so the pointers must not survive them.
	fTranspose = nullptr;
	fResize = nullptr;
}

void ModeToolbar::_RemoveNoteGroups()
{
	for (UIElement* control :
		{(UIElement*)fMapping, (UIElement*)fOctave, (UIElement*)fKind, (UIElement*)fIndex,
			(UIElement*)fUnit, (UIElement*)fOffset, (UIElement*)fAccent, (UIElement*)fOptions})
		_RemoveGroup(control);
	// Clearing these also switches off Update, RefreshAccentSelector and ShowNoteKind, which test
	// them before touching a control.
	fMapping = nullptr;
	fOctave = nullptr;
	fKind = nullptr;
	fIndex = nullptr;
	fUnit = nullptr;
	fOffset = nullptr;
	fAccent = nullptr;
	fOptions = nullptr;
}

void ModeToolbar::_AddNoteGroups()
{
	SongView* view = _View();
	fMapping = MakeToolbarField("notemapping", "Select", kMenuFieldStretch, 100,
		OnNoteMappingChosen, view, kMappingHelp);
	// The setting marks the item the field starts with; the first note shown replaces mark and
	// label with its own placement's mapping.
	const int32 algorithm = Setting("pe_algo", 2);
	for (int32 i = 0; i < 4; i++) {
		PMessage message(kMappingWhat);
		message.AddInt32("value", i);
		PMenuItem* item = new PMenuItem(kMappingTexts[i], &message, 0, 4);
		item->SetMarked(i == algorithm);
		fMapping->Menu()->AddItem(item);
	}
	// A setting outside the four marks nothing and keeps "Select".
	if (algorithm >= 0 && algorithm < 4)
		fMapping->SetLabel(kBuiltLabels[algorithm]);

	fKind = MakeToolbarSelector(64, OnNoteKindChanged, view, kKindHelp);
	const char* kinds[] = {"Chord", "Scale", "Bass", "Abs."};
	// The item values 0 to 3 equal the kinds that EventNoteKind returns, so _ShowOneNote can pass
	// a note's kind straight to the selector.
	for (int32 i = 0; i < 4; i++)
		fKind->AddItem(kinds[i], i);
	fKind->SetIntValue(0);
	fIndex = MakeToolbarSelector(60, OnNoteIndexChanged, view, kIndexHelp);
	fIndex->SetIntRange(-32, 32, 1, false);
	fIndex->SetIntValue(0);
	fOctave = MakeToolbarSelector(60, OnNoteOctaveChanged, view, kOctaveHelp);
	fOctave->SetIntRange(-8, 8, 1, true);
	fOctave->SetIntValue(0);
	fOffset = MakeToolbarSelector(62, OnNoteOffsetChanged, view, kOffsetHelp);
	fOffset->SetIntRange(-60, 60, 1, true);
	fOffset->SetIntValue(0);
	fUnit = MakeToolbarSelector(88, OnNoteOffsetUnitChanged, view, kUnitHelp);
	fUnit->AddItem("Scale Steps", 0);
	fUnit->AddItem("Semitones", 1);
	fUnit->SetIntValue(0);
	fOptions =
		MakeToolbarField("", "-/-", 0x30000, 42, OnNoteIndexOptionChosen, view, kOptionsHelp);
	// Positions matter: 0 and 1 are one pair, 2 is the separator, 3 and 4 the other pair.
	// _ShowOneNote and OnNoteIndexOptionChosen address the items by these numbers.
	PMenu* options = fOptions->Menu();
	options->AddItem(
		new PMenuItem("Ignore Note When Chord Note Index Is Out Of Range", nullptr, 0, 4));
	options->AddItem(
		new PMenuItem("Cycle Notes When Chord Note Index Is Out Of Range", nullptr, 0, 4));
	options->AddSeparator();
	options->AddItem(
		new PMenuItem("Negative Index Means Offset From Highest Chord Note (-1=Highest Note)",
			nullptr, 0, 4));
	options->AddItem(
		new PMenuItem("Negative Index Means Chord Notes Transposed Below The Lowest Chord Note",
			nullptr, 0, 4));
	fAccent = MakeToolbarSelector(74, OnNoteAccentChanged, view, kAccentHelp);
	// From 0 up the value is a velocity, while -1, -2 and -3 get names. A note's fLevelCode uses
	// the same coding and is shown without conversion.
	fAccent->SetIntRange(-3, 127, 1, false);
	fAccent->AddIntItem("Strong", -1);
	fAccent->AddIntItem("Medium", -2);
	fAccent->AddIntItem("Weak", -3);
	fAccent->SetIntValue(0);

	// The order here is the order in the row, independent of the order of creation above.
	const struct {
		const char* caption;
		UIElement* control;
	} groups[] = {{"Note Mapping", fMapping}, {"Note Kind", fKind}, {"Note Index", fIndex},
		{"Octaves", fOctave}, {"Note Offset", fOffset}, {"Note Offset Unit", fUnit},
		{"Options", fOptions}, {"Note Accent", fAccent}};
	for (const auto& group : groups)
		fRow->AddChild(MakeToolbarGroup(group.caption, group.control));
}

// #pragma mark - the switch

void ModeToolbar::Build(int32 mode)
{
	if (mode == fMode)
		return;
	const int32 old = fMode;
	// Set before the switch itself, since _EnterNoteEditing calls Update, which does nothing while
	// the mode is 0.
	fMode = mode;
	SongView* view = _View();
	if (view != nullptr)
		view->SetEditMode(mode);
	UIWindow* window = view != nullptr ? view->Window() : nullptr;
	// LockHierarchy comes last, so it is tried only with a window and a row, and this exit never
	// holds the lock. The mode and the view have changed by then, the groups have not.
	if (window == nullptr || fRow == nullptr || !window->LockHierarchy()) {
		if (view != nullptr)
			view->Update();
		return;
	}
	// Updates stay off until the groups are exchanged and measured, so no half-built toolbar is
	// drawn. They must come back on before the lock is given up.
	window->EnableUpdates(false, false, true);

	fContext->ShowModeIcon(mode);
	if (mode == kTrackEnvelopes) {
		// The group track's mode is the editor's, not kept with the song.
		SongRead read;
		if (Composition* composition = read.Song())
			composition->SetGroupTrackMode(0);
		fContext->EnableGroupButton(false);
	} else
		fContext->EnableGroupButton(true);

	// The modes differ here, so at most one branch applies. A change that does not involve note
	// editing leaves the groups as they are.
	if (old == kNoteEditing)
		_LeaveNoteEditing();
	else if (mode == kNoteEditing)
		_EnterNoteEditing();

	// The row may take more or fewer lines now: the whole page is measured again.
	if (SongEditorRoot* root = fContext->Controls().root)
		root->Relayout(true);
	window->EnableUpdates(true, false, true);
	window->UnlockHierarchy();
	view->Update();
}

void ModeToolbar::_LeaveNoteEditing()
{
	SongView* view = _View();
	EditorServices* editor = Editor();
	if (editor != nullptr) {
		// The song is held while its tracks and phrases are walked, and released at the end of
		// this block, before the versions are settled.
		SongRead read;
		if (Composition* composition = read.Song()) {
			for (int32 t = 0; t < composition->CountTracks(); t++) {
				Track* track = composition->TrackAt(t);
				for (int32 p = 0; p < track->CountPhrases(); p++)
					(void)track->PhraseAt(p)->ClearEditSelection();
			}
		}
		view->InvalidateAllTracks();
	}
	// The note controls go before the phrase groups are added, so the row does not hold both sets.
	_RemoveNoteGroups();
	AddPhraseGroups(90, 90);
	// The note edits' versions go; one version stands for all of them, when they changed the
	// song at all.
	if (editor != nullptr)
		FinishNoteEditingVersions();
	view->Rebuild();
	if (editor != nullptr)
		editor->UpdateShowInputNotes(true);
}

void ModeToolbar::_EnterNoteEditing()
{
	SongView* view = _View();
	_RemovePhraseGroups();
	_AddNoteGroups();
	// No note is current yet, so the new controls start out disabled.
	Update(nullptr, nullptr, -1);
	EditorServices* editor = Editor();
	if (editor != nullptr) {
		SongRead read;
		if (Composition* composition = read.Song()) {
			for (int32 t = 0; t < composition->CountTracks(); t++) {
				Track* track = composition->TrackAt(t);
				(void)track->ClearPhraseMarks();
				// Builds the edit copies that Update and the display methods read through
				// GetEditCopy, so it has to run before a note is shown.
				track->GeneratePhrases(0, kWholeSong);
			}
		}
	}
	// An open phrase inspector is asked to close, as the phrase marks were cleared just before.
	if (Context* phrase = Context::FindByName("Phrase"))
		(void)phrase->PostWhat(kClosePhraseInspector, false);
	view->Rebuild();
	// With no placement and index -1, RefreshAccentSelector returns early until Update names a
	// note again.
	fPlacement = nullptr;
	fNoteIndex = -1;
	fLane = nullptr;
	if (editor != nullptr) {
		editor->UpdateShowInputNotes(false);
		{
			// The song is held only for the start of the temporary versions and released before
			// their stores are scheduled.
			SongRead read;
			editor->BeginTemporaryVersions();
		}
		// The edit copies built above are stored with their placements: a song whose stored
		// copies differ (one never edited note by note since it was made or imported) has
		// changed every track's bytes, which the first note edit's version would write anew.
		editor->PrepareTemporaryStoresLater();
	}
}

// #pragma mark - the note shown

void ModeToolbar::Update(PhraseEditorElement* lane, PlacedPhrase* placement, int32 noteIndex)
{
	// fKind stands for all the note groups, as they are added and removed together.
	if (fMode == 0 || fKind == nullptr)
		return;
	// The window thread may be drawing the toolbar meanwhile; its labels took this lock already.
	UIHierarchyLocker locker(fKind->Window());
	fPlacement = placement;
	fNoteIndex = noteIndex;
	fLane = lane;
	// Without a placement, or with one whose owner is not a Track, the note is treated as not
	// being percussion.
	Track* track = placement != nullptr ? dynamic_cast<Track*>(placement->GetTrack()) : nullptr;
	const bool percussion = track != nullptr && track->Kind() == kPercussionKind;
	// The index is checked against the edit copy because notes may have gone since it was
	// reported. Index -1 means no note and -2 several; both take the other branch.
	if (placement != nullptr && noteIndex >= 0
		&& noteIndex < placement->GetEditCopy()->CountEvents())
		_ShowOneNote(placement, noteIndex, percussion);
	else
		_ShowNoNote(lane, noteIndex);
}

void ModeToolbar::_SetMappingMarks(int32 mode)
{
	PMenu* menu = fMapping->Menu();
	// The old mark goes first, leaving one mapping marked. A mode outside the menu marks nothing
	// and keeps the label.
	menu->ClearMarks();
	if (PMenuItem* item = menu->ItemAt(mode))
		item->SetMarked(true);
	if (const char* label = NoteMappingLabel(mode))
		fMapping->SetLabel(label);
}

void ModeToolbar::_ShowOneNote(PlacedPhrase* placement, int32 index, bool percussion)
{
	const PhraseEvent* note = placement->GetEditCopy()->GetEvent(index);
	const uint32 flags = note->fFlags;
	const int32 kind = EventNoteKind(flags);
	const bool absolute = kind == 3;

	_SetMappingMarks(placement->GetRelativeMode());
	SetEnabled(fMapping, !percussion);
	fOctave->SetIntValue(note->fOctave);
	SetEnabled(fOctave, !percussion);
	fKind->SetIntValue(kind);
	SetEnabled(fKind, !percussion);

	// The list of the index selector depends on the kind, so it is rebuilt before the value is
	// set: MIDI notes for an absolute note, numerals for scale notes 0 to 11, else the range -32
	// to 32. A scale note with index 14 or -1 therefore gets the plain range.
	if (absolute) {
		fIndex->ClearItems();
		fIndex->AddMidiNoteItems(0, 127, 0, Setting("chord_notation", 0) != 0);
		fIndex->SetIntValue(note->fIndex & 0xFF);
	} else {
		if (kind == 1 && note->fIndex >= 0 && note->fIndex <= 11) {
			fIndex->ClearItems();
			fIndex->AddRomanNumeralItems();
		} else {
			fIndex->ClearItems();
			fIndex->SetIntRange(-32, 32, 1, false);
		}
		fIndex->SetIntValue(percussion ? 0 : note->fIndex);
	}
	// The bass note follows from the chord, so kind 2 has no index to choose.
	SetEnabled(fIndex, kind != 2 && !percussion);

	// Offset, unit and index options apply only to notes relative to a chord or scale, the bass
	// included.
	const bool offsets = !percussion && !absolute;
	fOffset->SetIntValue(percussion ? 0 : note->fOffset);
	SetEnabled(fOffset, offsets);
	fUnit->SetIntValue(EventOffsetUnit(flags));
	SetEnabled(fUnit, offsets);
	fAccent->SetIntValue(note->fLevelCode);
	SetEnabled(fAccent, true);

	if (percussion)
		fOptions->SetLabel("-/-");
	else {
		char label[4] = {(flags & kEventStrict) != 0 ? 'I' : 'C', '/',
			(flags & kEventFromTop) != 0 ? 'O' : 'T', '\0'};
		fOptions->SetLabel(label);
	}
	PMenu* menu = fOptions->Menu();
	menu->ClearMarks();
	menu->ItemAt((flags & kEventFromTop) != 0 ? 3 : 4)->SetMarked(true);
	menu->ItemAt((flags & kEventStrict) != 0 ? 0 : 1)->SetMarked(true);
	SetEnabled(fOptions, offsets);
}

void ModeToolbar::_ShowNoNote(PhraseEditorElement* lane, int32 noteIndex)
{
	SetEnabled(fMapping, false);
	// The values are reset along with being disabled, so nothing of the last note stays visible.
	for (UIMenuSelector* selector : {fOctave, fKind, fIndex, fOffset, fUnit}) {
		selector->SetIntValue(0);
		SetEnabled(selector, false);
	}
	fOptions->SetLabel("-/-");
	SetEnabled(fOptions, false);
	// Only -2 with a lane goes on to the selected notes; every other case ends with the accent
	// disabled as well.
	if (noteIndex != -2 || lane == nullptr) {
		fAccent->SetIntValue(0);
		SetEnabled(fAccent, false);
		return;
	}
	// Several notes: their common accent and their placements' common mapping.
	int32 accent = kNothingSeen;
	int32 mapping = kNothingSeen;
	// Folds values into one: accents -1, -1, 90 give -1, -1, then kDifferent. Once different it
	// stays so, because no real value equals the marker.
	auto take = [](int32* common, int32 value) {
		if (*common == kNothingSeen)
			*common = value;
		else if (*common != value)
			*common = kDifferent;
	};
	for (int32 t = 0; t < lane->CountTracks(); t++) {
		Track* track = lane->TrackAt(t);
		for (int32 p = 0; p < track->CountPhrases(); p++) {
			PlacedPhrase* placement = track->PhraseAt(p);
			const Phrase* edit = placement->GetEditCopy();
			for (int32 e = 0; e < edit->CountEvents(); e++) {
				const PhraseEvent* note = edit->GetEvent(e);
				// The selection is a flag on each note, so notes from several phrases and tracks
				// of the lane are gathered together.
				if ((note->fFlags & kEventSelected) == 0)
					continue;
				take(&accent, note->fLevelCode);
				take(&mapping, placement->GetRelativeMode());
			}
		}
	}
	// Differing accents show "Set All!" in place of a value. If no selected note was found, the
	// selector keeps what it showed.
	if (accent == kDifferent)
		fAccent->SetLabel("Set All!");
	else if (accent != kNothingSeen)
		fAccent->SetIntValue(accent);
	SetEnabled(fAccent, true);
	if (mapping == kDifferent)
		fMapping->SetLabel("Set All!");
	else if (mapping != kNothingSeen)
		_SetMappingMarks(mapping);
	// Mapping and accent are the two controls usable for several notes; the others stay disabled
	// from above.
	SetEnabled(fMapping, true);
}

void ModeToolbar::RefreshAccentSelector()
{
	if (fMode == 0 || fAccent == nullptr || fPlacement == nullptr || fNoteIndex < 0)
		return;
	// The current note came with the lane's report: it is read only while the song holds it.
	UIHierarchyLocker locker(fAccent->Window());
	// The hierarchy lock is taken before the song, the same order as in Build. Turning it round
	// would let two threads wait for each other.
	SongRead read;
	// The placement pointer may be stale, so it is looked up in the song before it is
	// dereferenced, and the song stays held until the note has been read.
	if (!read.IsLocked() || !IsLivePlacement(read.Song(), fPlacement))
		return;
	const PhraseEvent* note = fPlacement->GetEditCopy()->GetEvent(fNoteIndex);
	if (note != nullptr)
		fAccent->SetIntValue(note->fLevelCode);
}

void ModeToolbar::ShowNoteKind(const NoteKindDisplay& display)
{
	if (fMode == 0 || fIndex == nullptr)
		return;
	// The old items go first, as the three index lists exclude one another; the value is set only
	// once the new list stands.
	fIndex->ClearItems();
	switch (display.indexList) {
		case kNoteIndexMidiNotes:
			fIndex->AddMidiNoteItems(0, 127, 0, Setting("chord_notation", 0) != 0);
			break;
		case kNoteIndexNumerals:
			fIndex->AddRomanNumeralItems();
			break;
		default:
			fIndex->SetIntRange(-32, 32, 1, false);
			break;
	}
	fIndex->SetIntValue(display.indexValue);
	// One flag governs the index and all offset details, while mapping, octave, kind and accent
	// keep their state.
	for (UIElement* control : {static_cast<UIElement*>(fIndex), static_cast<UIElement*>(fOffset),
			 static_cast<UIElement*>(fUnit), static_cast<UIElement*>(fOptions)})
		SetEnabled(control, display.detailsEnabled);
}

// #pragma mark - callbacks

void ModeToolbar::OnTransposeModeChanged(UIMenuSelector* selector, int32)
{
	// The value goes only to the settings; AddPhraseGroups reads it back the next time the group
	// is built.
	if (selector != nullptr && Editor() != nullptr)
		Editor()->SetIntSetting("transpose_mode", selector->IntValue());
}

void ModeToolbar::OnResizeModeChanged(UIMenuSelector* selector, int32)
{
	if (selector != nullptr && Editor() != nullptr)
		Editor()->SetIntSetting("resize_mode", selector->IntValue());
}

void ModeToolbar::OnNoteMappingChosen(UIMenuField* field, PMenuItem* item)
{
	// The mode comes from the item's message, so an item without one is ignored.
	if (field == nullptr || item == nullptr || item->Message() == nullptr)
		return;
	const int32 value = item->Message()->GetInt32("value");
	if (NoteOperations* operations = InstalledNoteOperations())
		operations->SetNoteMapping(ViewOf(field), value);
	// The mark and label are changed here directly, so they follow the choice even when no
	// operations are installed.
	field->Menu()->ClearMarks();
	item->SetMarked(true);
	if (const char* label = NoteMappingLabel(value))
		field->SetLabel(label);
}

void ModeToolbar::OnNoteIndexOptionChosen(UIMenuField* field, PMenuItem* item)
{
	if (field == nullptr || item == nullptr)
		return;
	PMenu* menu = field->Menu();
	const int32 position = menu->IndexOf(item);
	PMenuItem* items[5];
	for (int32 i = 0; i < 5; i++)
		items[i] = menu->ItemAt(i);
	// Rejects the separator, an item that is not in the menu, and a menu with fewer than five
	// items, before the pairs are indexed.
	if (position == 2 || position < 0 || position > 4 || items[4] == nullptr)
		return;
	if (position <= 1) {
		items[position]->SetMarked(true);
		// The partner of position 0 is 1 and the reverse. In the second pair, 7 - position does
		// the same for 3 and 4.
		items[1 - position]->SetMarked(false);
	} else {
		items[position]->SetMarked(true);
		items[7 - position]->SetMarked(false);
	}
	// Both pairs are read from their marks, so a choice in one pair keeps the other as it was.
	// Ignoring with a count from the top gives "I/O" and both flags.
	const bool strict = items[0]->IsMarked();
	const bool fromTop = items[3]->IsMarked();
	const char label[4] = {strict ? 'I' : 'C', '/', fromTop ? 'O' : 'T', '\0'};
	field->SetLabel(label);
	if (NoteOperations* operations = InstalledNoteOperations())
		operations->SetNoteIndexOptions(ViewOf(field),
			(strict ? kEventStrict : 0) | (fromTop ? kEventFromTop : 0));
}

void ModeToolbar::OnNoteKindChanged(UIMenuSelector* selector, int32)
{
	// The number is read from the selector, not from the unnamed argument; the callbacks below do
	// likewise.
	if (NoteOperations* operations = InstalledNoteOperations(); operations && selector)
		operations->SetNoteKind(ViewOf(selector), selector->IntValue());
}

void ModeToolbar::OnNoteIndexChanged(UIMenuSelector* selector, int32)
{
	// The meaning depends on the list then shown: a MIDI note, a scale numeral or a plain index.
	// The value is passed on unconverted.
	if (NoteOperations* operations = InstalledNoteOperations(); operations && selector)
		operations->SetNoteIndex(ViewOf(selector), selector->IntValue());
}

void ModeToolbar::OnNoteOctaveChanged(UIMenuSelector* selector, int32)
{
	if (NoteOperations* operations = InstalledNoteOperations(); operations && selector)
		operations->SetNoteOctave(ViewOf(selector), selector->IntValue());
}

void ModeToolbar::OnNoteOffsetChanged(UIMenuSelector* selector, int32)
{
	if (NoteOperations* operations = InstalledNoteOperations(); operations && selector)
		operations->SetNoteOffset(ViewOf(selector), selector->IntValue());
}

void ModeToolbar::OnNoteOffsetUnitChanged(UIMenuSelector* selector, int32)
{
	// 0 stands for scale steps and 1 for semitones, as given to the items in _AddNoteGroups.
	if (NoteOperations* operations = InstalledNoteOperations(); operations && selector)
		operations->SetNoteOffsetUnit(ViewOf(selector), selector->IntValue());
}

void ModeToolbar::OnNoteAccentChanged(UIMenuSelector* selector, int32)
{
	// Passes on either a velocity from 0 to 127 or one of the named accents -1 to -3. With several
	// notes selected, the view tells the operation which lanes are meant.
	if (NoteOperations* operations = InstalledNoteOperations(); operations && selector)
		operations->SetNoteAccent(ViewOf(selector), selector->IntValue());
}
