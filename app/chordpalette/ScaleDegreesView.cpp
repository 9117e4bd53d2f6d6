// The Scale Degrees view: the chords of a base scale laid out by degree, the degree's triad and
// bass button on top and, by complexity, rows of chords with added notes below.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/controls/UIScaleController.h"
#include "framework/PMenu.h"
#include "graphics/PFontManager.h"
#include "music/ChordDB.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIWindow.h"

#include "ChordPalette.h"
#include "ChordPaletteSettings.h"
#include "ChordPreview.h"
#include "PaletteControls.h"
#include "PaletteMessages.h"
#include "PaletteViews.h"

namespace {

// Labels of the bass buttons, indexed by degree modulo 12; the chord cells get their names from
// GetDisplayName instead.
const char* const kRomanNumerals[12] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X",
	"XI", "XII"};
constexpr float kCellFontSize = 14;
// One less than the number of entries in kAddedNoteRows: AddAddedNoteRows shows complexity + 1
// rows, so the two must change together.
constexpr int32 kHighestComplexity = 5;
// Element flag: the minimum height follows the label.
constexpr uint32 kHeightFollowsLabel = 0x80000;

const char* const kNamingHelp =
	"Select chord naming scheme.\n- Scale Degree (I, II, II, IV, V...)\n   Uppercase roman "
	"numerals, can be used for any scale,\n   not just for scales containing 7 notes.\n- "
	"Traditional Notation (I, ii, iii, IV...)\n   This can be used with 7-degree scales only. \n"
	"   Uppercase means major or augmented triad,\n   lowercase means minor or diminished "
	"triads.\n- Harmonic Function Notation (T, Sp, Dp, S, D...)\n   This can be used with "
	"7-degree scales only. \n   The 7 scale degrees are called Tonic, Supertonic, Mediant,\n"
	"   Subdominant, Dominant, Submediant, Leading Tone.\n";

// One row of the lower table: its heading and the GetHighestDegree value a chord needs to be
// listed there. Class 5 is special, as RowAdmits lets it stand for everything below 6.
struct AddedNoteRow {
	const char* label;
	int32 degreeClass;
};

// The rows in the order shown, the first two from complexity 1 on, each further one a level
// later; "No Added Note:" takes classes 5 and 0.
const AddedNoteRow kAddedNoteRows[] = {{"No Added Note:", 5}, {"6th's:", 6}, {"7th's:", 7},
	{"9th's:", 9}, {"11th's:", 11}, {"13th's:", 13}};

Chord sCreatedChord;

int32 NamingMode()
{
	const int32 mode = ChordPalette::state.naming & kNotationModeMask;
	return mode == kNotationModeMask ? kNotationRoman : mode;
}

// True for a major, minor, diminished or augmented triad whose intervals are stored in exactly
// this order. {0, 5, 7} is not one, so RowAdmits can still list it under "No Added Note:".
bool IsPlainTriad(const Chord& chord)
{
	static const int16 kTriads[4][3] = {{0, 4, 7}, {0, 3, 7}, {0, 3, 6}, {0, 4, 8}};
	if (chord.GetNoteCount() != 3)
		return false;
	for (const auto& triad : kTriads) {
		if (chord.IntervalAt(0) == triad[0] && chord.IntervalAt(1) == triad[1]
			&& chord.IntervalAt(2) == triad[2])
			return true;
	}
	return false;
}

// Decides by the highest degree alone, so a chord lands in at most one row: one whose highest
// degree is 9 goes to "9th's:" even if it also holds a seventh. Chords of fewer than three notes
// go nowhere.
bool RowAdmits(const AddedNoteRow& row, const Chord& chord)
{
	if (chord.GetNoteCount() < 3)
		return false;
	const int32 degreeClass = chord.GetHighestDegree();
	// The four plain triads are left out here because AddDegreeTable deals with them in the top
	// row.
	if (row.degreeClass == 5)
		return degreeClass < 6 && !IsPlainTriad(chord);
	return degreeClass == row.degreeClass;
}

// The database chord of exactly these notes as a scale-degree chord on the degree (empty when
// the database has none).
void DegreeChord(const uint8* notes, int32 degree, Chord* out)
{
	if (gChordDB != nullptr)
		(void)gChordDB->FindChordByNotes(notes, 3, out, false);
	// These settings follow the lookup, which fills the chord, and apply whether or not a chord
	// was found. For a scale-degree chord fRoot is the index of the degree, counted from 0, not a
	// pitch.
	out->SetScaleDegree(true);
	out->fRoot = (int16)degree;
	out->ClearOctave();
	out->SetBass(kChordNoBass);
}

// The copy belongs to state.degreeChords and lives until the next BuildScaleDegreesView deletes
// it. Buttons carry the returned pointer as user data without owning it.
Chord* KeepChord(const Chord& chord)
{
	Chord* kept = new Chord(chord);
	ChordPalette::state.degreeChords.AddItem(kept);
	return kept;
}

// Shared by all cells of the view. Pass null for a button without a chord of its own, a bass
// button or a placeholder, which then gets the plain label colour.
void ApplyCellLooks(UIButton* button, Chord* chord)
{
	button->SetStyle(kButtonToggle);
	button->SetMouseUpHandler(ChordPalette::OnChordButtonUp, &ChordPalette::state);
	if (chord != nullptr)
		ColourChordButton(button, *chord, ChordPalette::state.colorMode);
	else
		SetTextColour(button, kPaletteLabelColour);
}

UIMenuField* MakeNamingField()
{
	ChordPaletteState& state = ChordPalette::state;
	static const char* const kLabels[3] = {"Scale Degree", "Traditional Notation",
		"Harmonic Function Notation"};
	UIMenuField* field =
		new UIMenuField(PRect(0, 0, 1, 1), "", "Chord Naming:", "Select", 0, nullptr, 3, nullptr);
	for (int32 i = 0; i < 3; i++) {
		PMessage message = CallbackMessage(kNamingWhat, ChordPalette::OnViewOptionMessage, &state);
		// The entries count from 1, so the second label sends naming 2; OnViewOptionMessage stores
		// that number and rebuilds the view.
		message.AddInt32("naming", i + 1);
		field->Menu()->AddItem(
			(new PMenuItem(kLabels[i], &message))->SetMarked(state.naming == i + 1));
	}
	field->SetSizing(10, 400, 10, 50, UI_SIZE_FIXED, 0);
	field->SetHelpText(kNamingHelp);
	// The other two schemes need seven degrees. For other scales MakeOptionRows has already put
	// naming back to 1, so the disabled field shows "Scale Degree".
	field->SetEnabled(state.currentScale.IsHeptatonic());
	field->UpdateLabelFromMarked();
	return field;
}

UIElement* MakeOptionRows(UIElement* root)
{
	ChordPaletteState& state = ChordPalette::state;
	UIElement* first = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
	first->SetSpacing(8);
	// Kept in the state because OnViewOptionMessage updates this field in place when the preview
	// options change, without rebuilding the view.
	state.previewMenu = MakePreviewField(state.previewMode.load(), state.playRootPosition.load(),
		ChordPalette::OnViewOptionMessage, &state);
	first->AddChildren(state.previewMenu, MakeSpacer(6, 1, 0),
		MakeColorField(state.colorMode, kDegreeColorNoneWhat, 3, kColorHelp,
			ChordPalette::OnViewOptionMessage, &state),
		MakeSpacer(6, 1, 0),
		MakeComplexityButton(false, state.complexity, ChordPalette::OnViewOptionMessage, &state),
		MakeComplexityButton(true, state.complexity, ChordPalette::OnViewOptionMessage, &state));

	UIElement* second = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
	UIString* label = new UIString("Base Scale:", nullptr, kThemeContrastText);
	label->SetSizing(1, 1024, 1, 1024, UI_SIZE_FIXED, 0.5f);
	second->AddChild(label);
	// TakeChooserScale reads the chosen scale back from this control when kDegreeScaleWhat
	// arrives.
	state.scaleController = MakeViewScaleChooser("cwscale", "Base scale", kDegreeScaleWhat,
		"Scale to use as the base scale");
	second->AddChild(state.scaleController);
	second->AddChild(MakeSpacer(6, 1, 0));
	// Has to come before MakeNamingField, which marks its entry from state.naming, and before the
	// cells, whose labels depend on it too.
	if (!state.currentScale.IsHeptatonic())
		state.naming = 1;
	second->AddChild(MakeNamingField());

	root->AddChildren(first, second);
	root->AddChild(MakeSpacer(1, 8, UI_SIZE_FIXED), 1);
	return root;
}

// Adds one column for each degree, the triad cell above its bass button. Both are also entered in
// the state's lists, through which the press handlers switch the lights.
void AddDegreeTable(UIElement* notes, PFont* font)
{
	ChordPaletteState& state = ChordPalette::state;
	Scale* scale = &state.currentScale;
	static const uint8 kTriadNotes[4][3] = {{0, 4, 7}, {0, 3, 7}, {0, 3, 6}, {0, 4, 8}};
	for (int32 d = 0; d < scale->CountIntervals(); d++) {
		UIElement* triadRow = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
		const int32 quality = scale->GetTriadOnDegree(d);
		// Turns the scale's triad code into an index of kTriadNotes: 1, 2, 4 and 8 give 0 to 3. A
		// code of 4, for instance, picks {0, 3, 6}. Any other value means no triad, and the degree
		// gets a placeholder.
		const int32 shape = quality == 1 ? 0
			: quality == 2               ? 1
			: quality == 4               ? 2
			: quality == 8               ? 3
										 : -1;
		UIButton* cell = nullptr;
		if (shape >= 0) {
			Chord chord;
			DegreeChord(kTriadNotes[shape], d, &chord);
			cell = ChordPalette::MakeDegreeChordButton(KeepChord(chord), scale, font);
		} else {
			// The major triad serves just to name the degree. It isn't kept, since a placeholder
			// carries no chord.
			Chord chord;
			DegreeChord(kTriadNotes[0], d, &chord);
			cell = ChordPalette::MakeDegreePlaceholderButton(chord.GetDisplayName(NamingMode(),
																 scale, false, false),
				font);
		}
		state.degreeCells.AddItem(cell);
		triadRow->AddChild(cell);

		// The longest label, "/VIII", takes six bytes with its terminator. The modulo keeps the
		// index in the table for scales of more than 12 degrees, where the numerals start over.
		char label[8];
		snprintf(label, sizeof(label), "/%s", kRomanNumerals[d % 12]);
		UIButton* bass =
			new UIButton(PRect(0, 0, 1, 1), "", label, nullptr, ChordPalette::OnDegreeBassNote);
		// The index is the degree from 0, the same number that GetBassClass is compared with and
		// that OnDegreeBassNote passes to SetBass.
		bass->SetUserIndex(d);
		bass->SetSizing(48, 384, 16, 16, 0, 0);
		// Without this the label could push the button above its fixed height of 16.
		bass->SetFlags(bass->Flags() & ~kHeightFollowsLabel);
		ApplyCellLooks(bass, nullptr);
		bass->SetHelpText("Bass note");
		bass->SetValue(state.currentChord->GetBassClass() == d ? 1 : 0);
		state.bassButtons.AddItem(bass);

		UIElement* column = new UIElement(UI_LAYOUT_COLUMN, "", 0, 0);
		column->SetSpacing(0);
		column->AddChildren(triadRow, bass);
		notes->AddChild(column);
	}
}

void AddAddedNoteRows(UIElement* table)
{
	ChordPaletteState& state = ChordPalette::state;
	Scale* scale = &state.currentScale;
	// Complexity 0 shows no rows, 1 shows two, 3 shows four and 5 all six. The clamp keeps r
	// inside kAddedNoteRows whatever the state holds.
	const int32 level = std::clamp(state.complexity, 0, kHighestComplexity);
	const int32 rows = level == 0 ? 0 : level + 1;
	for (int32 r = 0; r < rows; r++) {
		const AddedNoteRow& kind = kAddedNoteRows[r];
		UIElement* row = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
		table->AddChildren(new UIString(kind.label, nullptr, kThemeContrastText), row);
		for (int32 d = 0; d < scale->CountIntervals(); d++) {
			UIElement* column = new UIElement(UI_LAYOUT_COLUMN, "", 0, 0);
			column->SetSpacing(1);
			row->AddChild(column);
			// The pitch of the degree. It can pass 11, hence the modulo below: root 9 plus
			// interval 7 is 16, which becomes 4.
			const int32 root = scale->GetRoot() + scale->IntervalAt(d);
			for (int32 i = 0; gChordDB != nullptr && i < gChordDB->CountChords(); i++) {
				const Chord* stored = gChordDB->ChordAt(i);
				if (stored == nullptr || !RowAdmits(kind, *stored))
					continue;
				// The test against the scale needs real pitches, so it uses a copy moved to the
				// degree's root; the database's chord stays untouched.
				Chord working(*stored);
				working.SetRoot(root % 12);
				if (!scale->ContainsChord(working))
					continue;
				// The cell's chord takes the notes from the database but gets the degree as its
				// root, not the pitch used for the test.
				Chord chord;
				chord.CopyNotesFrom(*stored);
				chord.SetScaleDegree(true);
				chord.fRoot = (int16)d;
				chord.ClearOctave();
				chord.SetBass(kChordNoBass);
				UIButton* cell = ChordPalette::MakeAddedNoteButton(KeepChord(chord), scale);
				state.degreeCells.AddItem(cell);
				column->AddChild(cell);
			}
			// A degree without chords keeps a stretchable column, so that it still holds its place
			// in the row.
			if (column->CountChildren() == 0)
				column->SetSizing(1, 4096, 1, 1, 0, 0);
		}
	}
}

}  // namespace

namespace ChordPalette {

// The chord becomes the button's user data and must outlive the button; callers pass one from
// KeepChord.
UIButton* MakeDegreeChordButton(Chord* chord, Scale* scale, PFont* font)
{
	UIButton* button = new UIButton(PRect(0, 0, 1, 1), "",
		chord->GetDisplayName(NamingMode(), scale, false, false), nullptr, OnDegreeChordPressed);
	button->SetUserData(chord);
	if (font != nullptr)
		button->SetFonts(font, font);
	button->SetSizing(48, 384, 32, 32, 0, 0);
	ApplyCellLooks(button, chord);
	// Compares leading notes rather than the whole chord, so the cell of a triad can be lit while
	// the current chord has further notes on top.
	button->SetValue(state.currentChord->BeginsWithNotesOf(*chord) ? 1 : 0);
	return button;
}

// Fills the triad's place on a degree that has none. It has neither press handler nor user data,
// yet has the size of a chord cell, so the bass buttons stay level.
UIButton* MakeDegreePlaceholderButton(const char* label, PFont* font)
{
	UIButton* button = new UIButton(PRect(0, 0, 1, 1), "", label, nullptr, nullptr);
	button->SetEnabled(false);
	if (font != nullptr)
		button->SetFonts(font, font);
	button->SetSizing(48, 384, 32, 32, 0, 0);
	ApplyCellLooks(button, nullptr);
	return button;
}

UIButton* MakeAddedNoteButton(Chord* chord, Scale* scale)
{
	UIButton* button = new UIButton(PRect(0, 0, 1, 1), "",
		chord->GetDisplayName(NamingMode(), scale, false, false), nullptr, OnDegreeChordPressed);
	button->SetUserData(chord);
	button->SetSizing(48, 384, 15, 30, 0, 0);
	// Lets the minimum height of 15 hold even if the label would ask for more.
	button->SetFlags(button->Flags() & ~kHeightFollowsLabel);
	ApplyCellLooks(button, chord);
	button->SetValue(state.currentChord->BeginsWithNotesOf(*chord) ? 1 : 0);
	return button;
}

// Sets up the shared state, then builds. The chord, scale and options must be in place first,
// because the builder reads them for labels, colours and lights.
UIElement* CreateScaleDegreesView(Chord* chord, Scale* scale, void*)
{
	if (chord == nullptr) {
		const int16 triad[] = {0, 4, 7};
		sCreatedChord.Set("Major", 3, triad, kKeyboardChord, kChordNoBass);
		chord = &sCreatedChord;
	}
	// The pointer is kept, not a copy: later presses write into the caller's chord, which must
	// stay alive as long as the view uses it. The scale, in contrast, is copied.
	state.currentChord = chord;
	if (scale != nullptr)
		state.currentScale = *scale;
	PublishCurrentScale();
	const ChordPaletteSettings& settings = PaletteSettings();
	state.previewMode.store(settings.previewMode.load());
	state.playRootPosition.store(settings.playRootPosition.load());
	// This view offers three colour modes, 0 to 2, so a higher stored setting becomes 2.
	state.colorMode = std::min(settings.colorMode.load(), 2);
	state.constrainToScale = 1;
	RegisterViewMidiListener();
	return BuildScaleDegreesView(true);
}

// With create true it builds a new page; with false it refills the existing one after an option or
// the chord changed. Either way the chords and button lists are replaced, so pointers to earlier
// cells must not be kept across a call. Returns null, with the lists untouched, when the rebuild
// can't start.
UIElement* BuildScaleDegreesView(bool create)
{
	ViewRebuild rebuild(
		!create && state.degreesRoot != nullptr ? state.degreesRoot->Window() : nullptr);
	if (rebuild.Failed())
		return nullptr;
	state.degreesRoot = PrepareViewRoot(state.degreesRoot, create);
	UIElement* root = state.degreesRoot;
	root->SetSpacing(3);
	MakeOptionRows(root);

	UIElement* table = new UIElement(UI_LAYOUT_COLUMN, "NotesAndBassSD", 0, 0);
	table->SetSpacing(0);
	UIElement* notes = new UIElement(UI_LAYOUT_ROW, "Notes", 0, 0);
	PFont* font = PFontManager::Get()->GetFont("system", 0, kCellFontSize, 0);
	// The list holds bare pointers, so the chords are deleted before it is emptied. The button
	// lists are cleared along with it, as the press handlers walk them and must meet the new
	// buttons alone.
	for (int32 i = 0; i < state.degreeChords.CountItems(); i++)
		delete (Chord*)state.degreeChords.ItemAt(i);
	state.degreeChords.MakeEmpty();
	state.degreeCells.MakeEmpty();
	state.bassButtons.MakeEmpty();
	AddDegreeTable(notes, font);
	table->AddChildren(MakeSpacer(1, 6, UI_SIZE_FIXED), notes);
	AddAddedNoteRows(table);
	root->AddChildren(table, MakeSpacer(1, 8, UI_SIZE_FIXED));
	// Gives back the reference from GetFont once the cells have been made.
	if (font != nullptr)
		font->Release();
	rebuild.Finish();
	if (root->Window() != nullptr)
		KeepOnScreen(root->Window());
	return root;
}

// Lights the pressed cell alone, copies its chord into the current chord, then previews and
// delivers it. The copy must come first, as the preview plays state.currentChord.
bool OnDegreeChordPressed(UIButton* button, const UIMouseEvent& event)
{
	for (int32 i = 0; i < state.degreeCells.CountItems(); i++) {
		UIButton* cell = (UIButton*)state.degreeCells.ItemAt(i);
		cell->SetValue(cell == button ? 1 : 0);
	}
	Chord* chord = (Chord*)button->UserData();
	if (chord == nullptr || state.currentChord == nullptr)
		return true;
	// Choosing a chord drops any bass picked earlier; the bass buttons are then lit from the chord
	// without one.
	chord->SetBass(kChordNoBass);
	for (int32 i = 0; i < state.bassButtons.CountItems(); i++) {
		UIButton* bass = (UIButton*)state.bassButtons.ItemAt(i);
		bass->SetValue(bass->UserIndex() == chord->GetBassClass() ? 1 : 0);
	}
	*state.currentChord = *chord;
	if (event.IsPrimary() && state.previewMode.load() > 0)
		PlayChordPreview(PreviewFlags(), state.currentChord, &state.currentScale);
	DeliverChord(nullptr);
	return true;
}

bool OnDegreeBassNote(UIButton* button, const UIMouseEvent& event)
{
	for (int32 i = 0; i < state.bassButtons.CountItems(); i++) {
		UIButton* bass = (UIButton*)state.bassButtons.ItemAt(i);
		bass->SetValue(bass == button ? 1 : 0);
	}
	Chord* current = state.currentChord;
	if (current == nullptr)
		return false;
	const int32 degree = button->UserIndex();
	// A chord without a name counts as not chosen yet, so it becomes a major chord before it gets
	// a bass.
	if (current->GetName()[0] == '\0' && gChordDB != nullptr)
		(void)gChordDB->GetChordByName("Major", current);
	// Pressing the bass the chord already has takes it away: with bass 4, button 4 sets
	// kChordNoBass, while button 2 sets bass 2.
	if (degree == current->GetBass())
		current->SetBass(kChordNoBass);
	else
		current->SetBass(degree);
	if (event.IsPrimary() && state.previewMode.load() > 0)
		PlayChordPreview(PreviewFlags(), current, &state.currentScale);
	DeliverChord(nullptr);
	return false;
}

}  // namespace ChordPalette
