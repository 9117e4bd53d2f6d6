// The phrase editor page: its element tree, built once, and the panel's life.
#include "PhraseEditorPanel.h"

#include <algorithm>
#include <string>

#include "app/controls/UIChordController.h"
#include "app/controls/UIScaleController.h"
#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PLocker.h"
#include "framework/PMenu.h"
#include "music/ChordDB.h"
#include "phrases/PlacedPhrase.h"
#include "ui/containers/UITabGroup.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UITheme.h"

#include "PhraseEditorElement.h"

namespace {

// The field labels above the tool row's controls.
constexpr uint32 kLabelColour = 0xFF787878;
constexpr uint32 kLabelOutline = 0x80FFFFFF;
constexpr uint32 kLabelFlags = 0xC3000;
constexpr uint32 kSelectorFlags = 0x8A;
// The element flags of a button that fits its frame to its label.
constexpr uint32 kElementFitsWidth = 0x1000;
constexpr uint32 kElementFitsHeight = 0x2000;
// The element flag of a control whose least width is its label's.
constexpr uint32 kElementLeastWidthIsLabel = 0x40000;
// The separators: the base colour, the base darkened, a light grey, the base.
constexpr uint32 kSeparatorDark = 0xDEFB4C;
constexpr uint32 kSeparatorLight = 0xFFE6E6E6;
// The overlays reach 320 beats past the shown range, so scrolling on shows them still.
constexpr int32 kOverlayReach = 81920;

// A step choice and its length, with 256 ticks to the beat: "1/4" is a quarter of a beat, 64
// ticks. Triplet steps are cut to whole ticks, so two thirds of a beat, 170.67, becomes 170.
struct StepItem {
	const char* label;
	int32 ticks;
};
// The snap selector's items; the grid selector has all but "Off".
constexpr StepItem kStepItems[] = {{"Beat", 256}, {"1/2", 128}, {"1/4", 64}, {"1/8", 32},
	{"1/16", 16}, {"1/32", 8}, {"Triplet", 170}, {"Eighth Note Triplet", 85}, {"Off", 1}};
constexpr int32 kStepCount = (int32)(sizeof(kStepItems) / sizeof(kStepItems[0]));

// The position in this table is the mapping mode, 0 to 3, and is sent as the menu message's value.
// The short labels below must keep the same order.
const char* const kNoteMappingEntries[4] = {"Scale Notes [+semitones]", "Chord Notes [+semitones]",
	"Chord Notes [+Scale Steps but use semitones for harmonic intervals]",
	"Chord Notes [+Scale Steps]"};
const char* const kNoteMappingBuiltLabels[4] = {"Scl+semi", "Chd+semi", "Chd+Scl/semi", "Chd+Scl"};

// Positions matter, because the menu is marked by index and each nullptr takes up an index as a
// separator. Beat widths are items 0 to 4, note heights 6 to 10, toggles 12 to 17 and the two
// actions 19 and 20. An entry put in between shifts the ones after it.
const char* const kViewOptionEntries[] = {"Beat Width: Max. 100 Pixels",
	"Beat Width: Max. 150 Pixels", "Beat Width: Max. 200 Pixels", "Beat Width: Max. 250 Pixels",
	"Beat Width: Max. 300 Pixels", nullptr, "Note Height: Max. 10 Pixels",
	"Note Height: Max. 12 Pixels", "Note Height: Max. 16 Pixels", "Note Height: Max. 20 Pixels",
	"Note Height: Max. 24 Pixels", nullptr, "Show Note Parameters", "Automatically Extend Phrase",
	"Color Notes According To Chord/Scale/Out-of-scale", "Show All Note Names On Keyboard",
	"Shade Chord Notes Green, Root Note Blue", "Shade Scale Notes Instead Of Black Keys", nullptr,
	"Remove First Beat", "Insert One Beat Before First"};

// The separator at index 2 counts as an entry, so the menu is built with a count of 5.
const char* const kIndexOptionEntries[] = {"Ignore Note When Chord Note Index Is Out Of Range",
	"Cycle Notes When Chord Note Index Is Out Of Range", nullptr,
	"Negative Index Means Offset From Highest Chord Note (-1=Highest Note)",
	"Negative Index Means Chord Notes Transposed Below The Lowest Chord Note"};

// Entry i stands for i + 1 repeats.
const char* const kRepeatEntries[8] = {"Once", "Twice", "3 Times", "4 Times", "5 Times", "6 Times",
	"7 Times", "8 Times"};

const char* const kScaleHelp =
	"Scale to use for editing.\nYou can choose 'None' to use all semitones.\nSetting the scale is "
	"important since the phrase notes are\nexpressed in relation to chord and scale notes.\nA "
	"scale and a chord is necessary to render the phrase.";
const char* const kChordHelp =
	"Chord to use for editing.\nSetting the chord is important since the phrase notes are\n"
	"expressed in relation to chord and scale notes.\nA scale and a chord is necessary to render "
	"the phrase.";
const char* const kNoteMappingHelp =
	"Set note conversion options.\nThere are 4 choices:\n\xE2\x80\xA2 Scale Notes [+semitones]: "
	"notes will be relative to scale notes.\n   If necessary a semitone offset is applied for "
	"out-of-scale notes.\n   Keyboard shortcut: '1'\n\xE2\x80\xA2 Chord Notes [+semitones]: notes "
	"will be relative to chord notes.\n   If necessary a semitone offset is applied for non-chord "
	"notes\n   Keyboard shortcut: '2'\n\xE2\x80\xA2 Chord Notes [+Scale Steps but use semitones "
	"for harmonic intervals]:\n   notes will be expressed in chord notes+scale steps.\n   For "
	"harmonic intervals (perfect 4th, perfect 5th, octave) semitone offset is used.\n   Keyboard "
	"shortcut: '3'\n\xE2\x80\xA2 Chord Notes [+Scale Steps]: notes will be expressed in chord "
	"notes+scale steps.\n   If necessary a semitone offset is applied for out-of-scale notes.\n"
	"   Keyboard shortcut: '4'";
const char* const kNoteKindHelp =
	"Note kind: \n\xE2\x80\xA2 Chord: relative to a chord note\n\xE2\x80\xA2 Scale: relative to a "
	"scale note\n\xE2\x80\xA2 Bass: the bass note of the chord\n\xE2\x80\xA2 Abs.: note is "
	"absolute note";
const char* const kNoteIndexHelp =
	"Note index: \nChord note index where 0 is the lowest chord note.\nWhen the note index is "
	"higher than the number of chord notes,\nthe note can be ignored or cycled (lowest chord note "
	"used\ntypically 1 octave higher) depending on the setting below.\nNegative index means "
	"either offset from highest chord note\n(-1=highest note) or chord notes can be cycled.";
const char* const kOptionsHelp =
	"Specify what happens when the index is higher than the number of chord notes.\nE.g. for a "
	"Major chord indexes 0,1,2 are valid notes. A note with index 3 can\nbe silent or it can be "
	"the lowest note (index 0) transposed up by an octave.\nYou can also specify how negative "
	"indexes are handled.";
const char* const kAccentHelp =
	"Note accent: \nAccent can be strong, medium or weak.\nThe accents are converted to Note On "
	"velocity by the\nExpression Controller in the track.\nThis way you can better control the "
	"accents and rhythm.\nAlternatively you can specify note on velocity (0 to 127).";
const char* const kTokenHelp =
	"The following tokens can be used:\n\xE2\x80\xA2 {date}: YYYY-MM-DD\n\xE2\x80\xA2 {datetime}: "
	"YYYY-MM-DD HH:MM\n\xE2\x80\xA2 {time}: HH:MM\n\xE2\x80\xA2 {title}: composition "
	"title\n\xE2\x80\xA2 {composer}: composer name\n\xE2\x80\xA2 {length}: phrase length";

// A row that asks its parent for little width: what does not fit in its frame is cut off, where
// a plain row would widen the page, and with it every page of the window.
class ClippedRow : public UIElement {
public:
	static constexpr float kLeastWidth = 100;

	ClippedRow(const char* name, float spacing) :
		UIElement(UI_LAYOUT_ROW, name, UI_SIZE_PROPORTIONAL, 0)
	{
		SetSpacing(spacing);
		// Clipping is needed because Layout may give the children more width than the row's own
		// frame has.
		SetFlags(Flags() | UI_FLAG_CLIPS_CHILDREN);
	}

	// Lets the base class work out what the children need, remembers that width, then reports no
	// more than kLeastWidth as the minimum. If the children need 640, the row asks for 100 and
	// keeps 640 for Layout. The base class must run first, since GetSizing reads its result.
	void CalcSizeLimits(bool recursive) override
	{
		UIElement::CalcSizeLimits(recursive);
		float minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
		GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
		fNaturalWidth = minWidth;
		SetEffectiveSizing(std::min(minWidth, kLeastWidth), std::max(maxWidth, 4096.0f), minHeight,
			maxHeight);
	}
	void Layout(float width, float height, bool invalidate) override
	{
		// The children are laid out at their natural width even when the frame is narrower: in a
		// frame of 400 with a natural width of 640, the last 240 are cut off and nothing is
		// squeezed.
		UIElement::Layout(std::max(width, fNaturalWidth), height, invalidate);
	}

private:
	// The children's least width from the last CalcSizeLimits. It is 0 before the first one, and
	// Layout then uses the width it is given.
	float fNaturalWidth = 0;
};

// The piano roll under its tools: the phrase's tools and the selected note's share one line
// while both fit the page's width; on a narrower page the note's tools go to a line of their own
// below, at the same indent, and the piano roll takes the height that is left. What does not fit
// even then is cut off, as in a clipped row.
class EditingArea : public UIElement {
public:
	// The tools' lines stand right of the keyboard's edge.
	static constexpr float kIndent = 26;
	// Between two tools: their labels are wider than most of them.
	static constexpr float kGap = 10;

	EditingArea() : UIElement(UI_LAYOUT_COLUMN, "peediting", UI_SIZE_PROPORTIONAL, 0)
	{
		SetSpacing(0);
		// Tools wider than the page are still placed at their preferred width, so they must be
		// clipped at the area's edge.
		SetFlags(Flags() | UI_FLAG_CLIPS_CHILDREN);
		SetSizing(1, 4096, 1, 4096, UI_SIZE_PROPORTIONAL, 0);
	}

	// The children, in order: the phrase's tools, the note's tools, the piano roll.
	void CalcSizeLimits(bool recursive) override
	{
		UIElement::CalcSizeLimits(recursive);
		float minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
		GetSizing(&minWidth, &maxWidth, &minHeight, &maxHeight, nullptr, nullptr);
		// Hides the tools' width from the page as ClippedRow does. The heights stay as the base
		// column worked them out, with both tool lines stacked, which is the taller of the two
		// arrangements.
		SetEffectiveSizing(std::min(minWidth, ClippedRow::kLeastWidth), std::max(maxWidth, 4096.0f),
			minHeight, maxHeight);
	}

	// Places the three children by hand from their preferred sizes. The choice between one line
	// and two is made anew on every layout, so it follows the page's width both ways.
	void Layout(float width, float height, bool invalidate) override
	{
		// The positions below rely on exactly three children in their fixed order. With any other
		// number, such as while the area is being filled, the plain column layout is used.
		if (CountChildren() != 3) {
			UIElement::Layout(width, height, invalidate);
			return;
		}
		const PRect frame = Frame();
		float toolsWidth = 0, toolsHeight = 0, noteWidth = 0, noteHeight = 0;
		ChildAt(0)->GetPreferredSize(&toolsWidth, &toolsHeight);
		ChildAt(1)->GetPreferredSize(&noteWidth, &noteHeight);
		// With tools of 420 and 500 and the gap of 10, the line needs 930: it stays whole on a
		// page 1000 wide and breaks on one 900 wide.
		const bool oneLine = toolsWidth + kGap + noteWidth <= width;
		// The phrase's tools start at the frame's edge because their row carries its own indent as
		// a leading spacer. The note's row has none, so kIndent is added for it when it gets its
		// own line.
		_Place(ChildAt(0), frame.left, frame.top, toolsWidth, toolsHeight, invalidate);
		float rollTop = frame.top;
		if (oneLine) {
			_Place(ChildAt(1), frame.left + toolsWidth + kGap, frame.top, noteWidth, noteHeight,
				invalidate);
			// Side by side, the taller row decides where the piano roll begins; stacked, both
			// heights add up.
			rollTop += std::max(toolsHeight, noteHeight);
		} else {
			_Place(ChildAt(1), frame.left + kIndent, frame.top + toolsHeight, noteWidth, noteHeight,
				invalidate);
			rollTop += toolsHeight + noteHeight;
		}
		// On a very low page the tools may use up the whole height; the roll then gets height 0
		// and not a negative one.
		_Place(ChildAt(2), frame.left, rollTop, width, std::max(0.0f, frame.top + height - rollTop),
			invalidate);
	}

private:
	static void _Place(UIElement* child, float left, float top, float width, float height,
		bool invalidate)
	{
		// The old frame is read before the child moves, so that the area it leaves can be redrawn
		// afterwards. Layout comes last because a child such as this area reads its own Frame to
		// place its children.
		const PRect oldFrame = child->Frame();
		child->ResizeTo(width, height, invalidate);
		child->MoveTo(PPoint(left, top), true);
		child->Layout(width, height, invalidate);
		// A child that had no valid frame yet leaves nothing behind to redraw.
		if (invalidate && oldFrame.IsValid())
			child->InvalidateRect(oldFrame, UIInvalidate::kDeferred);
	}
};

// An empty element whose least and greatest sizes are equal, so the layout can neither stretch nor
// shrink it.
UIElement* Spacer(float width, float height)
{
	return new UIElement(PRect(0, 0, 1, 1), nullptr, 0, width, width, height, height, UI_SIZE_FIXED,
		0);
}

UIElement* Row(const char* name, float spacing)
{
	UIElement* row = new UIElement(UI_LAYOUT_ROW, name, UI_SIZE_FIXED, 0);
	row->SetSpacing(spacing);
	return row;
}

// A control with its label above it.
UIElement* Labelled(const char* label, UIElement* control)
{
	UIElement* column = new UIElement(UI_LAYOUT_COLUMN, nullptr, UI_SIZE_FIXED, 0);
	column->SetSpacing(0);
	column->AddChild(new UIString(label, kLabelColour, 1, kLabelOutline, nullptr, kLabelFlags));
	column->AddChild(control);
	return column;
}

// Fixes the width by making the least and greatest equal, so a tool does not change size with its
// value. The height may still vary from 10 to 50.
void SizeTool(UIElement* control, float width)
{
	control->SetSizing(width, width, 10, 50, UI_SIZE_FIXED, 0);
}

void SizeButton(UIElement* control)
{
	control->SetSizing(10, 300, 10, 50, UI_SIZE_FIXED, 0);
}

UIElement* Separator()
{
	const PColor lines[2] = {PColor(kSeparatorDark), PColor(kSeparatorLight)};
	UIBorder* border = new UIBorder(PRect(0, 0, 100, 2), nullptr, 2, 0, lines, 0, 0, nullptr);
	border->SetSizing(10, 2800, 2, 2, UI_SIZE_PROPORTIONAL, 0);
	return border;
}

// A menu field keeps the size the page gives it when its label changes: one that fits itself to
// its label asks the window to size itself to its contents again.
UIMenuField* KeepSize(UIMenuField* field)
{
	field->SetFlags(field->Flags() & ~(kElementFitsWidth | kElementFitsHeight));
	return field;
}

// Turns each nullptr into a separator at the same index, so an item's place in the menu equals its
// place in the table. The items carry no message, so a choice has to be told by its position.
PMenu* BuildPlainMenu(const char* const* entries, int32 count)
{
	PMenu* menu = new PMenu();
	for (int32 i = 0; i < count; i++) {
		if (entries[i] == nullptr)
			menu->AddSeparator();
		else
			menu->AddItem(new PMenuItem(entries[i], nullptr));
	}
	return menu;
}

}  // namespace

// Options run from 0 to 4; any other value gives 24, the largest height. The view menu falls back
// to the matching last entry, so the mark and the element agree.
int32 PhraseEditorMaxRowHeight(int32 option)
{
	static const int32 kHeights[5] = {10, 12, 16, 20, 24};
	return option >= 0 && option < 5 ? kHeights[option] : 24;
}

// Each option adds 50 pixels to 100, so option 2 gives 200. A value outside 0 to 4 gives 300, the
// same as option 4.
int32 PhraseEditorMaxBeatWidth(int32 option)
{
	return option >= 0 && option < 5 ? 100 + 50 * option : 300;
}

// Sets up state only: the controls stay null until BuildWindow makes them. The settings are
// corrected in the panel's own copy, so the building code can use them as indexes without checking
// again.
PhraseEditorPanel::PhraseEditorPanel(const PhraseEditorSettings& settings) :
	fSettings(settings),
	fPreviewInstrumentIndex(-1),
	fUseGuitarChords(0),
	fSelectedNoteIndex(-1),
	fRoot(nullptr),
	fElement(nullptr),
	fScaleController(nullptr),
	fChordController(nullptr),
	fSnapSelector(nullptr),
	fGridSelector(nullptr),
	fLengthSelector(nullptr),
	fViewOptionsField(nullptr),
	fNoteMappingField(nullptr),
	fNoteKindSelector(nullptr),
	fNoteIndexSelector(nullptr),
	fOctaveSelector(nullptr),
	fNoteOffsetSelector(nullptr),
	fOffsetUnitSelector(nullptr),
	fIndexOptionsField(nullptr),
	fAccentSelector(nullptr),
	fRepeatCountField(nullptr),
	fInstrumentField(nullptr),
	fNameField(nullptr),
	fGroupField(nullptr),
	fApplyButton(nullptr),
	fRecordButton(nullptr),
	fPreviewButton(nullptr),
	fChordPaletteButton(nullptr),
	fGuitarChordsBox(nullptr),
	fPreviewForChordBox(nullptr),
	fRepeatBox(nullptr),
	fDatabaseTarget(false),
	fTargetTrackID(-1),
	fTargetPlacement(nullptr),
	fStructurePosition(0),
	fUndoIndex(-1)
{
	fDatabaseRecordName[0] = '\0';
	fGroupTemplate[0] = '\0';
	// Steps of the settings file stay between one tick and 16 beats.
	for (int32* step : {&fSettings.snapTicks, &fSettings.gridTicks}) {
		// The upper limit is 4096 ticks. A step outside the range becomes 64, a quarter of a beat,
		// for snap and grid alike.
		if (*step < 1 || *step > 16 * 256)
			*step = 64;
	}
	// The repeat menu marks entry previewRepeatCount - 1 out of eight, so a count of 0 or 9 would
	// reach past its items.
	if (fSettings.previewRepeatCount < 1 || fSettings.previewRepeatCount > 8)
		fSettings.previewRepeatCount = 1;
	// The mode indexes the four short labels and must stay within 0 to 3.
	if (fSettings.noteMappingMode < 0 || fSettings.noteMappingMode > 3)
		fSettings.noteMappingMode = 2;
}

PhraseEditorPanel::~PhraseEditorPanel()
{
	ClearUndo();
}

void PhraseEditorPanel::OnTabSelected(UITabGroup*, int32, uint32)
{
}

// Climbs from the page to the nearest tab group around it and selects the tab by the page's name.
// Nothing happens before BuildWindow, outside a tab group, or when the group does not know the
// name.
void PhraseEditorPanel::ShowPage()
{
	UITabGroup* tabs = nullptr;
	for (UIElement* parent = fRoot != nullptr ? fRoot->Parent() : nullptr;
		 parent != nullptr && tabs == nullptr; parent = parent->Parent())
		tabs = dynamic_cast<UITabGroup*>(parent);
	// The lookup uses the root's name, "proot", so the tab's content must be registered under that
	// same name.
	const int32 index = tabs != nullptr ? tabs->IndexOfContent(fRoot->Name()) : -1;
	if (index >= 0)
		tabs->SelectTab(index);
}

UIWindow* PhraseEditorPanel::_Window() const
{
	return fRoot != nullptr ? fRoot->Window() : nullptr;
}

// Finds the panel from a control's user data. The cast is unchecked, so a control passed here must
// have had SetUserData called with the panel or with null.
PhraseEditorPanel* PhraseEditorPanel::_Of(UIElement* control)
{
	return control != nullptr ? static_cast<PhraseEditorPanel*>(control->UserData()) : nullptr;
}

// Builds the tree once; later calls return the same root. The controls are made first and filled
// afterwards, because the closing calls work on the selectors and the element.
UIElement* PhraseEditorPanel::BuildWindow()
{
	if (fRoot != nullptr)
		return fRoot;
	fUseGuitarChords = 0;
	UIBackground* root = new UIBackground(PRect(0, 0, 100, 100), "proot", kColorBase, 0);
	root->SetLayoutMode(UI_LAYOUT_ROW);
	root->SetSizing(1, 4096, 1, 4096, UI_SIZE_PROPORTIONAL, 0.5f);
	fRoot = root;

	UIElement* column = new UIElement(UI_LAYOUT_COLUMN, nullptr, UI_SIZE_PROPORTIONAL, 0);
	column->SetSizing(1, 4096, 1, 4096, UI_SIZE_PROPORTIONAL, 0);
	root->AddChildren(Spacer(16, 1), column, Spacer(16, 1));

	// The harmony the phrase is edited against: the song's root, else a major chord.
	Scale scale;
	Chord chord;
	bool hasChord = false;
	(void)_FillFromUnit(true, &scale, &chord, &hasChord);
	// Without a chord from the song, the chord database supplies a major one. If that fails too,
	// hasChord stays false and a null chord is passed on, which leaves the element's chord as it
	// is.
	if (!hasChord && gChordDB != nullptr && gChordDB->GetChordByName("major", &chord) == P_OK)
		hasChord = true;

	column->AddChild(Spacer(1, 16));
	column->AddChild(_BuildHarmonyRow(scale, hasChord ? &chord : nullptr));

	column->AddChild(_BuildPaletteRow());

	UIElement* editing = new EditingArea();
	UIElement* noteTools = nullptr;
	// EditingArea tells its children apart by position, so these must be added in this order:
	// phrase tools, note tools, piano roll.
	editing->AddChild(_BuildToolRows(&noteTools));
	editing->AddChild(noteTools);

	_MakeEditorElement();
	editing->AddChild(fElement);
	column->AddChild(editing);

	column->AddChild(Separator());
	column->AddChild(_BuildPreviewRow());
	column->AddChild(Separator());
	column->AddChild(_BuildNameRow());
	column->AddChild(_BuildCommandRow());
	column->AddChild(Spacer(1, 20));

	// The last steps depend on each other: the note tools are cleared and the edited phrase is
	// dropped, then the element gets its chord and scale, and only then does NewPhrase begin a
	// phrase against them.
	_ClearNoteRows();
	fSelectedNoteIndex = -1;
	fEditedPhrase.reset();
	_SetElementHarmony(hasChord ? &chord : nullptr, scale);
	NewPhrase();
	return root;
}

UIElement* PhraseEditorPanel::_BuildHarmonyRow(const Scale& scale, const Chord* chord)
{
	UIElement* harmony = Row("peharmony", 16);
	fScaleController = new UIScaleController(PRect(0, 0, 10, 10), "pescale", "Scale:", 1,
		kPEScaleChangedWhat, kPEScalePreviewWhat, nullptr, nullptr);
	fScaleController->SetScale(&scale);
	fScaleController->SetHelpText(kScaleHelp);
	fChordController = new UIChordController(PRect(0, 0, 10, 10), "pechord", 0xB,
		"Chord:", kPEChordChangedWhat, kPEChordPreviewWhat);
	// The chord controller is given the address of the scale held by the scale controller, so that
	// controller has to be created and filled first.
	fChordController->SetConstrainScale(&fScaleController->Scale());
	fChordController->SetChord(chord);
	fChordController->SetHelpText(kChordHelp);
	harmony->AddChildren(fScaleController, fChordController);
	return harmony;
}

UIElement* PhraseEditorPanel::_BuildPaletteRow()
{
	UIElement* palette = Row("pepalette", 8);
	fChordPaletteButton = new UIButton("pepalette", "Open Chord Palette...", kPEOpenPaletteWhat);
	fChordPaletteButton->SetHelpText("Open chord palette window");
	SizeButton(fChordPaletteButton);
	fPreviewForChordBox = new UICheckBox("Preview Phrase For Chord Selection In Chord Palette",
		kPEPreviewForChordWhat);
	fPreviewForChordBox->SetValue(fSettings.previewOnChordSelection);
	fPreviewForChordBox->SetHelpText(
		"Clicking on a chord in the chord palette will\npreview the phrase being edited. The "
		"instrument\nspecified below will be used for the preview.\nYou can turn off chord "
		"preview in the chord palette window.");
	SizeButton(fPreviewForChordBox);
	fRepeatBox = new UICheckBox("Repeat Phrase", kPERepeatPreviewWhat);
	fRepeatBox->SetValue(fSettings.repeatPreview);
	fRepeatBox->SetHelpText(
		"Phrase will be repeated during preview while you hold\ndown the mouse button on a chord "
		"in the chord palette.");
	SizeButton(fRepeatBox);
	palette->AddChildren(fChordPaletteButton, Spacer(20, 1), fPreviewForChordBox, fRepeatBox);
	return palette;
}

// Configures the piano roll from the settings. The view options are stored as menu indexes and are
// turned into pixels here.
void PhraseEditorPanel::_MakeEditorElement()
{
	fElement = new PhraseEditorElement(kPEOptionsPhraseEditorWindow, kPEModePhraseEditor);
	fElement->ConfigureForHost(kPEHostPhraseEditorWindow);
	fElement->SetName("manualeditor");
	fElement->SetNoteSelectionWhat(kPENoteSelectedWhat);
	fElement->SetSizing(64, 4096, 64, 2048, UI_SIZE_PROPORTIONAL, 0);
	// 1024 ticks are four beats, the same length the length selector shows at the start.
	fElement->SetTimeRange(0, 1024);
	fElement->SetMinVisibleNotes(12);
	fElement->SetMaxZoom(PhraseEditorMaxRowHeight(fSettings.noteHeightOption));
	fElement->SetMaxBeatWidth(PhraseEditorMaxBeatWidth(fSettings.beatWidthOption));
	// A wide page shows the grid on to its edge.
	fElement->SetRunsOn(true);
	fElement->SetNoteRange(73, 60);
	fElement->SetKeyboardWidth(32.0f);
	fElement->SetShowParameters(fSettings.showNoteParameters != 0);
	fElement->SetColoringMode(fSettings.colorNotes);
	fElement->SetAutoExtendPhrase(fSettings.autoExtendPhrase);
	fElement->SetNoteRangeMargin(4);
	fElement->SetShowAllKeyboardNotes(fSettings.showAllKeyboardNotes);
	fElement->SetShadeChordNotes(fSettings.shadeChordNotes);
	fElement->SetShadeScaleNotes(fSettings.shadeScaleNotes);
	// The panel's own steps, so that the element never waits on the settings for them.
	fElement->SetSnapTicks(fSettings.snapTicks);
	fElement->SetGridTicks(fSettings.gridTicks);
	// Changes come back to the panel through OnElementChanged, with the panel itself as the
	// callback's data.
	PMessage* changed = new PMessage(kPEElementChangedWhat);
	changed->SetCallback(OnElementChanged, this);
	fElement->SetNotifyMessage(changed);
	fElement->SetPanelRefresh(OnElementRefresh, this);
	// Runs after the note range, the margin and the least number of visible notes are set, so that
	// it works from the final values.
	fElement->UpdateNoteRange();
}

// Returns the phrase's tools and hands the selected note's tools back through noteTools, so that
// EditingArea can put the two rows on one line or on two.
UIElement* PhraseEditorPanel::_BuildToolRows(UIElement** noteTools)
{
	UIElement* row = Row("petools", EditingArea::kGap);
	row->AddChild(Spacer(EditingArea::kIndent, 1));
	UIElement* noteRow = Row("penotetools", EditingArea::kGap);
	*noteTools = noteRow;
	// The tools must exist before the table below is filled, because it copies their pointers.
	_MakeGridTools();
	_MakeViewOptionsField();
	_MakeNoteMappingField();
	_MakeNoteTools();

	struct Tool {
		const char* label;
		UIElement* control;
		float width;
	};
	// The order of this table decides both the place on the page and the row: the first five
	// entries go to the phrase's row, the other seven to the note's.
	const Tool tools[] = {{"Snap", fSnapSelector, 54}, {"Grid", fGridSelector, 54},
		{"Length", fLengthSelector, 60}, {"View Options", fViewOptionsField, 70},
		{"Note Mapping", fNoteMappingField, 100}, {"Note Kind", fNoteKindSelector, 64},
		{"Note Index", fNoteIndexSelector, 60}, {"Octaves", fOctaveSelector, 60},
		{"Note Offset", fNoteOffsetSelector, 60}, {"Note Offset Unit", fOffsetUnitSelector, 88},
		{"Options", fIndexOptionsField, 44}, {"Note Accent", fAccentSelector, 74}};
	// Once the note kind selector has gone into the note's row, that row is no longer empty, so
	// every later tool follows it there. A phrase tool must therefore stand before "Note Kind".
	for (const Tool& tool : tools) {
		// The choice callbacks get back to the panel through this pointer, by way of _Of.
		tool.control->SetUserData(this);
		SizeTool(tool.control, tool.width);
		// From "Note Kind" on, the tools are the selected note's.
		(tool.control == fNoteKindSelector || noteRow->CountChildren() > 0 ? noteRow : row)
			->AddChild(Labelled(tool.label, tool.control));
	}
	return row;
}

void PhraseEditorPanel::_MakeGridTools()
{
	fSnapSelector = new UIMenuSelector("", "", nullptr, kSelectorFlags, OnSnapChosen);
	fGridSelector = new UIMenuSelector("", "", nullptr, kSelectorFlags, OnGridChosen);
	for (int32 i = 0; i < kStepCount; i++) {
		fSnapSelector->AddItem(kStepItems[i].label, kStepItems[i].ticks);
		// A step of one tick means no snapping. As a grid it would draw a line at every tick, so
		// "Off" is kept out of the grid selector.
		if (kStepItems[i].ticks > 1)
			fGridSelector->AddItem(kStepItems[i].label, kStepItems[i].ticks);
	}
	fSnapSelector->SetIntValue(fSettings.snapTicks);
	fSnapSelector->SetHelpText("Snap setting in the editor in beats (quarter notes).");
	fGridSelector->SetIntValue(fSettings.gridTicks);
	fGridSelector->SetHelpText("Grid setting in the editor in beats (quarter notes).");

	fLengthSelector = new UIMenuSelector("", "", nullptr, kSelectorFlags, OnLengthChosen);
	// The length is chosen in beats, 1 to 128, while the element counts ticks: the initial 4 beats
	// match its range of 1024.
	fLengthSelector->SetIntRange(1, 128, 1, false);
	fLengthSelector->SetIntValue(4);
	fLengthSelector->SetHelpText("Set phrase length in beats.");
}

void PhraseEditorPanel::_MakeViewOptionsField()
{
	PMenu* viewMenu = BuildPlainMenu(kViewOptionEntries,
		(int32)(sizeof(kViewOptionEntries) / sizeof(kViewOptionEntries[0])));
	// A width option outside 0 to 4 marks the last width entry, which is what
	// PhraseEditorMaxBeatWidth falls back to.
	viewMenu
		->ItemAt(fSettings.beatWidthOption >= 0 && fSettings.beatWidthOption < 5
				? fSettings.beatWidthOption
				: 4)
		->SetMarked(true);
	// The note heights start at item 6, after five widths and a separator. Option 2 marks item 8,
	// "Max. 16 Pixels".
	viewMenu
		->ItemAt(6
			+ (fSettings.noteHeightOption >= 0 && fSettings.noteHeightOption < 5
					? fSettings.noteHeightOption
					: 4))
		->SetMarked(true);
	// Listed in the order of menu items 12 to 17. A toggle added to the menu needs its setting at
	// the same place here, or the marks move to the wrong entries.
	const int32 toggles[6] = {fSettings.showNoteParameters, fSettings.autoExtendPhrase,
		fSettings.colorNotes, fSettings.showAllKeyboardNotes, fSettings.shadeChordNotes,
		fSettings.shadeScaleNotes};
	for (int32 i = 0; i < 6; i++)
		viewMenu->ItemAt(12 + i)->SetMarked(toggles[i] != 0);
	fViewOptionsField = new UIMenuField(PRect(0, 0, 70, 20), "PEviewoptions", nullptr, "Select", -1,
		viewMenu, kMenuFieldStretch, OnViewOptionChosen);
	KeepSize(fViewOptionsField);
	fViewOptionsField->SetHelpText(
		"View options and actions for inserting/removing the first beat.");
}

void PhraseEditorPanel::_MakeNoteMappingField()
{
	PMenu* mappingMenu = new PMenu();
	for (int32 i = 0; i < 4; i++) {
		// Each item carries its mode as "value", so the choice does not have to be worked out from
		// the item's text.
		PMessage message(kPENoteMappingWhat);
		message.AddInt32("value", i);
		PMenuItem* item = new PMenuItem(kNoteMappingEntries[i], &message);
		item->SetMarked(i == fSettings.noteMappingMode);
		mappingMenu->AddItem(item);
	}
	fNoteMappingField = new UIMenuField(PRect(0, 0, 100, 20), "notemapping", nullptr, "Select", -1,
		mappingMenu, kMenuFieldStretch, OnNoteMappingChosen);
	KeepSize(fNoteMappingField);
	// The button shows the short form of the chosen mapping, since the menu's full texts are far
	// too long for its 100 pixels.
	fNoteMappingField->SetLabel(kNoteMappingBuiltLabels[fSettings.noteMappingMode]);
	fNoteMappingField->SetHelpText(kNoteMappingHelp);
}

// Creates the selected note's controls with neutral values. BuildWindow clears these rows once the
// whole page stands, before any note is selected.
void PhraseEditorPanel::_MakeNoteTools()
{
	fNoteKindSelector = new UIMenuSelector("", "", nullptr, kSelectorFlags, OnNoteKindChosen);
	// The numbers 0 to 3 are the values the selector holds for the note kinds, so its callback and
	// any code that sets it have to use the same ones.
	fNoteKindSelector->AddItem("Chord", 0);
	fNoteKindSelector->AddItem("Scale", 1);
	fNoteKindSelector->AddItem("Bass", 2);
	fNoteKindSelector->AddItem("Abs.", 3);
	fNoteKindSelector->SetIntValue(0);
	fNoteKindSelector->SetHelpText(kNoteKindHelp);

	fNoteIndexSelector = new UIMenuSelector("", "", nullptr, kSelectorFlags, OnNoteIndexChosen);
	// Negative indexes are offered because a chord index may count from the highest note or go
	// below the lowest one, as the options menu decides.
	fNoteIndexSelector->SetIntRange(-32, 32, 1, false);
	fNoteIndexSelector->SetIntValue(0);
	fNoteIndexSelector->SetHelpText(kNoteIndexHelp);

	fOctaveSelector = new UIMenuSelector("", "", nullptr, kSelectorFlags, OnOctaveChosen);
	fOctaveSelector->SetIntRange(-8, 8, 1, true);
	fOctaveSelector->SetIntValue(0);
	fOctaveSelector->SetHelpText("Octave offset: \nOctave offset added to the note.");

	fNoteOffsetSelector = new UIMenuSelector("", "", nullptr, kSelectorFlags, OnNoteOffsetChosen);
	fNoteOffsetSelector->SetIntRange(-60, 60, 1, true);
	fNoteOffsetSelector->SetIntValue(0);
	fNoteOffsetSelector->SetHelpText("Note offset: \nOffset added to the note in scale notes or "
									 "semitones,\nor in semitones snapped to scale.");

	fOffsetUnitSelector = new UIMenuSelector("", "", nullptr, kSelectorFlags, OnOffsetUnitChosen);
	fOffsetUnitSelector->AddItem("Scale Steps", 0);
	fOffsetUnitSelector->AddItem("Semitones", 1);
	fOffsetUnitSelector->SetIntValue(0);
	fOffsetUnitSelector->SetHelpText("Note offset kind: \nOffset is in scale notes or semitones.");

	// The label is a fixed start text here and is not derived from a marked entry, as none is
	// marked yet.
	fIndexOptionsField = new UIMenuField(PRect(0, 0, 44, 20), "", nullptr, "-/-", -1,
		BuildPlainMenu(kIndexOptionEntries, 5), kMenuFieldStretch | 0x10000, OnIndexOptionChosen);
	KeepSize(fIndexOptionsField);
	fIndexOptionsField->SetHelpText(kOptionsHelp);

	fAccentSelector = new UIMenuSelector("", "", nullptr, kSelectorFlags, OnAccentChosen);
	// Besides plain velocities up to 127, the range reaches below zero, and the three named
	// accents are added as entries of their own.
	fAccentSelector->SetIntRange(-3, 127, 1, false);
	fAccentSelector->AddIntItem("Strong", kAccentStrong);
	fAccentSelector->AddIntItem("Medium", kAccentMedium);
	fAccentSelector->AddIntItem("Weak", kAccentWeak);
	fAccentSelector->SetIntValue(0);
	fAccentSelector->SetHelpText(kAccentHelp);
}

UIElement* PhraseEditorPanel::_BuildPreviewRow()
{
	// A clipped row, because its controls together can need more width than a narrow page has, and
	// a plain row would pass that need on to the page.
	UIElement* row = new ClippedRow("pepreview", 8);
	fPreviewButton = new UIButton("pephrase", "Preview", kPEPreviewWhat);
	fPreviewButton->SetStyle(kButtonToggle);
	fPreviewButton->SetHelpText(
		"Preview phrase using the specified instrument and the current chord and scale.");
	SizeButton(fPreviewButton);

	PMenu* repeats = BuildPlainMenu(kRepeatEntries, 8);
	// Counts start at 1 and menu items at 0, so a count of 3 marks item 2, "3 Times". The
	// constructor has already limited the count to 1 to 8.
	repeats->ItemAt(fSettings.previewRepeatCount - 1)->SetMarked(true);
	fRepeatCountField = new UIMenuField(PRect(0, 0, 80, 20), "PEntimes", nullptr, "Select", -1,
		repeats, kMenuFieldMarkChosen | kMenuFieldLabelFromChoice, OnPreviewRepeatChosen);
	KeepSize(fRepeatCountField);
	// Takes the label from the marked item, so it has to come after the marking above and replaces
	// the initial "Select".
	fRepeatCountField->UpdateLabelFromMarked();
	fRepeatCountField->SetUserData(this);
	fRepeatCountField->SetHelpText("Specify how many times the phrase is repeated during preview.");
	SizeButton(fRepeatCountField);

	fInstrumentField = new UIMenuField(PRect(0, 0, 200, 20), "PEinst", "Using", "Select", -1,
		nullptr, kMenuFieldMarkChosen | kMenuFieldLabelFromChoice, OnPreviewInstrumentChosen);
	KeepSize(fInstrumentField);
	fInstrumentField->SetUserData(this);
	// On a narrow page the field gives up width, its choice shortened, before the row is cut.
	fInstrumentField->SetFlags(fInstrumentField->Flags() & ~kElementLeastWidthIsLabel);
	// The field may shrink from 500 down to 120 but does not grow to fill the row.
	fInstrumentField->SetSizing(120, 500, 10, 50, UI_SIZE_SHRINK_ONLY, 0);
	fInstrumentField->SetHelpText(
		"Specify phrase preview instrument\nfrom a wide range of options.");
	// The field was created without a menu, so it must exist before its list of instruments is
	// filled in.
	FillPreviewInstrumentMenu();

	fGuitarChordsBox = new UICheckBox("Use Guitar Chords", kPEGuitarChordsWhat);
	fGuitarChordsBox->SetValue(0);
	fGuitarChordsBox->SetHelpText("Enable/disable using acoustic guitar chords");
	SizeButton(fGuitarChordsBox);
	row->AddChildren(fPreviewButton, fRepeatCountField, fInstrumentField, fGuitarChordsBox);
	return row;
}

UIElement* PhraseEditorPanel::_BuildNameRow()
{
	UIElement* row = Row("pename", 0);
	const uint32 flags = 0x4E3;
	// Name and group share the same flags and a fixed width of 160, so long text does not change
	// the row's layout.
	fNameField = new UITextControl(PRect(0, 0, 160, 22), "PEname", "Name:", -1, flags, nullptr);
	fNameField->SetSizing(160, 160, 10, 50, UI_SIZE_FIXED, 0);
	fNameField->SetHelpText(
		(std::string("The phrase name should be unique.\n") + kTokenHelp).c_str());
	fGroupField = new UITextControl(PRect(0, 0, 160, 22), "PEgroup", "Group:", -1, flags, nullptr);
	fGroupField->SetSizing(160, 160, 10, 50, UI_SIZE_FIXED, 0);
	fGroupField->SetHelpText(
		(std::string("Select group in the database (optional).\nUse the '/' character to "
					 "subgroup.\n")
			+ kTokenHelp)
			.c_str());
	UIButton* add = new UIButton("PEdbbutton", "Add To Phrase Browser", kPEAddToBrowserWhat);
	add->SetHelpText("Add phrase to browser to use at a later time");
	SizeButton(add);
	row->AddChildren(fNameField, Spacer(12, 1), fGroupField, Spacer(12, 1), add);
	return row;
}

UIElement* PhraseEditorPanel::_BuildCommandRow()
{
	UIElement* row = Row("pecommands", 8);
	UIButton* reset = new UIButton("PEreset", "Reset", kPEResetWhat);
	reset->SetHelpText("Start editing from scratch");
	SizeButton(reset);
	fRecordButton = new UIButton("PErecord", "Record Phrase From MIDI In", kPERecordWhat);
	// A toggle button like the preview one, since recording is a state that lasts beyond the
	// click.
	fRecordButton->SetStyle(kButtonToggle);
	fRecordButton->SetSizing(100, 500, 10, 50, UI_SIZE_FIXED, 0);
	fRecordButton->SetHelpText(
		"Record a phrase from the MIDI input.\nThe first note ON event starts the recording,\n"
		"which ends automatically after all keys are\nreleased and a few seconds elapsed.");
	fApplyButton = new UIButton("PEapply", "Apply Changes", kPEApplyWhat);
	fApplyButton->SetSizing(100, 500, 10, 50, UI_SIZE_FIXED, 0);
	// Starts disabled, because a newly built page has no database phrase to apply changes to.
	fApplyButton->SetEnabled(false);
	fApplyButton->SetHelpText("Apply changes to phrase in database\n(when applicable)");
	row->AddChildren(reset, fRecordButton, fApplyButton);
	return row;
}

// Gives the element its scale and, if there is one, its chord, then rebuilds both overlays. A null
// chord keeps the element's present chord and does not clear it.
void PhraseEditorPanel::_SetElementHarmony(const Chord* chord, const Scale& scale)
{
	fElement->SetScale(scale);
	if (chord != nullptr)
		fElement->SetChord(*chord);
	// The old overlays go first; otherwise every change of harmony would lay another pair over the
	// earlier ones.
	fElement->ClearOverlays();
	const int32 start = fElement->StartTick();
	// For a shown range of 0 to 1024 the overlays are 1024 + 81920 = 82944 ticks long.
	const int32 length = fElement->EndTick() + kOverlayReach - start;
	// The overlay is drawn from the chord the element now holds and not from the argument, so it
	// is also right when the argument was null. A chord that does not exist is passed as null.
	const Chord& shown = fElement->GetChord();
	fElement->AddChordOverlay(start, length, shown.Exists() ? &shown : nullptr, shown.GetOctave());
	fElement->AddScaleOverlay(start, length, &fElement->GetScale());
}

// Reads the inherited harmony of the root unit, or of the unit at fStructurePosition. True means
// that a unit was found, not that it has a chord: hasChord tells that. Without a unit, none of the
// outputs is written, so the caller must initialise them.
bool PhraseEditorPanel::_FillFromUnit(bool rootUnit, Scale* scale, Chord* chord, bool* hasChord)
{
	// The lock object lives to the end of the function. The scale and chord are copied out while
	// it does, so the caller never holds pointers into the song.
	SongRead read;
	if (!read.IsLocked())
		return false;
	bool found = false;
	Composition* composition = read.Song();
	StructureUnit* unit = nullptr;
	if (composition != nullptr)
		unit = rootUnit ? composition->RootUnit() : composition->UnitAt(fStructurePosition);
	if (unit != nullptr) {
		found = true;
		// A unit that inherits no scale leaves the caller's scale as it was.
		if (const Scale* inherited = unit->InheritedScale())
			*scale = *inherited;
		const Chord* inherited = unit->InheritedChord();
		*hasChord = inherited != nullptr && inherited->Exists();
		if (*hasChord)
			*chord = *inherited;
	}
	return found;
}
