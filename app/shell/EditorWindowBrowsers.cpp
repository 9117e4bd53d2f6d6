// The editor window's services to the browsers: the main pages shown on their request, the
// timeline's position, the selected placements and the phrase editor for a database phrase.
#include "EditorWindow.h"

#include <vector>

#include "app/edits/InspectorModel.h"
#include "app/phraseeditor/PhraseEditorPanel.h"
#include "app/songview/SongView.h"
#include "phrases/Phrase.h"
#include "ui/containers/UITabGroup.h"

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
