// The file inspector and the set of the editor window's inspectors.
#include "UICompositionInspector.h"

#include "app/browser/RecentFilesPanel.h"
#include "app/controls/EditorCodes.h"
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

// One row of the file page: the button's text, the message code it posts, its width and its help.
// _BuildFilePage turns the rows into buttons in table order and uses the code to decide where each
// one goes.
struct FileButton {
	const char* label;
	uint32 what;
	float width;
	const char* help;
};

// The order carries meaning: a "Recents" row must come after the open or import row it belongs to,
// because it joins the pair begun last. The widths 120 and 58 with a spacing of 1 make 179, close
// to the 180 of a full-width button.
const FileButton kFileButtons[] = {
	{"Create New Composition", kNewComposition, 180, "Create a new composition"},
	{"Open Composition...", kOpenComposition, 120, "Open a composition file (*.mvCOMP)"},
	{"Recents", kShowRecentCompositions, 58, "Open a recently loaded composition file"},
	{"Save Composition", kSaveComposition, 180, "Save the composition\nShortcut: S, Ctrl-S"},
	{"Save Composition As...", kSaveCompositionAs, 180,
		"Save the composition with a new name\nShortcut: Shift-S, Ctrl-Shift-S"},
	{"Import MIDI File", kImportMidi, 120, "Open the MIDI Import panel to specify import settings"},
	{"Recents", kShowRecentMidiFiles, 58, "Import a recently loaded MIDI file"},
	{"Export MIDI File", kExportMidi, 180,
		"Export the composition as MIDI file\nfor importing it to a DAW.\nShortcut: E, Ctrl-E"},
	{"Export As WAV...", kExportWav, 180, "Export the composition as .WAV file"},
	{"Export As AIFF...", kExportAiff, 180, "Export the composition as .AIFF file."},
};

}  // namespace

// Both button pointers start as null and are filled by _BuildFilePage, called from the body once
// the members are initialised.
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
			entry.what == kShowRecentCompositions || entry.what == kShowRecentMidiFiles;
		// The button is remembered so that MessageReceived can place the list of recent files
		// beside it.
		if (recents) {
			button->SetStyle(button->Style() | 0x8000);
			(entry.what == kShowRecentCompositions ? fCompositionRecents : fMidiRecents) = button;
		}
		// Open and import each begin a new pair. Traced through the table: "Open Composition..."
		// makes a pair, the next "Recents" joins it, "Save Composition" goes straight onto the
		// page, and "Import MIDI File" makes the second pair.
		if (entry.what == kOpenComposition || entry.what == kImportMidi) {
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

// The file commands end here, as does the inspector's open message. The cases for recent files
// break out of the switch, so the base class sees those messages as well.
bool UICompositionInspector::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	// May be null when there is no editor. The file commands are then not posted, but the panel
	// still closes as it would otherwise.
	UIWindow* window = Editor() != nullptr ? Editor()->Window() : nullptr;
	switch (message->what) {
		case kNewComposition:
		case kOpenComposition:
		case kSaveComposition:
		case kSaveCompositionAs:
		case kImportMidi:
		case kExportMidi:
		case kExportWav:
		case kExportAiff:
			if (window != nullptr)
				(void)window->PostWhat(message->what);
			// The import continues in a panel of its own, so this one closes whatever the option
			// says; the other commands leave that to the close-after-selection option.
			if (message->what == kImportMidi)
				panel.Close();
			else
				CloseIfOptionSet();
			return true;
		case kOpenRecentComposition: {
			const char* path = message->GetString("path");
			if (path != nullptr && window != nullptr) {
				// Uses the same code as the open button, with the chosen path added as "file".
				PMessage open(kOpenComposition);
				open.AddString("file", path);
				(void)window->PostMessage(&open);
			}
			CloseIfOptionSet();
			break;
		}
		case kOpenRecentMidiFile: {
			panel.Close();
			const char* path = message->GetString("path");
			Context* import = Context::FindByName(kMidiImportName);
			// The import page is brought up before the load request is posted to its context. A
			// row without a path does neither and only closes this panel.
			if (path != nullptr && Editor() != nullptr)
				Editor()->ShowPage("MIDI Import");
			if (path != nullptr && import != nullptr) {
				PMessage load(kMidiImportOpenRecent);
				load.AddString("path", path);
				load.SetHandlerObject(import);
				(void)import->PostMessage(&load, false);
			}
			break;
		}
		case kShowRecentCompositions:
		case kShowRecentMidiFiles: {
			// A list of recent files in a panel at the button's right-top corner; a row opens
			// its file: a composition, or a MIDI file in the MIDI import.
			const bool midi = message->what == kShowRecentMidiFiles;
			UIButton* button = midi ? fMidiRecents : fCompositionRecents;
			// The list is placed relative to the button, so a button that is missing or not in a
			// window means no list.
			UIWindow* shown = button != nullptr ? button->Window() : nullptr;
			if (shown == nullptr)
				break;
			PMessage list;
			if (!midi && Editor() != nullptr)
				Editor()->FillRecentCompositions(&list);
			else if (Context* import = Context::FindByName(kMidiImportName))
				(void)import->StateMessage()->FindMessage("Recents", &list);
			PMessage result(midi ? kOpenRecentMidiFile : kOpenRecentComposition);
			// A click on a row comes back to this inspector as one of the two open-recent messages
			// handled above.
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
	// The slots are fixed by the accessors in the header: Composition() returns index 0 and
	// Phrase() index 4. A change of order here has to be made there too.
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
