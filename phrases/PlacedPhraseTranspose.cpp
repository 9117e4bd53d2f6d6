// Placed phrases: the transpose amount and mode and moving key sets by them.
#include "PlacedPhrase.h"

#include "KeyInversion.h"
#include "Modificator.h"
#include "PlacementServices.h"

namespace {

// Amounts from this value up leave the stored amount as it is.
constexpr int32 kTransposeLimit = 128;

// Shifts every point of the line generator's pitch line (its first parameter).
void ShiftPitchLine(Modificator* generator, float semitones)
{
	if (generator == nullptr || generator->fCount < 1)
		return;
	if (generator->Envelope(0).fPoints == nullptr)
		return;
	ParamEnvelope* envelope = generator->EditEnvelope(0);
	for (int32 i = 0; i < envelope->fCount; i++)
		envelope->fPoints[i].fValue += semitones;
}

}  // namespace

void PlacedPhrase::SetTranspose(int32 amount, int32 mode)
{
	if (fSource.IsGenerator() && _IsLinePhrase()) {
		// A line moves itself; its notes are then absolute and must not move again.
		if (amount < kTransposeLimit && amount != fTransposeAmount) {
			ShiftPitchLine(fSource.GetGenerator(), (float)(amount - fTransposeAmount));
			fSource.AddFlags(kPhraseRegenerate);
			fTransposeAmount = amount;
		}
		fTransposeMode = kTransposeOff;
	} else {
		if (amount < kTransposeLimit)
			fTransposeAmount = amount;
		if (mode >= 0)
			fTransposeMode = mode;
	}
	if (fTrack != nullptr)
		fTrack->InvalidateAll();
}

void PlacedPhrase::ApplyTranspose(int32 count, int16* keys) const
{
	bool guitar = fTrack != nullptr && fTrack->Kind() == kTrackKindGuitarChords;
	TransposeByInversion(fTransposeMode, fTransposeAmount, count, keys, guitar);
}
