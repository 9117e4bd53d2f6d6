// Refreshing the generator's small piano roll after its scratch phrase changes.
#include "GeneratorPreview.h"

#include "app/edits/EditorServices.h"
#include "app/edits/GeneratorCommands.h"
#include "app/edits/InspectorModel.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"
#include "ui/core/UIWindow.h"

// Generates a preview's working copy again and refits the piano roll around it, holding the
// window's hierarchy lock until the function ends. The notes must be regenerated before the note
// range is updated, as the range follows from them. ChooseRhythmGenerator comes here only after a
// real change of rhythm.
void RegenerateGeneratorPreview(PhraseEditorElement* preview, bool keepSeeds)
{
	PlacedPhrase* working = preview != nullptr ? preview->PhraseAt(0) : nullptr;
	if (working == nullptr)
		return;
	UIHierarchyLocker hierarchy(preview->Window());
	RegenerateWorkingCopy(working, keepSeeds);
	preview->UpdateNoteRange();
	// The end is the start plus the length rounded up to a whole kInspectorBeat.
	preview->SetTimeRange(working->GetPosition(),
		working->GetPosition() + SnapTickUp(working->GetLength(), kInspectorBeat));
	preview->Invalidate();
	if (Editor() != nullptr)
		Editor()->RegeneratePhrasePreview(preview, keepSeeds);
}

bool ChooseRhythmGenerator(PhraseEditorElement* preview, const char* name)
{
	PlacedPhrase* working = preview != nullptr ? preview->PhraseAt(0) : nullptr;
	if (!ChooseWorkingRhythm(working, name))
		return false;
	RegenerateGeneratorPreview(preview, true);
	return true;
}
