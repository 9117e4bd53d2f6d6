// The Palette view's grid elements, made from the laid-out node tree: a scroll group holding a
// title row and one band row per root, with degree buttons, group boxes, cell buttons and
// overflow fields.
#include <cstdio>

#include "framework/PMenu.h"
#include "graphics/PFontManager.h"
#include "music/NoteNames.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIScrollbar.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIBorder.h"

#include "ChordPaletteContext.h"
#include "PaletteControls.h"
#include "PaletteMessages.h"

namespace {

// Turns the laid-out node tree into the scrollable grid of elements under the view's root.
// _BuildGrid makes the scroll group and title row, then one row per band; _MakeBandRow adds the
// degree button and hands each group to _MakeGroupBox, which fills columns with cells and ends in
// a menu field when chords overflow. Sizes come from the nodes' frames, so the layout must be done
// first. Header and cell buttons are stored back in their nodes, where the highlight and selection
// code finds them.
const char* const kRomanNumerals[12] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X",
	"XI", "XII"};
constexpr ColorCode kLightBox = 0xDEFA20;
constexpr ColorCode kDarkBox = 0xDEFB20;
constexpr ColorCode kSecondScaleCorner = 0xDC8E87;
constexpr ColorCode kThirdScaleCorner = 0xDC0080;
constexpr float kTitleHeight = 20;
constexpr float kGroupBoxExtraHeight = 8;

// The degree of the pitch class in the scale, as a numeral in a scale of seven notes, else as
// a number from 1.
void FormatDegree(const Scale& scale, int32 pitch, char* out, size_t size)
{
	// Callers ask only for pitches marked inScale, so a degree is expected. Degree 4 gives "V" in
	// a seven-note scale and "5" in another.
	const int32 degree = scale.DegreeOf(pitch);
	if (scale.IsHeptatonic() && degree >= 0 && degree < 12)
		snprintf(out, size, "%s", kRomanNumerals[degree]);
	else
		snprintf(out, size, "%d", (int)(degree + 1));
}

UIElement* MakeFixed(UIElement* element, float width, float height, float policy)
{
	// The same value goes in as lower and upper bound, so the layout cannot stretch or shrink the
	// element. The element is returned so that calls can be nested inside AddChild.
	element->SetSizing(width, width, height, height, policy, 0);
	return element;
}

}  // namespace

void ChordPaletteContext::_BuildGrid()
{
	UIElement* grid = new UIElement(UI_LAYOUT_COLUMN, "", 0, 0);
	grid->SetSpacing(0);
	UIBorder* border = new UIBorder(PRect(0, 0, 1, 1), "", 1, PColor(kColorBase),
		PColor(0xFF282828), PColor(kColorBase), PColor(kColorBase));
	UIScrollGroup* group = new UIScrollGroup(PRect(0, 0, 1, 1), "palette", 2, 2, grid, border);
	group->SetSizing(100, 2048, 100, 2048, 0, 0);
	group->SetScrollFlags(UI_SCROLL_VIEWPORT);
	for (bool vertical : {false, true}) {
		if (UIScrollbar* bar = group->ScrollBar(vertical)) {
			bar->SetSteps(23, 0, 0);
			bar->SetStyle(0);
		}
	}
	fData.root->AddChild(group);

	PaletteNode* top = fData.topNode;
	PaletteNode* firstBand = top != nullptr ? PaletteChildAt(top, 0) : nullptr;
	// Without a band, or without a header in the first one, there are no widths to build titles
	// from: the scroll group stays in the root, empty.
	if (firstBand == nullptr || PaletteChildAt(firstBand, 0) == nullptr)
		return;

	UIElement* titles = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
	titles->SetSizing(1, 4096, 1, 4096, UI_SIZE_FIXED, 0);
	// An empty element as wide as the degree buttons, so that the first title starts above the
	// first group box.
	titles->AddChild(MakeFixed(new UIElement(PRect(0, 0, 1, 1), "", 0, 1, 4096, 1, 4096, 0, 0),
		PaletteChildAt(firstBand, 0)->frame.width, kTitleHeight, 0));
	// Child 0 of a band is its header, so group i takes label i - 1. The widths come from the
	// first band alone: titles line up with the other rows only while their groups have the same
	// widths.
	for (int32 i = 1; i < firstBand->children.CountItems(); i++) {
		const float width = PaletteChildAt(firstBand, i)->frame.width;
		// The parity test must match the one in _MakeGroupBox, so that a title has the colour of
		// the boxes below it.
		UIBackground* box = new UIBackground("", i % 2 == 1 ? kLightBox : kDarkBox, 0);
		box->SetLayoutMode(UI_LAYOUT_COLUMN);
		box->SetSpacing(2);
		MakeFixed(box, width, kTitleHeight, UI_SIZE_FIXED);
		const char* label = i - 1 < kPaletteChordRows ? kPaletteChordRowLabels[i - 1] : "";
		UIString* text = new UIString(label, nullptr, kThemeContrastText);
		text->SetSizing(1, width, kTitleHeight, kTitleHeight, UI_SIZE_FIXED, 0.5f);
		box->AddChild(text);
		titles->AddChild(box);
	}
	grid->AddChild(titles);

	for (int32 b = 0; b < top->children.CountItems(); b++)
		grid->AddChild(_MakeBandRow(PaletteChildAt(top, b)));
}

UIElement* ChordPaletteContext::_MakeBandRow(PaletteNode* band)
{
	// A band without a header yields an empty row instead of null, so the caller can add the
	// result unchecked.
	UIElement* row = new UIElement(UI_LAYOUT_ROW, "", 0, 0);
	row->SetSizing(1, 4096, 1, 4096, UI_SIZE_FIXED, 0);
	PaletteNode* header = PaletteChildAt(band, 0);
	if (header == nullptr)
		return row;

	const int32 pitch = header->pitch;
	char name[kNoteNameSize];
	FormatNoteName(pitch, name);
	char label[64];
	char degree[16];
	// The main scale's degree stands in the label itself, after the note name; the other scales'
	// degrees go into the button's corners.
	if (header->inScale[0]) {
		FormatDegree(fData.scales[0], pitch, degree, sizeof(degree));
		snprintf(label, sizeof(label), "%s (%s)", name, degree);
	} else
		snprintf(label, sizeof(label), "%s", name);
	// "index" keeps the pitch as laid out, while "note" is its pitch class, the value _SelectNote
	// receives.
	PMessage message = CallbackMessage(kDegreeNoteWhat, OnPaletteMessage, this);
	message.AddInt32("index", pitch);
	message.AddInt32("note", pitch % 12);
	UIButton* button = new UIButton(PRect(0, 0, 1, 1), "dg", label, &message);
	button->SetUserData(&fData.scales[0]);
	MakeFixed(button, header->frame.width, header->frame.height, UI_SIZE_FIXED);
	button->SetStyle(kButtonToggle);
	// Heights up to 16 keep the button's default font, those from there to 36 get size 10, and
	// larger ones size 14.
	if (header->frame.height > 16) {
		PFont* font =
			PFontManager::Get()->GetFont("system", 0, header->frame.height > 36 ? 14 : 10, 0);
		button->SetFonts(font, font);
		if (font != nullptr)
			font->Release();
	}
	SetDarkFace(button, kPaletteHighlightColour);
	// Slot k - 1 belongs to scale k, so two slots serve scales 1 and 2; a higher
	// kPaletteScaleCount needs a larger array. A slot stays empty when the pitch is not in its
	// scale.
	char corners[2][16] = {{}, {}};
	for (int32 k = 1; k < kPaletteScaleCount; k++) {
		if (header->inScale[k])
			FormatDegree(fData.scales[k], pitch, corners[k - 1], sizeof(corners[k - 1]));
	}
	button->SetCornerTexts(corners[0], kSecondScaleCorner, corners[1], kThirdScaleCorner, nullptr,
		0);
	button->CalcPreferredSize();
	// _SelectNote reads this button's value and _RefreshNoteHeaders sets it, both through the
	// node.
	header->button = button;
	row->AddChild(button);

	// The open column is handed from box to box, so _MakeGroupBox gets the last column of the
	// group before it.
	UIElement* column = nullptr;
	for (int32 i = 1; i < band->children.CountItems(); i++)
		row->AddChild(_MakeGroupBox(PaletteChildAt(band, i), i, &column));
	return row;
}

UIElement* ChordPaletteContext::_MakeGroupBox(PaletteNode* group, int32 position,
	UIElement** column)
{
	UIBackground* box = new UIBackground("", position % 2 == 1 ? kLightBox : kDarkBox, 0);
	box->SetLayoutMode(UI_LAYOUT_ROW);
	box->SetSpacing(2);
	MakeFixed(box, group->frame.width, group->frame.height + kGroupBoxExtraHeight, UI_SIZE_FIXED);
	for (int32 k = 0; k < group->children.CountItems(); k++) {
		PaletteNode* cell = PaletteChildAt(group, k);
		// An overflowIndex of 0 means that all cells fit. Otherwise the cells from that index on
		// get no button, and one menu field at the foot of the last column stands for them.
		if (group->overflowIndex > 0 && k == group->overflowIndex) {
			if (*column != nullptr)
				(*column)->AddChild(_MakeOverflowField(group));
			break;
		}
		// A cell at the group's top edge opens a new column: cells at y 0, 18, 36, 0, 18 in a
		// group at y 0 make columns of three and two. A group's first cell must lie at that edge,
		// or it would join the column of the previous box.
		if (*column == nullptr || cell->frame.y == group->frame.y) {
			*column = new UIElement(UI_LAYOUT_COLUMN, "", 0, 0);
			(*column)->SetSpacing(1);
			box->AddChild(*column);
		}
		(*column)->AddChild(_MakeCell(cell));
	}
	// A group without chords still gets one child, a blank element of 10 by 10.
	if (box->CountChildren() == 0)
		box->AddChild(
			MakeFixed(new UIElement(PRect(0, 0, 10, 10), "", 0, 10, 10, 10, 10, 0, 0), 10, 10, 0));
	return box;
}

UIButton* ChordPaletteContext::_MakeCell(PaletteNode* cell)
{
	Chord& chord = cell->chord;
	const char* label = chord.GetDisplayName(kNotationProgression, &fData.scales[0], false, false);
	PMessage message = CallbackMessage(kListChordWhat, OnPaletteMessage, this);
	AddChordField(&message, "chord", chord);
	UIButton* button = new UIButton(PRect(0, 0, 1, 1), "chd", label, &message);
	// The button holds a pointer to the chord inside the node, so the node has to outlive any use
	// of this user data.
	button->SetUserData(&chord);
	MakeFixed(button, cell->frame.width, cell->frame.height, UI_SIZE_FIXED);
	button->SetStyle(kButtonToggle);
	// OnChordCellRelease casts its cookie to PaletteViewData, so it gets &fData, while the message
	// callback above gets the context itself.
	button->SetMouseUpHandler(OnChordCellRelease, &fData);
	button->SetHelpText(chord.GetLongDisplayName(kNotationProgression, &fData.scales[0]));
	// Both state colours have full alpha and so replace the text colour: black while off, white
	// while on.
	SetStateColours(button, kPaletteLabelColour, 0xFF000000, 0xFFFFFFFF);
	cell->button = button;
	return button;
}

UIElement* ChordPaletteContext::_MakeOverflowField(PaletteNode* group)
{
	PMenu* menu = new PMenu();
	const int32 count = group->children.CountItems();
	// Starts at the first chord without a button, so each chord of the group is either a cell or
	// an entry here.
	for (int32 k = group->overflowIndex; k < count; k++) {
		Chord& chord = PaletteChildAt(group, k)->chord;
		PMessage message = CallbackMessage(kOverflowChordWhat, OnPaletteMessage, this);
		AddChordField(&message, "chord", chord);
		menu->AddItem(new PMenuItem(chord.GetDisplayName(kNotationProgression, &fData.scales[0],
										false, false),
			&message));
	}
	char label[32];
	// With 14 chords and an overflowIndex of 9 the label reads "+ 5".
	snprintf(label, sizeof(label), "+ %d        ", (int)(count - group->overflowIndex));
	UIMenuField* field =
		new UIMenuField(PRect(0, 0, 1, 1), "", nullptr, label, -1, menu, 0, nullptr);
	field->SetHelpText("Chords did not fit into the box");
	// Takes the size of the group's first cell; the caller comes here only with overflowIndex
	// above 0, past at least one cell.
	const PaletteFrame& first = PaletteChildAt(group, 0)->frame;
	MakeFixed(field, first.width, first.height, UI_SIZE_FIXED);
	return field;
}
