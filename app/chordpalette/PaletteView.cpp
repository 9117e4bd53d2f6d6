// The Palette view: its show, its build in order, the option row and the scale row.
#include <cstdio>

#include "framework/PMenu.h"
#include "music/ChordDB.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIWindow.h"

#include "ChordPalette.h"
#include "ChordPaletteContext.h"
#include "ChordPaletteSettings.h"
#include "PaletteControls.h"
#include "PaletteMessages.h"

namespace {

// Fills the Palette view's state from the settings and the caller's chord and scales, then builds
// its elements. ShowPaletteView resets the state once per showing; BuildPaletteView serves both
// that first build and later rebuilds, which keep the state and the scroll position. A build runs
// in a fixed order: scales, option row, scale row, node tree, layout, grid, highlights. The
// controls carry this context as the cookie of their messages, so the palette's handler gets back
// to the same state.
const int32 kColumnChoices[] = {6, 8, 10, 12, 14, 16, 18, 20};
const int32 kRowChoices[] = {2, 3, 4, 5, 6};

const char* const kLayoutHelp =
	"Select layout options.\nAll the chords won't fit on the screen, especially on smaller "
	"resolutions.\nYou can limit the palette size horizontally and vertically.";
const char* const kScaleTitles[kPaletteScaleCount] = {"Primary Scale", "Scale #2", "Scale #3"};
const ColorCode kScaleTitleColours[kPaletteScaleCount] = {0xFF787878, 0xDF8E87, 0xDF0080};
const char* const kScaleHelp[kPaletteScaleCount] =
	{"Primary Scale.\nRight-click to change the scale.",
		"Second Reference Scale.\nRight-click to change the scale.",
		"Third Reference Scale.\nRight-click to change the scale."};
constexpr uint32 kScaleButtonText = 0xFF82CF81;

UIMenuField* MakeLayoutField(int32 maxColumns, int32 maxRows, void* context)
{
	PMenu* menu = new PMenu();
	char label[64];
	for (int32 count : kColumnChoices) {
		PMessage message =
			CallbackMessage(kMaxColumnsWhat, ChordPaletteContext::OnPaletteMessage, context);
		message.AddInt32("cnt", count);
		snprintf(label, sizeof(label), "Allow Maximum %d Columns", (int)count);
		// The entry equal to the current maximum is marked; a stored value that is not among the
		// choices leaves the menu without a mark.
		menu->AddItem((new PMenuItem(label, &message))->SetMarked(maxColumns == count));
	}
	menu->AddSeparator();
	for (int32 count : kRowChoices) {
		PMessage message =
			CallbackMessage(kMaxRowsWhat, ChordPaletteContext::OnPaletteMessage, context);
		message.AddInt32("cnt", count);
		snprintf(label, sizeof(label), "Allow Maximum %d Rows", (int)count);
		menu->AddItem((new PMenuItem(label, &message))->SetMarked(maxRows == count));
	}
	UIMenuField* field =
		new UIMenuField(PRect(0, 0, 1, 1), "", "Layout:", "Select", -1, menu, 0, nullptr);
	field->SetHelpText(kLayoutHelp);
	return field;
}

}  // namespace

UIElement* ChordPaletteContext::ShowPaletteView(Chord* chord, Scale* scale, Scale* previousScale,
	Scale* nextScale, void*)
{
	if (chord == nullptr) {
		// Without a chord from the caller the view works on a major triad of its own, kept in a
		// member because currentChord holds a pointer to it.
		const int16 triad[] = {0, 4, 7};
		fDefaultChord.Set("Major", 3, triad, kKeyboardChord, kChordNoBass);
		chord = &fDefaultChord;
	}
	// The pointer is kept, not a copy, so the caller's chord must live as long as the view uses
	// it.
	fData.currentChord = chord;
	fPreviousChord = Chord();
	fChordBeforePrevious = Chord();
	const ChordPaletteSettings& settings = PaletteSettings();
	// The settings are copied into this view's own state, which the build and the MIDI listener
	// read from then on.
	fData.midiIn.store(settings.midiIn.load());
	fData.previewMode = settings.previewMode.load();
	fData.colorMode = settings.colorMode.load();
	fData.playRootPosition = settings.playRootPosition.load();
	fData.maxColumns = settings.maxColumns.load();
	fData.maxRows = settings.maxRows.load();
	// Each showing starts with the rows "Base", "+6" and "+7", whatever the last one was set to.
	fData.complexity = 2;
	fData.midiHighMark.store(0);
	// Without a scale from the caller the primary scale stays as it was, while the two reference
	// scales always start out empty.
	if (scale != nullptr)
		fData.scales[0] = *scale;
	fData.scales[1] = Scale();
	fData.scales[2] = Scale();
	fData.previousScale = previousScale;
	fData.nextScale = nextScale;
	return BuildPaletteView(true);
}

UIElement* ChordPaletteContext::BuildPaletteView(bool firstBuild)
{
	// A rebuild asked for after the view was left has nothing to rebuild.
	if (!firstBuild && fData.root == nullptr)
		return nullptr;
	// A first build has no window to work on yet, hence the null.
	ViewRebuild rebuild(!firstBuild ? fData.root->Window() : nullptr);
	if (rebuild.Failed())
		return nullptr;
	// The offset is read while the old grid still exists; PrepareViewRoot below readies the root
	// for new content.
	PPoint scrollOffset(0, 0);
	if (!firstBuild) {
		if (UIElement* grid = _Grid())
			scrollOffset = grid->ScrollOffset();
		// The nodes outlast the old elements until BuildPaletteTree deletes them, so their button
		// links are cleared before those elements go.
		for (int32 i = 0; i < fData.nodes.CountItems(); i++)
			((PaletteNode*)fData.nodes.ItemAt(i))->button = nullptr;
	}
	fData.root = PrepareViewRoot(fData.root, firstBuild);
	fData.root->SetSpacing(3);

	// This comes before both the scale row and the tree: it may replace the primary scale, whose
	// name the row shows, and it marks the pitches the tree selects its bands by.
	const int32 rootPosition = PreparePaletteScales(fData.scales, fData.scalePitches);
	fData.scaleCount = kPaletteScaleCount;
	_BuildOptionRow();
	_BuildScaleRow();
	fData.topNode = BuildPaletteTree(&fData.nodes, fData.scales, fData.scalePitches, rootPosition,
		fData.complexity, gChordDB);
	fData.builtComplexity = fData.complexity;
	// Frames and overflow indexes must be set before _BuildGrid makes elements from the nodes.
	LayoutPaletteGrid(fData.topNode);
	_BuildGrid();
	RefreshPaletteHighlights();

	rebuild.Finish();
	// The old offset goes onto the new grid only after the rebuild is finished. On a first build
	// it is 0, 0.
	if (UIElement* grid = _Grid()) {
		HierarchyHold hold(grid);
		grid->ScrollViewportTo(scrollOffset);
	}
	if (fData.root->Window() != nullptr)
		ChordPalette::KeepOnScreen(fData.root->Window());
	return fData.root;
}

UIElement* ChordPaletteContext::_Grid() const
{
	// Gives null while there is no root or no "palette" group, so callers must test the result.
	UIScrollGroup* group = fData.root != nullptr
		? dynamic_cast<UIScrollGroup*>(fData.root->FindChild("palette"))
		: nullptr;
	return group != nullptr ? group->ScrolledElement() : nullptr;
}

void ChordPaletteContext::LayoutPaletteGrid(PaletteNode* top)
{
	LayoutPaletteNodes(top, fData.maxRows, fData.maxColumns);
}

void ChordPaletteContext::_BuildOptionRow()
{
	UIElement* row = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
	row->SetSpacing(8);
	fData.previewField =
		MakePreviewField(fData.previewMode, fData.playRootPosition, OnPaletteMessage, this);
	row->AddChildren(MakeMidiInBox(fData.midiIn.load() != 0, OnPaletteMessage, this),
		MakeSpacer(6, 1, 0), fData.previewField, MakeSpacer(6, 1, 0),
		MakeColorField(fData.colorMode, kColorNoneWhat, 5, kPaletteColorHelp, OnPaletteMessage,
			this),
		MakeSpacer(6, 1, 0), MakeLayoutField(fData.maxColumns, fData.maxRows, this),
		MakeSpacer(6, 1, 0), MakeComplexityButton(false, fData.complexity, OnPaletteMessage, this),
		MakeComplexityButton(true, fData.complexity, OnPaletteMessage, this));
	fData.root->AddChild(row);
}

void ChordPaletteContext::_BuildScaleRow()
{
	UIElement* row = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
	// As wide as a band header (kPaletteHeaderWidth), so the scale buttons start to the right of
	// the grid's header column.
	row->AddChild(MakeSpacer(64, 1, 0));
	for (int32 k = 0; k < kPaletteScaleCount; k++) {
		// "UISC0" to "UISC2" take six bytes with the terminator, which fits.
		char name[8];
		snprintf(name, sizeof(name), "UISC%d", (int)k);
		UIElement* column = new UIElement(UI_LAYOUT_COLUMN, name, 0, 0);
		column->SetSpacing(0);
		UIString* title =
			new UIString(kScaleTitles[k], kScaleTitleColours[k], 1, 0x80FFFFFF, nullptr, 0xC3000);
		PMessage message = CallbackMessage(kScaleSelectorWhat, OnPaletteMessage, this);
		// The three buttons share one message code; the index tells the handler which scale is
		// meant.
		message.AddInt32("index", k);
		Scale& scale = fData.scales[k];
		UIButton* button = new UIButton(PRect(0, 0, 1, 1), "Scale",
			scale.GetName()[0] != '\0' ? scale.GetFullName() : "None", &message,
			OnScaleSelectorPress);
		button->SetUserData(this);
		// Only the minimum width differs: the primary scale's button keeps at least 104, while the
		// others may shrink to 40.
		button->SetSizing(k == 0 ? 104 : 40, 204, 22, 22, UI_SIZE_FIXED, 0);
		button->SetStyle(kButtonToggle);
		SetDarkFace(button, kScaleButtonText);
		button->SetHelpText(kScaleHelp[k]);
		fData.scaleButtons[k] = button;
		column->AddChildren(title, button);
		row->AddChild(column);
	}
	fData.root->AddChild(row);
}
