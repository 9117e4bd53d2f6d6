// The chord array: its controls, the refill of the grid from the chord database, paging, the
// constraint to a scale and the view options.
#include "UIChordArray.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/ChordDB.h"
#include "music/NoteNames.h"
#include "music/Scale.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIWindow.h"

#include "ChordListing.h"
#include "EditorCodes.h"
#include "LiveControls.h"
#include "UIButtonArray.h"
#include "UIScaleController.h"

namespace {

constexpr uint32 kThemeTextColour = 0xDEAA00;
constexpr float kCellFontSize = 9;

// Positions in the menu that _BuildOptionsMenu fills: 0 to 2 are the colourings, 3 a separator, 4
// to 7 the toggles, 8 a separator, 9 to 13 the page sizes. _MarkOptions and OptionChosen go by
// these numbers, so an entry added or moved there has to be followed here.
enum {
	kItemShowAllNotes = 4,
	kItemShowHeader = 5,
	kItemSortByHarmony = 6,
	kItemByHighestNote = 7,
	kItemFirstPageSize = 9,
	kItemLastPageSize = 13
};

int32 NotNegative(int32 value)
{
	return value < 0 ? 0 : value;
}

// The more consonant chord first; equal ones by name.
bool ByHarmony(const std::unique_ptr<Chord>& a, const std::unique_ptr<Chord>& b)
{
	if (a->GetConsonance() != b->GetConsonance())
		return a->GetConsonance() > b->GetConsonance();
	return strcmp(a->GetName(), b->GetName()) < 0;
}

// Every chord array gets a number of its own, carried by the messages of its inner controls: one
// made where a deleted one stood does not take the messages left for that one.
std::atomic<int32> sNextSerial{1};

// The cookie is the bare address of the array, which may be gone by the time the message is
// delivered. The serial travels along so that HandleMessage can tell this array from a later one
// at the same address.
PMessage CallbackMessage(uint32 what, void* cookie, int32 serial)
{
	PMessage message(what);
	message.AddInt32("serial", serial);
	message.SetCallback(UIChordArray::HandleMessage, cookie);
	return message;
}

UIButton* PageButton(const char* label, const PMessage& message, const char* help)
{
	UIButton* button = new UIButton(PRect(0, 0, -1, -1), "", label, &message, nullptr);
	button->SetSizing(80, 80, 10, 20, UI_SIZE_FIXED, 0);
	button->SetHelpText(help);
	return button;
}

}  // namespace

UIChordArray::UIChordArray(PRect frame, const char* name, uint32 options,
	const PMessage* pressMessage, const PMessage* releaseMessage, int32 colouring, int32 listFlags,
	int32 showAllNotes, int32 chordsPerPageIndex, int32 showHeader) :
	UIBackground(frame, name, 0x00FFFFFF, 1),
	fOptions(options),
	fColouring(NotNegative(colouring)),
	fListFlags((uint32)NotNegative(listFlags)),
	fShowAllNotes(NotNegative(showAllNotes)),
	fShowHeader(showHeader < 0 ? 1 : showHeader),
	fChordsPerPageIndex(std::min(NotNegative(chordsPerPageIndex), 4)),
	fScale(nullptr),
	fConstrain(false),
	fPageSize(0),
	fLargestColumn(0),
	fPageOffset(0),
	fConstraintLabel(nullptr),
	fConstrainCheckBox(nullptr),
	fScaleController(nullptr),
	fOptionsField(nullptr),
	fSerial(sNextSerial.fetch_add(1))
{
	// HandleMessage looks the array up in this register before it touches a member; the destructor
	// takes it out again, so a message still queued then finds no live array and is dropped.
	RegisterLiveControl(this);
	SetSizing(-1, -1, -1, -1, UI_SIZE_FIXED, 0);
	SetLayoutMode(UI_LAYOUT_COLUMN);
	UIElement* topRow = nullptr;
	if (fOptions != 0) {
		topRow = new UIElement(UI_LAYOUT_ROW, nullptr, UI_SIZE_PROPORTIONAL, 0);
		_BuildTopRow();
		topRow->AddChildren(fConstrainCheckBox, fScaleController, fConstraintLabel);
		if (fOptionsField != nullptr) {
			topRow->AddChild(new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 1, 2040, 1, 1,
				UI_SIZE_PROPORTIONAL, 0));
			topRow->AddChild(fOptionsField);
		}
	}
	fGrid = new UIButtonArray((fOptions & kChordArrayNarrowCells) != 0 ? 44 : 62, 16,
		kButtonArrayColumnHeaders | kButtonArrayColumnBackgrounds, pressMessage, releaseMessage, 4,
		4);
	fPreviousButton = PageButton("<< Previous", CallbackMessage(kPreviousWhat, this, fSerial),
		"Previous page or chords");
	fNextButton =
		PageButton("Next >>", CallbackMessage(kNextWhat, this, fSerial), "Next page or chords");
	UIElement* bottomRow = new UIElement(UI_LAYOUT_ROW, nullptr, UI_SIZE_PROPORTIONAL, 0);
	bottomRow->AddChildren(fPreviousButton, fNextButton);
	// The first fill needs the grid and both page buttons to exist, because it ends by enabling or
	// disabling the buttons.
	Refill();
	AddChildren(topRow, fGrid, bottomRow);
}

UIChordArray::~UIChordArray()
{
	UnregisterLiveControl(this);
}

// Makes the controls that the options ask for. The pointers of the others stay null, which is why
// SetScale and Refill test them before use.
void UIChordArray::_BuildTopRow()
{
	if ((fOptions & kChordArrayConstrainControls) != 0) {
		const PMessage constrain = CallbackMessage(kConstrainToScaleWhat, this, fSerial);
		fConstrainCheckBox =
			new UICheckBox(PRect(0, 0, -1, -1), "", "Constrain To", &constrain, nullptr);
		fConstrainCheckBox->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0.65f);
		// Unchecked, to agree with fConstrain, which starts false; ToggleConstrain flips the field
		// without reading the box.
		fConstrainCheckBox->SetValue(0);
		fConstrainCheckBox->SetHelpText(
			"Check to show only chords that\nconform to the specifed scale.");
		fScaleController =
			new UIScaleController(PRect(0, 0, 1, 1), "cascale", "", kScaleControllerNoKeyboard,
				kScaleChosenWhat, kChordPaletteScalePreview, HandleMessage, this);
		fScaleController->SetHelpText("Scale to constrain to");
	}
	if ((fOptions & kChordArrayConstraintLabel) != 0) {
		fConstraintLabel =
			new UIString("Constrain To Scale: <no scale set>", nullptr, kThemeTextColour);
		fConstraintLabel->SetSizing(-1, -1, -1, -1, UI_SIZE_FIXED, 0.5f);
	}
	if ((fOptions & kChordArrayOptionsMenu) != 0) {
		fOptionsField = new UIMenuField(PRect(0, 0, 0, 0), "CAchdviewoptions", nullptr,
			"Chord View Options", -1, nullptr, 0, OptionChosen);
		fOptionsField->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0.65f);
		// OptionChosen is static and gets its array back from here.
		fOptionsField->SetUserData(this);
		fOptionsField->SetHelpText(
			"Select chord coloring, sorting and other options.\n\xE2\x80\xA2 'Shade By Harmony': "
			"the darker the chord the more disharmonic\n\xE2\x80\xA2 'Color By Tonality': you "
			"can view the tonality at a glance\n   Colors used:\n   - major: red\n   - minor: "
			"blue\n   - diminished: yellow\n   - augmented: cyan\n   - suspended: green");
		_BuildOptionsMenu();
	}
}

void UIChordArray::_BuildOptionsMenu()
{
	PMenu* menu = fOptionsField->Menu();
	for (const char* label : {"No Coloring", "Shade By Harmony", "Color By Tonality"})
		menu->AddItem(new PMenuItem(label, nullptr));
	menu->AddSeparator();
	for (const char* label :
		{"Show All Notes", "Show Header", "Sort By Harmony", "Sort By Highest Note"})
		menu->AddItem(new PMenuItem(label, nullptr));
	menu->AddSeparator();
	// Yields 10, 15, 20, 25 and 30 at positions 9 to 13. Refill computes the same sizes as index *
	// 5 + 10, so the start and the step must agree in both places.
	for (int32 size = 10; size <= 30; size += 5) {
		char label[32];
		snprintf(label, sizeof(label), "Show Max. %d Chords", (int)size);
		menu->AddItem(new PMenuItem(label, nullptr));
	}
	_MarkOptions();
}

// Sets the marks from the fields alone, whichever option changed. It needs the options field and
// its complete menu, so it is called from the menu's construction and from the menu's own
// callback.
void UIChordArray::_MarkOptions()
{
	PMenu* menu = fOptionsField->Menu();
	for (int32 i = 0; i <= 2; i++)
		menu->ItemAt(i)->SetMarked(i == fColouring);
	menu->ItemAt(kItemShowAllNotes)->SetMarked(fShowAllNotes != 0);
	menu->ItemAt(kItemShowHeader)->SetMarked(fShowHeader != 0);
	menu->ItemAt(kItemSortByHarmony)->SetMarked((fListFlags & kChordArraySortByHarmony) != 0);
	menu->ItemAt(kItemByHighestNote)->SetMarked((fListFlags & kChordArrayByHighestNote) != 0);
	// For example, index 2 marks position 11, "Show Max. 20 Chords".
	for (int32 i = kItemFirstPageSize; i <= kItemLastPageSize; i++)
		menu->ItemAt(i)->SetMarked(i - kItemFirstPageSize == fChordsPerPageIndex);
}

// #pragma mark - Scale

void UIChordArray::SetScale(const Scale* scale, bool constrain)
{
	fScale = scale;
	fConstrain = constrain;
	// The chooser must have the scale before the refill below, since Refill takes the scale from
	// the chooser where there is one and falls back on fScale otherwise.
	if (fScaleController != nullptr)
		fScaleController->SetScale(scale);
	if (fConstraintLabel != nullptr) {
		char label[kScaleDisplaySize + 32];
		if (scale != nullptr) {
			// The name is asked of a local copy, which leaves the caller's scale untouched and
			// lives until the text has been formatted into the label.
			Scale named(*scale);
			snprintf(label, sizeof(label), "Constrain To Scale: '%s'", named.GetFullName());
		} else
			snprintf(label, sizeof(label), "Constrain To Scale: %s", "<no scale set>");
		fConstraintLabel->SetText(label, true);
	}
	Refill();
}

// Leaves the page offset as it is; HandleMessage sets it to 0 beforehand when the check box is the
// cause.
void UIChordArray::ToggleConstrain()
{
	fConstrain = !fConstrain;
	Refill();
}

// #pragma mark - Refill

void UIChordArray::Refill()
{
	// The grid is rebuilt under the hierarchy lock, which the window thread paints it under.
	UIHierarchyLocker locker(Window());
	fGrid->Clear();
	if (fShowHeader != 0) {
		for (int32 pitch = 0; pitch < 12; pitch++) {
			char name[kNoteNameSize];
			fGrid->AddColumnLabel(FormatNoteName(pitch, name));
		}
	}
	// The grid's cells point at the chords owned here, so the grid has to be cleared first; the
	// other way round its cells would point at freed chords.
	fHeld.clear();
	const int32 rows = fChordsPerPageIndex * 5 + 10;
	fGrid->SetGridSize(12, rows);
	fPageSize = rows;
	fLargestColumn = 0;
	fGrid->SetStyle(fShowHeader != 0 ? fGrid->Style() | kButtonArrayColumnBackgrounds
									 : fGrid->Style() & ~(uint32)kButtonArrayColumnBackgrounds);

	const Scale* scale = nullptr;
	// A constraint without a scale leaves this null, which is the same as no constraint for the
	// copying below.
	if (fConstrain)
		scale = fScaleController != nullptr ? &fScaleController->Scale() : fScale;
	// The next column to fill, which falls behind the note when empty notes are left out. If note
	// 1 has no chords and not all notes are shown, its label is removed at column 1 and note 2
	// then takes column 1.
	int32 column = 0;
	for (int32 note = 0; note < 12; note++) {
		const size_t before = fHeld.size();
		if ((fListFlags & kChordArrayByHighestNote) != 0)
			CopyChordsWithTopNote(gChordDB, scale, note, &fHeld);
		else
			CopyChordsOnRoot(gChordDB, scale, note, &fHeld);
		// Counts all chords of the note, not just those on the current page.
		const int32 added = (int32)(fHeld.size() - before);
		if (added == 0) {
			if (fShowAllNotes != 0) {
				fGrid->SetLastColumn(column);
				column++;
			} else if (fShowHeader != 0)
				fGrid->RemoveColumnLabel(column);
			continue;
		}
		fLargestColumn = std::max(fLargestColumn, added);
		// Sorts the tail that this note appended and leaves the earlier notes alone. It happens
		// before the page is cut out, so that the pages run through the sorted order.
		if ((fListFlags & kChordArraySortByHarmony) != 0)
			std::stable_sort(fHeld.begin() + (ptrdiff_t)before, fHeld.end(), ByHarmony);
		// With an offset of 10, 10 rows and 14 chords, rows 0 to 3 show chords 10 to 13. A note
		// with 8 chords shows none on that page but keeps its column, so the columns stay in place
		// while paging.
		for (int32 row = 0; row < rows && fPageOffset + row < added; row++) {
			::Chord* chord = fHeld[before + (size_t)(fPageOffset + row)].get();
			const uint32 colour = fColouring == 1 ? chord->GetHarmonyColor()
				: fColouring == 2                 ? chord->GetColor()
												  : 0;
			// The cell gets the bare chord pointer. Later notes may make fHeld grow, but that
			// moves the owning pointers and not the chords, so the cell's pointer holds until the
			// next refill.
			fGrid->SetCell(column, row,
				chord->GetDisplayName(kNotationProgression, nullptr, false, false), chord, colour,
				true, kCellFontSize);
		}
		column++;
	}
	fGrid->Invalidate(false);
	// Each button is enabled while a whole step is possible its way. With 10 rows and a largest
	// column of 24, Next works at offsets 0 and 10 (below 14) and is off at 20.
	fPreviousButton->SetEnabled(fPageOffset >= fPageSize);
	fNextButton->SetEnabled(fPageOffset < fLargestColumn - fPageSize);
}

// A refill can leave fewer columns than before, so the old frame width is given up before Refit
// measures again.
void UIChordArray::_RemeasureGrid()
{
	fGrid->CollapseFrameWidth();
	Refit();
}

// Measures the parent anew and lays it out at the size it had. The whole window is laid out again
// only if the parent came out at a different size. Without a window, or if the lock is refused, it
// goes on without the lock and leaves out the unlock.
void UIChordArray::Refit()
{
	UIWindow* window = Window();
	const bool locked = window != nullptr && window->LockHierarchy();
	SetSizing(-1, -1, -1, -1, UI_SIZE_FIXED, 0);
	if (UIElement* parent = Parent()) {
		const PRect before = parent->Frame();
		parent->CalcSizeLimits(false);
		parent->Layout(before.Width(), before.Height(), true);
		const PRect after = parent->Frame();
		if (window != nullptr
			&& (after.Width() != before.Width() || after.Height() != before.Height()))
			window->Relayout(0);
	}
	Invalidate(false);
	if (locked)
		window->UnlockHierarchy();
}

// #pragma mark - Messages

bool UIChordArray::HandleMessage(void* cookie, PMessage* message)
{
	UIChordArray* self = (UIChordArray*)cookie;
	// Has to come before any member access, the serial included, since the cookie may be the
	// address of a deleted array.
	if (!IsLiveControl(self))
		return true;
	// The scale chooser's messages carry no number; those of our own controls must match.
	int32 serial = 0;
	if (message->FindInt32("serial", &serial) == P_OK && serial != self->fSerial)
		return true;
	switch (message->what) {
		case kPreviousWhat:
			if (self->fPageOffset >= self->fPageSize)
				self->fPageOffset -= self->fPageSize;
			self->Refill();
			break;
		case kNextWhat:
			// Tests the button's condition again, because clicks may queue up before the button is
			// disabled. With 10 rows and a largest column of 24, three quick clicks give 10, 20
			// and again 20.
			if (self->fPageOffset < self->fLargestColumn - self->fPageSize)
				self->fPageOffset += self->fPageSize;
			self->Refill();
			break;
		case kConstrainToScaleWhat:
			// Reset before the toggle, which refills at once: the constrained columns may be
			// shorter than the old offset, and the page would come up empty.
			self->fPageOffset = 0;
			self->ToggleConstrain();
			self->_RemeasureGrid();
			break;
		case kScaleChosenWhat:
			// While unconstrained the choice does not affect the grid. It isn't lost, because
			// Refill reads the chooser's scale when the constraint is switched on.
			if (self->fConstrain) {
				self->fPageOffset = 0;
				self->Refill();
			}
			break;
		default:
			break;
	}
	return true;
}

void UIChordArray::OptionChosen(UIMenuField* field, PMenuItem* chosen)
{
	UIChordArray* self = (UIChordArray*)field->UserData();
	const int32 index = chosen != nullptr ? field->Menu()->IndexOf(chosen) : -1;
	if (self == nullptr || index < 0)
		return;
	// The separators at 3 and 8 match none of the cases and end in the return, leaving the array
	// as it was.
	if (index <= 2)
		self->fColouring = index;
	else if (index == kItemShowAllNotes)
		self->fShowAllNotes = self->fShowAllNotes != 0 ? 0 : 1;
	else if (index == kItemShowHeader)
		self->fShowHeader = self->fShowHeader != 0 ? 0 : 1;
	else if (index == kItemSortByHarmony)
		self->fListFlags ^= kChordArraySortByHarmony;
	else if (index == kItemByHighestNote)
		self->fListFlags ^= kChordArrayByHighestNote;
	else if (index >= kItemFirstPageSize && index <= kItemLastPageSize)
		self->fChordsPerPageIndex = index - kItemFirstPageSize;
	else
		return;
	self->_MarkOptions();
	// These options change which chords are listed, their order or the step between pages, so an
	// old offset would point at an arbitrary place. Colouring and the header keep the page. The
	// offset is reset before the refill that uses it.
	const bool reshapes = index == kItemShowAllNotes || index == kItemSortByHarmony
		|| index == kItemByHighestNote || index >= kItemFirstPageSize;
	if (reshapes)
		self->fPageOffset = 0;
	self->Refill();
	if (reshapes) {
		self->_RemeasureGrid();
		if (UIWindow* window = self->Window())
			window->Relayout(0);
	}
}
