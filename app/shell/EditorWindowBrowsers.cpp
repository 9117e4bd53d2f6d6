// The editor window's part in the browsers: the song editor's browser buttons open and close
// them, their rows dropped outside the song view reach the element under the drop, the main
// pages are shown on their request, and expression lists are edited in their own window.
#include "EditorWindow.h"

#include <vector>

#include "app/browser/BrowserDrags.h"
#include "app/browser/BrowserPanels.h"
#include "app/browser/ExpressionEditorWindow.h"
#include "app/controls/UIChordController.h"
#include "app/controls/UIInstrumentController.h"
#include "app/controls/UIScaleController.h"
#include "app/edits/InspectorModel.h"
#include "app/phraseeditor/PhraseEditorPanel.h"
#include "app/songview/SongView.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "music/ChordDB.h"
#include "music/ExpressionList.h"
#include "phrases/Phrase.h"
#include "ui/containers/UITabGroup.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

namespace {

constexpr uint32 kEditExpression = FourCC('E', 'x', 'p', 'r');
constexpr int32 kDescriptionSize = 128;

// The browser a button code opens, or null.
const char* BrowserOf(uint32 what)
{
	switch (what) {
		case FourCC('d', 'b', '!', 'S'):
			return "ScaleDB";
		case FourCC('d', 'b', '!', 'C'):
			return "ChordDB";
		case FourCC('d', 'b', '!', 'p'):
			return "ProgressionDB";
		case FourCC('d', 'b', '!', 'P'):
			return "PhraseDB";
		case FourCC('d', 'b', '!', 'V'):
			return "VariationDB";
		case FourCC('d', 'b', '!', 'I'):
			return "InstrumentDB";
		default:
			return nullptr;
	}
}

bool IsBrowserDrag(uint32 what)
{
	return what == kDragChord || what == kDragScale || what == kDragInstrument
		|| what == kDragProgression || what == kDragPhrase || what == kDragVariation;
}

// The enabled chord controller the element belongs to takes a chord of the chord database.
bool DropChordOnController(UIElement* element, const PMessage* drop)
{
	UIChordController* controller = nullptr;
	for (UIElement* up = element; up != nullptr && controller == nullptr; up = up->Parent())
		controller = dynamic_cast<UIChordController*>(up);
	if (controller == nullptr || !controller->IsEnabled())
		return false;
	// The pointer came with a drag: only a chord of the database is taken.
	const Chord* chord = static_cast<const Chord*>(drop->GetPointer("chord"));
	if (chord == nullptr || gChordDB == nullptr || gChordDB->FindRecordByPayload(chord) == nullptr)
		return false;
	controller->SetChord(chord);
	return true;
}

}  // namespace

bool EditorWindow::_HandleBrowserDrop(PMessage* message)
{
	PPoint point;
	if (message->FindPoint("drop_point", &point) != P_OK || fWindow == nullptr)
		return true;
	UIElement* element = fWindow->FindElementAt(point, false, false);
	if (element == nullptr)
		return true;
	// A chooser of the dragged kind takes it; else the context the element reports to.
	if ((message->what == kDragChord && DropChordOnController(element, message))
		|| (message->what == kDragScale && DropScaleOnController(element, message))
		|| (message->what == kDragInstrument && DropInstrumentOnController(element, message)))
		return true;
	for (UIElement* up = element; up != nullptr; up = up->Parent()) {
		if (Context* context = dynamic_cast<Context*>(up->Target())) {
			if (context != fRootContext.get())
				(void)context->PostMessage(message, false);
			break;
		}
	}
	return true;
}

bool EditorWindow::HandleBrowserMessage(PMessage* message)
{
	if (IsBrowserDrag(message->what))
		return _HandleBrowserDrop(message);
	if (const char* browser = BrowserOf(message->what)) {
		UIMouseButton buttons = UIMouseButton::kPrimary;
		(void)UIFindButtonsField(message, &buttons);
		(void)OpenCloseBrowserPanel(fRootContext.get(), browser, fWindow, buttons);
		return true;
	}
	if (message->what != kEditExpression)
		return false;
	ExpressionList* list = static_cast<ExpressionList*>(message->GetPointer("exp"));
	const char* name = message->GetString("expbuttname");
	UIElement* found = nullptr;
	if (name != nullptr) {
		// On a page, or in a floating panel (an inspector's).
		found = fWindow->FindElement(name);
		if (found == nullptr && fWindow->LockHierarchy()) {
			found = fWindow->FindElementInLayers(name);
			fWindow->UnlockHierarchy();
		}
	}
	UIButton* button = dynamic_cast<UIButton*>(found);
	if (list == nullptr || button == nullptr)
		return true;
	const PRect frame = button->Frame();
	const PPoint corner = fWindow->ConvertToScreen(PPoint(frame.right, frame.top));
	ExpressionEditorWindow(list, corner.x, corner.y, fWindow, true);
	char description[kDescriptionSize];
	button->SetLabel(list->Describe(description, sizeof(description)));
	fWindow->Relayout(1);
	fWindow->InvalidateAll();
	return true;
}

void EditorWindow::ShowPage(const char* label)
{
	if (fTabGroup == nullptr || label == nullptr)
		return;
	const int32 index = fTabGroup->IndexOfTab(label);
	if (index >= 0)
		fTabGroup->SelectTab(index);
}

int32 EditorWindow::TimelineTick()
{
	return fSongView != nullptr ? fSongView->TimelinePosition() : 0;
}

// Collected again at each call from the marks of the composition's placements, so that no
// pointer outlives the edit that deletes its placement.
int32 EditorWindow::CountSelectedPlacements()
{
	std::vector<PlacedPhrase*> selected;
	CollectSelectedPlacements(fComposition, &selected);
	return (int32)selected.size();
}

PlacedPhrase* EditorWindow::SelectedPlacementAt(int32 index)
{
	std::vector<PlacedPhrase*> selected;
	CollectSelectedPlacements(fComposition, &selected);
	return index >= 0 && index < (int32)selected.size() ? selected[(size_t)index] : nullptr;
}

void EditorWindow::EditDatabasePhrase(const Phrase* phrase)
{
	if (phrase != nullptr && fPhraseEditor != nullptr)
		fPhraseEditor->EditDatabasePhrase(phrase);
}
