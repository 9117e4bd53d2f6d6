// The two help panels of the song editor: the keyboard shortcuts and the mouse actions by mode,
// each opened by its "Help" button and closed by the next press or a click on the panel.
#include "app/browser/UISimpleLayer.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIWindow.h"

#include "SongEditorContext.h"
#include "SongEditorFonts.h"
#include "ToolbarRows.h"

namespace {

// Shows two static help tables as pop-up panels over the song editor. Each public method passes
// its table, button and panel name to TogglePanel, which looks for a child of the root context
// with that name. If it finds one it posts a close message, else BuildPanel turns the table into a
// two-column element tree and a new layer shows it. The name is the only link between one press
// and the next, so the layer must be created under the name that is searched for.
constexpr const char* kKeyboardPanel = "key2help";
constexpr const char* kMousePanel = "keyhelp";
// Close on a click, fade in, fade out; the bottom-left corner at the button's top-left.
constexpr uint32 kPanelOptions = 11;
constexpr uint32 kPanelPlacement = 10;
constexpr float kPanelOpacity = 0.8f;
// Used for the heading text and, as the colour code of the plain strings, for entries in both
// columns.
constexpr ColorCode kContrastText = 0xDEAA00;

// Decides the look of a line in BuildPanel: a heading is bold with an empty key cell, an entry has
// both texts, and a spacer skips the sizing given to the other two.
enum LineKind {
	kHeading,
	kEntry,
	kSpacer
};

// One line of a panel, with the action on the left and the keys on the right. Unused texts are ""
// and not null, since BuildPanel hands both on untested.
struct HelpLine {
	LineKind kind;
	const char* action;
	const char* keys;
};

// Display text only: no key is bound here, so a changed shortcut has to be changed in this table
// too.
const HelpLine kKeyboardLines[] = {
	{kHeading, "Keyboard Shortcuts", ""},
	{kEntry, "Copy phrase", "C, Ctrl-C"},
	{kEntry, "Cut phrase", "X, Ctrl-X"},
	{kEntry, "Paste phrases To Original Track", "V, Ctrl-V"},
	{kEntry, "Paste phrases To Selected Track", "B, Ctrl-B"},
	{kEntry, "Delete selection", "Del, Backspace"},
	{kEntry, "Insert Phrase From Browser", "I"},
	{kEntry, "Deselect All", "D"},
	{kEntry, "Undo", "Z, Ctrl-Z"},
	{kEntry, "Redo", "Y, Ctrl-Y"},
	{kEntry, "Save", "S, Ctrl-S"},
	{kEntry, "Save As...", "Shift-S, Shift-Ctrl-S"},
	{kEntry, "Export MIDI File", "E, Ctrl-E"},
	{kEntry, "Start/Stop Playback", "Space"},
	{kEntry, "Play Selected Region In Loop", "Shift-Space"},
	{kEntry, "Stop Playback/Jump To Beginning", "Return, Enter"},
	{kEntry, "Panic, All Sounds Off", "Esc"},
	{kEntry, "Add Track", "A"},
	{kEntry, "Add Audio Track", "U"},
	{kEntry, "Fill Track With Chords", "H"},
	{kEntry, "Fill Track With Metronome Clicks", "M"},
	{kEntry, "Change Editing Mode", "F1, F2, F3, F4"},
	{kEntry, "Toggle Enable Preview", "P"},
	{kEntry, "Minimize/Maximize Tracks", "-/+"},
	{kEntry, "Minimize Tracks Except Current Track", "*"},
	{kEntry, "Maximize Current Track", "/"},
	{kSpacer, "", ""},
};

// Each group opens with a heading, and a spacer parts it from the next group. Headings and spacers
// are ordinary lines, so a new group needs no change in the code.
const HelpLine kMouseLines[] = {
	{kHeading, "General", ""},
	{kEntry, "Open inspector (for tracks, phrases, etc.)", "Right-click"},
	{kSpacer, "", ""},
	{kHeading, "Phrase Editing Mode", ""},
	{kEntry, "Select phrase", "click inside phrase"},
	{kEntry, "Toggle phrase selection", "Ctrl+click inside phrase"},
	{kEntry, "Multiple phrase selection", "Shift+click inside phrase"},
	{kEntry, "Deselect all phrases/Mute phrase preview", "click on workspace"},
	{kEntry, "Add phrase from browser", "double-click on workspace"},
	{kEntry, "Copy phrase", "Alt+drag phrase"},
	{kEntry, "Ghost copy phrase", "Alt+Shift+drag phrase"},
	{kEntry, "Transpose+Move phrase", "drag phrase"},
	{kEntry, "Transpose phrase", "Ctrl+drag phrase"},
	{kEntry, "Draw line phrase", "Ctrl+drag on workspace"},
	{kEntry, "Change chord note", "Ctrl+Shift+drag chord note vertically"},
	{kEntry, "Remove chord note", "Ctrl+Shift+doubleclick on chord note"},
	{kEntry, "Add chord note", "Ctrl+Shift+doubleclick on workspace"},
	{kSpacer, "", ""},
	{kHeading, "Note Editing Mode", ""},
	{kEntry, "Select active phrase", "click on a phrase note"},
	{kEntry, "Add new note", "[select phrase to add to] doubleclick"},
	{kEntry, "Add 6 chord notes", "[select phrase to add to] Ctrl+Alt+drag"},
	{kEntry, "Duplicate selected notes", "Ctrl+drag notes"},
	{kEntry, "Draw line phrase", "Ctrl+drag on workspace"},
	{kEntry, "[Rhythm] Add/remove event/toggle accent", "Ctrl+click or right click"},
};

// Taking the array by reference keeps its length N in the type, so the loop covers the table
// without a count or an end marker.
template <size_t N>
UIElement* BuildPanel(const HelpLine (&lines)[N])
{
	UIRoundedBackground* root =
		new UIRoundedBackground(PRect(0, 0, 300, 200), "root", 0xFFAADEFF, 0xFF54BDFF, true);
	root->SetCornerRadius(8);
	root->SetBorder(0x80FFFFFF, 2);
	root->SetLayoutMode(UI_LAYOUT_COLUMN);
	root->SetSizing(120, -1, -1, -1, -4, 0);
	// The root column holds one row, and that row holds the two text columns side by side.
	UIElement* rows = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	root->AddChild(rows, -1, true);
	UIElement* actions = new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0);
	UIElement* keys = new UIElement(UI_LAYOUT_COLUMN, nullptr, 0, 0);
	rows->AddChildren(actions, keys);
	rows->SetInsets(20, 10, 20, 10);
	actions->SetSpacing(1);
	keys->SetSpacing(1);
	PFont* bold = SongEditorFonts::Bold();
	// Each line adds one element to both columns, headings and spacers included. Skipping one side
	// would shift every later key against its action.
	for (const HelpLine& line : lines) {
		UIString* action;
		UIString* key;
		if (line.kind == kHeading) {
			action = new UIString(line.action, bold, kContrastText);
			action->SetSizing(1, 2048, 1, 2048, UI_SIZE_FIXED, 1);
			// The empty key uses the bold font as well, to match the heading beside it.
			key = new UIString("", bold, 0xFF101010);
		} else {
			action = new UIString(line.action, kContrastText, 1, 0xAAFFFFFF, nullptr, 0xC3000);
			if (line.kind == kEntry)
				action->SetSizing(1, 2048, 1, 2048, UI_SIZE_FIXED, 1);
			key = new UIString(line.keys, kContrastText, 0, 0, nullptr, 0xC3000);
		}
		actions->AddChild(action);
		keys->AddChild(key);
	}
	return root;
}

}  // namespace

namespace {

// Closes the panel when it is open; else builds it and shows it above the button.
template <size_t N>
void TogglePanel(Context* context, const char* name, UIButton* anchor, UIWindow* window,
	const HelpLine (&lines)[N])
{
	// The panels hang under the root context, so the search finds them regardless of which context
	// asked.
	Context* root = context->Root();
	Context* open = nullptr;
	// The window is null when the editor's controls have no root element; the press then does
	// nothing.
	if (root == nullptr || window == nullptr)
		return;
	// The two panels have different names, so opening one neither closes nor hides the other here.
	if (root->FindChild(name, &open) && open != nullptr) {
		(void)open->PostWhat(kSimpleLayerClose, false);
		return;
	}
	// The button's top-left corner is the anchor; without a button the panel goes to the origin.
	const PPoint point = anchor != nullptr ? anchor->Frame().LeftTop() : PPoint(0, 0);
	UISimpleLayer* layer = new UISimpleLayer(root, name);
	layer->SetOptions(kPanelOptions);
	layer->SetContent(BuildPanel(lines));
	layer->Show(window, point, kPanelPlacement, kPanelOpacity, window->PageMask());
}

}  // namespace

// The button is only the anchor and may be null, but without a window no panel is shown.
void SongEditorContext::ShowKeyboardHelp()
{
	TogglePanel(this, kKeyboardPanel, fControls.keyboardHelpButton,
		fControls.root != nullptr ? fControls.root->Window() : nullptr, kKeyboardLines);
}

void SongEditorContext::ShowMouseHelp()
{
	TogglePanel(this, kMousePanel, fControls.mouseHelpButton,
		fControls.root != nullptr ? fControls.root->Window() : nullptr, kMouseLines);
}
