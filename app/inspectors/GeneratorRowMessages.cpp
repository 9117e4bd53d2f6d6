// Handling what a generator panel's controls post to the inspector that shows them.
#include "GeneratorRowMessages.h"

#include "app/edits/EditorServices.h"
#include "app/edits/GeneratorCommands.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "framework/PMessage.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"

#include "GeneratorPreview.h"
#include "ParameterRows.h"
#include "RhythmEditorPanel.h"

namespace {

// A control's message is turned into a stored parameter value, a regenerated preview and, where
// due, an undo step. HandleGeneratorRowMessage classifies the code against both code tables, finds
// the Modificator and parameter it refers to, lets Store write the value, then regenerates and
// records. Store's result decides only about the undo step; the preview is regenerated either way.
const char* const kGeneratorChanged = "Phrase generator parameter changed";
const char* const kGeneratorDragged = "*Phrase generator parameter changed";
const char* const kRhythmChanged = "Rhythm generator parameter changed";
const char* const kRhythmDragged = "*Rhythm generator parameter changed";
const char* const kRhythmDrawn = "*Phrase rhythm changed";

enum RowKind {
	kNotARow,
	kSliderRow,
	kSplitRow,
	kChoiceRow,
	kBitSetRow,
	kCheckBoxRow,
};

RowKind KindOf(uint32 what, const ParameterRowCodes& codes)
{
	// Sliders and two-text sliders share a kind because both deliver their value in "value" and
	// their stage in "event".
	if (what == codes.slider || what == codes.twoTexts)
		return kSliderRow;
	if (what == codes.split)
		return kSplitRow;
	if (what == codes.choice)
		return kChoiceRow;
	if (what == codes.bitSet)
		return kBitSetRow;
	if (what == codes.checkBox)
		return kCheckBoxRow;
	return kNotARow;
}

void Regenerate(PhraseEditorElement* preview, bool seedsFixed)
{
	RegenerateGeneratorPreview(preview, seedsFixed);
}

// Stores the control's value in the parameter. True when the history should get an entry;
// intermediate slider steps give false, so that a drag is undone in one go.
bool Store(RowKind kind, const PMessage* message, Modificator* modificator, int32 parameter)
{
	switch (kind) {
		case kSliderRow:
			SetParameterPointValue(modificator, parameter, 0, message->GetFloat("value"));
			return message->GetInt32("event") != 0;
		case kSplitRow:
			SetParameterPointValue(modificator, parameter, 0, message->GetFloat("value1"));
			SetParameterPointValue(modificator, parameter, 1, message->GetFloat("value2"));
			SetParameterPointValue(modificator, parameter, 2, message->GetFloat("value3"));
			return message->GetInt32("event") != 0;
		case kChoiceRow:
			SetParameterPointValue(modificator, parameter, 0, message->GetFloat("val"));
			return true;
		case kBitSetRow:
			// The message names the bits to flip, not the new set: with 5 stored and 1 chosen, 5 ^
			// 1 leaves 4, and choosing 1 again brings back 5.
			SetParameterPointValue(modificator, parameter, 0,
				(float)(ParameterBits(ParameterPointValue(modificator, parameter, 0))
					^ ParameterBits(message->GetFloat("val"))));
			return true;
		case kCheckBoxRow:
			// The stored value is flipped and the message's own value is not read. Any nonzero
			// value turns to 0.
			SetParameterPointValue(modificator, parameter, 0,
				ParameterPointValue(modificator, parameter, 0) == 0.0f ? 1.0f : 0.0f);
			return true;
		case kNotARow:
			break;
	}
	return false;
}

}  // namespace

bool HandleGeneratorRowMessage(const PMessage* message, PhraseEditorElement* preview)
{
	if (message == nullptr)
		return false;
	// A drawn rhythm carries no parameter to store here, so it skips Store. The message counts as
	// handled even without a preview.
	if (message->what == kRhythmChangedWhat) {
		if (preview != nullptr && preview->PhraseAt(0) != nullptr) {
			Regenerate(preview, true);
			RecordWorkingCopyStep(kRhythmDrawn);
		}
		return true;
	}
	const RowKind generatorKind = KindOf(message->what, kGeneratorRowCodes);
	const RowKind rhythmKind = KindOf(message->what, kRhythmRowCodes);
	if (generatorKind == kNotARow && rhythmKind == kNotARow)
		return false;
	const bool rhythm = rhythmKind != kNotARow;

	PlacedPhrase* placement = preview != nullptr ? preview->PhraseAt(0) : nullptr;
	Phrase* phrase = placement != nullptr ? placement->GetPhrase() : nullptr;
	Modificator* modificator = phrase == nullptr ? nullptr
		: rhythm                                 ? phrase->GetRhythmGenerator()
												 : phrase->GetGenerator();
	int32 parameter = -1;
	// The code belongs to a panel, so the message is still reported as handled when its target or
	// index is unusable. The index is checked against both limits before it reaches fParams.
	if (modificator == nullptr || message->FindInt32("cont", &parameter) != P_OK || parameter < 0
		|| parameter >= modificator->fCount || parameter >= kModificatorMaxParams)
		return true;

	const RowKind kind = rhythm ? rhythmKind : generatorKind;
	const bool record = Store(kind, message, modificator, parameter);
	// Moving certain rhythm parameters asks for fresh random seeds.
	const bool newSeeds = rhythm && message->what == kRhythmRowCodes.slider
		&& (modificator->fParams[parameter].fFlags & kParamReleaseSeedsOnChange) != 0;
	// This must follow Store, so that the new value is in place when the notes are generated, and
	// precede the recording below.
	Regenerate(preview, !newSeeds);
	if (record) {
		const bool dragged = kind == kSliderRow || kind == kSplitRow;
		RecordWorkingCopyStep(rhythm ? (dragged ? kRhythmDragged : kRhythmChanged)
									 : (dragged ? kGeneratorDragged : kGeneratorChanged));
	}
	return true;
}
