// The phrase inspector's generator preview: the working copy shown in its piano roll, generated
// again as the page's parameters and rhythm change.
#pragma once

class PhraseEditorElement;

// Window looper thread, no lock held; the preview's window's hierarchy lock is taken before the
// song lock.

// The preview's first phrase (the working copy) generated again, its random choices kept with
// keepSeeds or drawn anew (RegenerateWorkingCopy); the preview refits its notes and range.
void RegenerateGeneratorPreview(PhraseEditorElement* preview, bool keepSeeds);
// 'rhyt': ChooseWorkingRhythm on the preview's working copy; when it changed, the preview is
// generated again, seeds kept. True when it changed.
bool ChooseRhythmGenerator(PhraseEditorElement* preview, const char* name);
