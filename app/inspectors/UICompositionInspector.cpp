// The file inspector and the set of the editor window's inspectors.
#include "UICompositionInspector.h"

#include "app/browser/RecentFilesPanel.h"
#include "app/edits/EditorServices.h"
#include "framework/PMessage.h"
#include "ui/containers/UITabGroup.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "UIMasterTrackInspector.h"
#include "UIPhraseInspector.h"
#include "UIStructureInspector.h"
#include "UITrackInspector.h"

namespace {

// The recent files' panels show this many of the newest.
constexpr int32 kShownRecents = 8;
// The MIDI import's context, whose state holds its recent MIDI files.
constexpr const char* kMidiImportName = "midiimporter";

struct FileButton {
	const char* label;
	uint32 what;
	float width;
	const char* help;
};

const FileButton kFileButtons[] = {
	{"Create New Composition", FourCC('N', 'e', 'w', '!'), 180, "Create a new composition"},
	{"Open Composition...", FourCC('O', 'p', 'e', 'n'), 120, "Open a composition file (*.mvCOMP)"},
	{"Recents", FourCC('O', 'p', 'n', 'R'), 58, "Open a recently loaded composition file"},
	{"Save Composition", FourCC('S', 'a', 'v', 'e'), 180,
		"Save the composition\nShortcut: S, Ctrl-S"},
	{"Save Composition As...", FourCC('S', 'a', 'v', 'A'), 180,
		"Save the composition with a new name\nShortcut: Shift-S, Ctrl-Shift-S"},
	{"Import MIDI File", FourCC('M', 'i', 'I', 'm'), 120,
		"Open the MIDI Import panel to specify import settings"},
	{"Recents", FourCC('O', 'p', 'M', 'R'), 58, "Import a recently loaded MIDI file"},
	{"Export MIDI File", FourCC('M', 'i', 'E', 'x'), 180,
		"Export the composition as MIDI file\nfor importing it to a DAW.\nShortcut: E, Ctrl-E"},
	{"Export As WAV...", FourCC('W', 'a', 'E', 'x'), 180, "Export the composition as .WAV file"},
	{"Export As AIFF...", FourCC('A', 'i', 'E', 'x'), 180, "Export the composition as .AIFF file."},
};

}  // namespace

UICompositionInspector::UICompositionInspector(Context* parent) :
	UIInspector(parent, "Composition", 1),
	fCompositionRecents(nullptr),
	fMidiRecents(nullptr)
{
	SetTitle("File Import/Export");
	AddActionsPage(_BuildFilePage());
	AddHelpPage("Import/export files.\n \nMIDI drag-and-drop to a DAW:\n- Ctrl-drag the file icon "
				"to drag and\n   drop the composition to a DAW.\n   The muted tracks are "
				"excluded.\n- Ctrl-drag a track header to drag\n   and drop it to a DAW.");
}

UICompositionInspector::~UICompositionInspector() = default;

UIElement* UICompositionInspector::_BuildFilePage()
{
	UIElement* page = new UIElement(2, nullptr, 0, 0);
	UIElement* pair = nullptr;
	for (const FileButton& entry : kFileButtons) {
		UIButton* button = CreateActionButton(entry.label, entry.what, entry.width);
		button->SetHelpText(entry.help);
		button->SetFlags(button->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
		const bool recents =
			entry.what == FourCC('O', 'p', 'n', 'R') || entry.what == FourCC('O', 'p', 'M', 'R');
		if (recents) {
			button->SetStyle(button->Style() | 0x8000);
			(entry.what == FourCC('O', 'p', 'n', 'R') ? fCompositionRecents : fMidiRecents) =
				button;
		}
		if (entry.what == FourCC('O', 'p', 'e', 'n') || entry.what == FourCC('M', 'i', 'I', 'm')) {
			pair = new UIElement(1, nullptr, 0, 0);
			pair->SetSpacing(1.0f);
			pair->AddChild(button);
			page->AddChild(pair);
		} else if (recents && pair != nullptr)
			pair->AddChild(button);
		else
			page->AddChild(button);
	}
	page->AddChildren(new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 1, 1, 10, 10, -2, 0),
		AddCloseAfterSelectionOption());
	return page;
}

bool UICompositionInspector::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	UIWindow* window = Editor() != nullptr ? Editor()->Window() : nullptr;
	switch (message->what) {
		case FourCC('N', 'e', 'w', '!'):
		case FourCC('O', 'p', 'e', 'n'):
		case FourCC('S', 'a', 'v', 'e'):
		case FourCC('S', 'a', 'v', 'A'):
		case FourCC('M', 'i', 'I', 'm'):
		case FourCC('M', 'i', 'E', 'x'):
		case FourCC('W', 'a', 'E', 'x'):
		case FourCC('A', 'i', 'E', 'x'):
			if (window != nullptr)
				(void)window->PostWhat(message->what);
			if (message->what == FourCC('M', 'i', 'I', 'm'))
				panel.Close();
			else
				CloseIfOptionSet();
			return true;
		case FourCC('O', 'p', 'R', 'e'): {
			const char* path = message->GetString("path");
			if (path != nullptr && window != nullptr) {
				PMessage open(FourCC('O', 'p', 'e', 'n'));
				open.AddString("file", path);
				(void)window->PostMessage(&open);
			}
			CloseIfOptionSet();
			break;
		}
		case FourCC('O', 'M', 'R', 'e'): {
			panel.Close();
			const char* path = message->GetString("path");
			Context* import = Context::FindByName(kMidiImportName);
			if (path != nullptr && Editor() != nullptr)
				Editor()->ShowPage("MIDI Import");
			if (path != nullptr && import != nullptr) {
				PMessage load(FourCC('O', 'p', 'R', 'e'));
				load.AddString("path", path);
				load.SetHandlerObject(import);
				(void)import->PostMessage(&load, false);
			}
			break;
		}
		case FourCC('O', 'p', 'n', 'R'):
		case FourCC('O', 'p', 'M', 'R'): {
			// A list of recent files in a panel at the button's right-top corner; a row opens
			// its file: a composition, or a MIDI file in the MIDI import.
			const bool midi = message->what == FourCC('O', 'p', 'M', 'R');
			UIButton* button = midi ? fMidiRecents : fCompositionRecents;
			UIWindow* shown = button != nullptr ? button->Window() : nullptr;
			if (shown == nullptr)
				break;
			PMessage list;
			if (!midi && Editor() != nullptr)
				Editor()->FillRecentCompositions(&list);
			else if (Context* import = Context::FindByName(kMidiImportName))
				(void)import->StateMessage()->FindMessage("Recents", &list);
			PMessage result(midi ? FourCC('O', 'M', 'R', 'e') : FourCC('O', 'p', 'R', 'e'));
			result.SetHandlerObject(this);
			const PRect frame = button->Frame();
			(void)RecentFilesPanel::Build(this, shown, PPoint(frame.right, frame.top), &list,
				kShownRecents,
				midi ? "Recent MIDI Files (Click To Open):"
					 : "Recent Compositions (Click To Open):",
				&result);
			break;
		}
		case kInspectorOpen:
			return true;
		default:
			break;
	}
	return UIInspector::MessageReceived(message);
}

InspectorSet::InspectorSet(Context* root)
{
	fInspectors[0] = new UICompositionInspector(root);
	fInspectors[1] = new UIMasterTrackInspector(root);
	fInspectors[2] = new UIStructureInspector(root);
	fInspectors[3] = new UITrackInspector(root);
	fInspectors[4] = new UIPhraseInspector(root);
}

InspectorSet::~InspectorSet()
{
	for (int32 i = 4; i >= 0; i--)
		delete fInspectors[i];
}
