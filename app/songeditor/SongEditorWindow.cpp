// The song editor's page: its element tree, the selectors' callbacks and the zoom of the song
// view by its horizontal scroll bar.
#include "SongEditorWindow.h"

#include <algorithm>

#include "app/edits/EditorServices.h"
#include "app/inspectors/InspectedView.h"
#include "app/inspectors/ToolbarIcons.h"
#include "app/inspectors/UIMetronomeInspector.h"
#include "app/inspectors/UITransportInspector.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewServices.h"
#include "framework/PColor.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIScrollbar.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UIWindow.h"

#include "ModeToolbar.h"
#include "SongEditorContext.h"
#include "ToolbarRows.h"

namespace {

// Builds the song editor's page as a tree, with two wrapping toolbar rows above the song view in
// its scroll group, and handles the changes of its controls. BuildWindow creates the view first
// and gives it to the context, because the mode row's selectors take the view and the zoom handler
// reaches it through the context. The builders leave their controls in the context's
// SongEditorControls, where the later steps of BuildWindow pick them up. The selector callbacks
// write to the editor's integer settings, and the zoom callback converts a content width into a
// beat width and scrolls to match.
constexpr ColorCode kBaseColour = 0xDEF000;
constexpr uint32 kBrowserLabelColour = 0xFF5DC1FF;
constexpr const char* kBrowserHelp =
	"\nLeft mouse button opens it on the left side,\nRight mouse button opens it on the right "
	"side.";

// One browser button of the first row. The browser number both selects the button's message code
// and indexes controls.browsers, so it must stay below kBrowserCount.
struct BrowserButton {
	int32 browser;
	const char* label;
	const char* help;
	int32 icon;
};

// In the toolbar's order.
const BrowserButton kBrowserButtons[kBrowserCount] = {
	{kBrowserScales, "SCALES", "Open/close scale browser", kIconScales},
	{kBrowserChords, "CHD", "Open/close chord browser", kIconChords},
	{kBrowserProgressions, "PRG", "Open/close chord progression browser", kIconProgressions},
	{kBrowserPhrases, "PHR", "Open/close phrase browser", kIconPhrases},
	{kBrowserVariations, "VAR", "Open/close variation browser", kIconVariations},
	{kBrowserInstruments, "INST", "Open/close instrument browser", kIconInstruments},
};

// A fixed-size gap; "gap" by name, which a wrapped line does not begin with.
UIElement* Gap(float width, float height, float policy = 0)
{
	return new UIElement(PRect(0, 0, 1, 1), "gap", 0, width, width, height, height, policy, 0);
}

// The toolbar rows begin this far from the page's left edge, as the command strip's fields do.
constexpr float kRowIndent = 8;

WrappingRow* ToolbarRow()
{
	WrappingRow* row = new WrappingRow();
	row->SetInsets(kRowIndent, 0, kRowIndent, 0);
	return row;
}

// Makes a fixed 32 by 32 button that shows its image alone. The active image may be the same as
// the normal one, as for the browser buttons. Coloured gives the label the browser colour in both
// label states.
UIButton* ToolbarButton(const char* name, const char* label, uint32 what, uint32 style,
	const PBitmap* normal, const PBitmap* active, float weight, const char* help, bool coloured)
{
	PMessage message(what);
	UIButton* button = new UIButton(PRect(0, 0, 32, 32), name, label, &message);
	button->SetStyle(style);
	if (coloured)
		button->SetLabelColors(kBrowserLabelColour, kBrowserLabelColour);
	button->SetImages(normal, active, nullptr);
	button->SetAlignment(kAlignImageOnly);
	button->SetSizing(32, 32, 32, 32, UI_SIZE_FIXED, weight);
	button->SetHelpText(help);
	button->SetValue(0);
	return button;
}

UIMenuSelector* TickSelector(const char* help, void (*callback)(UIMenuSelector*, int32),
	SongView* view, const char* key, bool withOff)
{
	// Wide enough for "Beat" and "Triplet" as well as the fractions.
	UIMenuSelector* selector = MakeToolbarSelector(72, callback, view, help);
	// A beat is 256 ticks, so "1/4" is a quarter of a beat, 64 ticks. "Triplet" is two thirds of a
	// beat, 256 * 2 / 3 = 170 after rounding down, and the eighth triplet is one third, 85.
	const struct {
		const char* label;
		int32 ticks;
	} steps[] = {{"Beat", 256}, {"1/2", 128}, {"1/4", 64}, {"1/8", 32}, {"1/16", 16}, {"1/32", 8},
		{"Triplet", 170}, {"Eighth Note Triplet", 85}, {"Off", 1}};
	for (const auto& step : steps) {
		// The entry of 1 tick is "Off"; it is left out for the grid, which passes withOff as
		// false.
		if (step.ticks != 1 || withOff)
			selector->AddItem(step.label, step.ticks);
	}
	// Starts at a quarter of a beat, 64 ticks, when there is no editor to ask.
	const int32 value = Editor() != nullptr ? Editor()->IntSetting(key, 64) : 64;
	selector->SetIntValue(value);
	return selector;
}

// The song view's frame again, in its deferred form.
void InvalidateView(UIElement* control)
{
	// The user data is cast without a check, so only a control whose user data is a SongView or
	// null may come here. The preview field, for one, carries the editor's window instead.
	if (SongView* view = control != nullptr ? static_cast<SongView*>(control->UserData()) : nullptr)
		view->Invalidate(false);
}

// Without an editor the value is dropped and the control keeps showing its choice.
void StoreSetting(const char* key, int32 value)
{
	if (Editor() != nullptr)
		Editor()->SetIntSetting(key, value);
}

WrappingRow* FirstRow(SongEditorContext* context)
{
	SongEditorControls& controls = context->Controls();
	WrappingRow* row = ToolbarRow();
	UIElement* browsers = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	browsers->SetSpacing(1);
	for (const BrowserButton& entry : kBrowserButtons) {
		char help[256];
		// The text is cut at the buffer's 256 bytes, including the closing zero, should a help
		// line grow too long.
		snprintf(help, sizeof(help), "%s%s", entry.help, kBrowserHelp);
		const PBitmap* icon = ToolbarIconBitmap(entry.icon);
		UIButton* button = ToolbarButton("select", entry.label, BrowserButtonWhat(entry.browser),
			kButtonToggle, icon, icon, 0.5f, help, true);
		browsers->AddChild(button);
		controls.browsers[entry.browser] = button;
	}
	row->AddChild(browsers);
	row->AddChild(Gap(40, 1));
	// The transport and metronome parts are left out when their inspectors do not exist; the gaps
	// around them remain.
	if (UITransportInspector* transport = TransportInspector())
		row->AddChild(transport->BuildTransportButtons());
	row->AddChild(Gap(20, 1));
	if (UIMetronomeInspector* metronome = MetronomeInspector())
		row->AddChild(metronome->BuildMetronomeButton());
	row->AddChild(Gap(10, 1));
	// Index 0 is the primary time format and index 1 the secondary. BuildWindow passes the
	// displays to the view in this same order.
	for (int32 i = 0; i < 2; i++) {
		UIElement* column = new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0);
		column->SetSpacing(0);
		controls.formatFields[i] = SongEditor::MakeFormatField(i == 0);
		controls.timeDisplays[i] = SongEditor::MakeTimeDisplay(i == 0);
		column->AddChildren(controls.formatFields[i], controls.timeDisplays[i]);
		row->AddChild(column);
	}
	return row;
}

WrappingRow* ModeRow(SongEditorContext* context, SongView* view)
{
	SongEditorControls& controls = context->Controls();
	WrappingRow* row = ToolbarRow();
	const PBitmap* file = ToolbarIconBitmap(kIconFile);
	controls.fileButton = ToolbarButton("filebutton", "FIL", kSongEditorFile,
		kButtonKeepOnControlClick, file, file, 1,
		"Open file import/export panel\n \nMIDI drag-and-drop to a DAW:\n- Ctrl-drag the file "
		"icon to drag and\n   drop the composition to a DAW.\n   The muted tracks are excluded.\n"
		"- Ctrl-drag a track header to drag\n   and drop it to a DAW.",
		true);
	const PBitmap* structure = ToolbarIconBitmap(kIconStructure);
	controls.structureButton = ToolbarButton("structurebutton", "STR", kSongEditorStructure,
		kButtonInvokeOnRelease, structure, structure, 1, "Open composition structure panel", true);
	controls.groupButton = ToolbarButton("groupbutton", "GRP", kSongEditorGroupTrack, kButtonToggle,
		ToolbarIconBitmap(kIconGroup), ToolbarIconBitmap(kIconGroupActive), 1,
		"Open/close group track.\nUse the group track to edit all tracks in the same piano roll.",
		false);
	// Starts with the group button's images; BuildWindow calls ShowModeIcon(0) once the row is
	// complete.
	controls.modeButton = ToolbarButton("emodebutton", "ENV", kSongEditorModeMenu,
		kButtonInvokeOnRelease, ToolbarIconBitmap(kIconGroup), ToolbarIconBitmap(kIconGroupActive),
		1, "Select editing mode.\nIn each mode you edit different aspects of the composition.",
		false);
	row->AddChildren(controls.fileButton, controls.structureButton, controls.groupButton,
		controls.modeButton, Gap(4, 1));
	// The key names the setting the selector starts from, and the callback writes the same key, so
	// a choice is found again the next time the page is built with that setting.
	controls.snapSelector = TickSelector("Snap setting in the editor in beats (quarter notes).",
		SongEditor::OnSnapChanged, view, "snap", true);
	controls.gridSelector = TickSelector("Grid setting in the editor in beats (quarter notes).",
		SongEditor::OnGridChanged, view, "grid", false);
	controls.previewField = SongEditor::MakePreviewField();
	// This field gets the editor's window as its user data, or null without an editor, not the
	// song view as the format fields do.
	controls.previewField->SetUserData(Editor() != nullptr ? Editor()->Window() : nullptr);
	row->AddChildren(MakeToolbarGroup("Snap", controls.snapSelector),
		MakeToolbarGroup("Grid", controls.gridSelector),
		MakeToolbarGroup("Preview", controls.previewField));
	return row;
}

// The view in its scroll group, the horizontal bar zooming it.
UIScrollGroup* ScrolledView(SongEditorContext* context, SongView* view)
{
	// The base colour is resolved by the editor's window; without one a fixed light grey is used
	// for the border.
	UIWindow* editorWindow = Editor() != nullptr ? Editor()->Window() : nullptr;
	const PColor base(
		editorWindow != nullptr ? editorWindow->ResolveColor(kBaseColour) : 0xFFDCDCDC);
	UIBorder* border = new UIBorder(PRect(0, 0, 1, 1), "", 1, base, PColor(0xFF282828), base, base);
	UIScrollGroup* scroll = new UIScrollGroup(PRect(0, 0, 1, 1), "scrollg", 2, 2, view, border);
	scroll->SetSizing(1, 4096, 1, 4096, UI_SIZE_PROPORTIONAL, 0.5f);
	if (UIScrollbar* horizontal = scroll->ScrollBar(false)) {
		horizontal->SetSteps(23, 0, 0);
		horizontal->SetStyle(UI_SCROLLBAR_ZOOM_THUMB);
		// The cookie must be the context, since OnZoomBarChanged casts it back to that type. The
		// view is then looked up at each call rather than kept by the bar.
		horizontal->SetZoomHandler(SongEditor::OnZoomBarChanged, context);
	}
	if (UIScrollbar* vertical = scroll->ScrollBar(true)) {
		vertical->SetSteps(23, 0, 0);
		// The vertical bar gets neither the zoom style nor a zoom handler, so it only scrolls.
		vertical->SetStyle(0);
	}
	// The strip left of the horizontal bar keeps room for the two help buttons.
	scroll->SetAccessoryWidth(150);
	scroll->SetBackgroundColor(kBaseColour);
	return scroll;
}

// The mouse and keyboard help buttons in the scroll group's corner.
void AddHelpButtons(UIScrollGroup* scroll, SongEditorControls* controls)
{
	// The order counts: entry 0 becomes the mouse help button and entry 1 the keyboard help button
	// when the pointers are stored below.
	const struct {
		uint32 what;
		int32 icon;
		const char* help;
	} helps[2] = {{kSongEditorMouseHelp, kIconMouseHelp, "Click to show help for editing"},
		{kSongEditorKeyboardHelp, kIconKeyboardHelp, "Click to show keyboard shortcuts"}};
	UIButton* buttons[2];
	for (int32 i = 0; i < 2; i++) {
		UIButton* button = new UIButton("Help", helps[i].what);
		button->SetName("Help");
		const PBitmap* icon = ToolbarIconBitmap(helps[i].icon);
		button->SetImages(icon, icon, icon);
		button->SetAlignment(kAlignImageOnly | kAlignNoFace);
		button->SetSizing(32, 32, 16, 16, UI_SIZE_FIXED, 0.5f);
		button->SetHelpText(helps[i].help);
		button->CalcPreferredSize();
		// Set after CalcPreferredSize so that 32 by 16 replaces the calculated size.
		button->SetPreferredSize(32, 16);
		button->SetColor(0xFF5577BB);
		button->ResizeTo(32, 16, false);
		buttons[i] = button;
	}
	controls->mouseHelpButton = buttons[0];
	controls->keyboardHelpButton = buttons[1];
	scroll->SetAccessories(buttons[0], buttons[1], nullptr);
}

}  // namespace

namespace SongEditor {

// Returns null for a null context. The order of the steps matters: the view exists before the mode
// row that takes it, and both rows have filled the controls before the displays and format fields
// are connected to the view.
UIElement* BuildWindow(SongEditorContext* context)
{
	if (context == nullptr)
		return nullptr;
	SongEditorControls& controls = context->Controls();
	SongEditorRoot* root = new SongEditorRoot("songeditorroot");
	root->SetTarget(context);
	root->SetLayoutMode(UI_LAYOUT_COLUMN);
	root->SetSpacing(0);
	root->SetSizing(100, 4096, 100, 4096, UI_SIZE_PROPORTIONAL, 0.5f);
	controls.root = root;

	// The phrase selectors start from a usable value.
	if (EditorServices* editor = Editor()) {
		// A stored 0 is raised to 1 in both settings; other values are kept.
		for (const char* key : {"transpose_mode", "resize_mode"}) {
			if (editor->IntSetting(key, 1) == 0)
				editor->SetIntSetting(key, 1);
		}
	}

	SongView* view = new SongView();
	// Given to the context at once, because code that works through the context, such as the zoom
	// handler, finds the view there.
	context->SetSongView(view);
	UIBackground* top = new UIBackground(PRect(0, 0, 100, 100), "songeditortop", kBaseColour, 0);
	top->SetLayoutMode(UI_LAYOUT_COLUMN);
	WrappingRow* firstRow = FirstRow(context);
	WrappingRow* modeRow = ModeRow(context, view);
	// Each row is registered with the root here and also becomes a child of the top panel below;
	// both are needed, as the root's own child is the panel and not the rows.
	root->AddWrappingRow(firstRow);
	root->AddWrappingRow(modeRow);
	top->AddChildren(Gap(1, 5, UI_SIZE_FIXED), firstRow, Gap(1, 20, UI_SIZE_FIXED), modeRow);
	root->AddChild(top);
	// The toolbar's phrase groups follow the mode; built here for phrase editing.
	ModeToolbar* toolbar = context->Toolbar();
	// The toolbar learns its row before the groups are added, because AddPhraseGroups is not told
	// which row to use.
	toolbar->SetRow(modeRow);
	toolbar->AddPhraseGroups(98, 90);
	context->ShowModeIcon(0);

	// The rows have already made these displays and fields; their makers take only the primary
	// flag, so the view is connected to them here.
	view->SetTimeDisplays(controls.timeDisplays[0], controls.timeDisplays[1]);
	for (UIMenuField* field : controls.formatFields)
		field->SetUserData(view);
	view->SetUserData(context);
	view->SetEditMode(0);
	view->SetTarget(context);
	view->SetSizing(10, 3000, 10, 2000, UI_SIZE_PROPORTIONAL, 0);
	// The composition comes after the displays, mode and target are in place, so the view is set
	// up by the time it receives a song.
	view->SetComposition(context->GetComposition());
	view->SetTimeDisplay(-1, false);
	SetInspectedSongView(view);

	UIScrollGroup* scroll = ScrolledView(context, view);
	root->AddChild(scroll);

	AddHelpButtons(scroll, &controls);
	return root;
}

// Stores the snap without a repaint, unlike the grid.
void OnSnapChanged(UIMenuSelector* selector, int32)
{
	if (selector != nullptr)
		StoreSetting("snap", selector->IntValue());
}

void OnGridChanged(UIMenuSelector* selector, int32)
{
	if (selector == nullptr)
		return;
	// Stored before the repaint is asked for, so the frame can be drawn with the new grid.
	StoreSetting("grid", selector->IntValue());
	InvalidateView(selector);
}

// Works in three steps: the tick at the kept edge is found with the old beat width, the new beat
// width is computed from the content width, and the view is scrolled so that the tick lies at the
// same edge again.
void OnZoomBarChanged(float contentWidth, float, void* cookie, bool keepLeft)
{
	SongEditorContext* context = static_cast<SongEditorContext*>(cookie);
	SongView* view = context != nullptr ? context->SongView() : nullptr;
	if (view == nullptr)
		return;
	// The first lane's length stands for the length of the shown unit. With no lanes it is 0,
	// which leads to the plain repaint.
	SongViewLane* first = view->CountLanes() > 0 ? view->LaneRecordAt(0) : nullptr;
	const int32 shown = first != nullptr ? first->lengthTicks : 0;
	const int32 beatWidth = view->BeatWidth();
	// A width of nothing, an empty unit or no beat width: only a repaint, nothing divided by 0.
	if (contentWidth > 0 && shown > 0 && beatWidth > 0) {
		const int32 laneLeft = view->HeaderWidth();
		const int32 x = (int32)view->ScrollOffset().x;
		const int32 visible = (int32)view->VisibleContentRect().Width();
		// Pixels past the lane indent, times 256, divided by the beat width give ticks: 320 pixels
		// at 64 pixels a beat are tick 1280. For the right edge, the header's width is taken off
		// the visible width first, since the lanes fill only the rest.
		const int32 anchor = keepLeft ? ((x - kLaneIndent) * 256) / beatWidth
									  : ((x + visible - laneLeft - kLaneIndent) * 256) / beatWidth;
		// The content width less header and indent is spread over the unit's ticks: 1600 pixels
		// for 4096 ticks give 1600 * 256 / 4096 = 100 pixels a beat. The lower limit of 1 keeps a
		// narrow width from producing a beat width of 0 or less.
		const int32 width =
			std::max(1, (((int32)contentWidth - laneLeft - kLaneIndent) * 256) / shown);
		// When rounding leads to the same beat width, neither the scroll position nor the frame is
		// touched.
		if (width == beatWidth)
			return;
		// Must follow the anchor's calculation, which needs the old width. The offset is read
		// again afterwards for its vertical part; x is replaced.
		view->SetBeatWidth(width, false);
		PPoint offset = view->ScrollOffset();
		// Whole pixels: the anchor's tick at the new width, past the lanes' indent.
		const int32 anchorX = (width * anchor) / 256 + kLaneIndent;
		// Tick 1280 at 100 pixels a beat lies 500 pixels past the indent, and that becomes the new
		// left edge.
		offset.x = (float)anchorX;
		// For the right edge the lane area's width is taken off again: with 900 pixels visible and
		// a header of 100, the offset is 800 less than the anchor's position.
		if (!keepLeft)
			offset.x -= (float)(visible - laneLeft);
		// A unit that now fits before the kept right edge would give a negative offset; the view
		// then starts at 0.
		offset.x = std::max(offset.x, 0.0f);
		view->ScrollTo(offset);
		view->Update();
	}
	view->Invalidate(false);
}

void OnSnapMenuItem(UIMenuField* field, PMenuItem* item)
{
	if (field == nullptr || item == nullptr)
		return;
	// Matched to the menu by position, so the entries must run from a beat down to 1/32: entry 2
	// stores 64 ticks.
	const int32 snaps[] = {256, 128, 64, 32, 16, 8};
	const int32 index = field->Menu()->IndexOf(item);
	// An item that is not in the menu, or one past the sixth entry, leaves the snap as it was.
	if (index >= 0 && index < 6)
		StoreSetting("snap", snaps[index]);
}

void OnMoveModeMenuItem(UIMenuField* field, PMenuItem* item)
{
	// The entry's position in the menu is itself the stored mode, so reordering the entries
	// changes what they mean.
	if (field != nullptr && item != nullptr)
		StoreSetting("move_mode", field->Menu()->IndexOf(item));
}

void SetMoveMode(void*, int32 mode)
{
	// Stores the mode exactly as given, with no range check; the first argument is ignored.
	StoreSetting("move_mode", mode);
}

}  // namespace SongEditor
