// Filling structure lines from song-form patterns.
#include "FormFill.h"

#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/ProgramRandom.h"

#include "StructureUnit.h"
#include "Track.h"

namespace {

// What one fill needs, passed unchanged down the unit tree. Both entry points initialise it by
// position, so the order of the fields matters. A null fMaker means the pattern is read from
// fText.
struct FillRequest {
	Track* fTrack;
	int32 fOverlap;
	bool fLinkRepeats;
	int32 fPermutation;
	FormPatternMaker fMaker;
	const char* fText;
	int32 fLetterCount;
	const Phrase* const* fPhrases;
	const int32* fLengths;
	int32 fVariantCount;
	const Modificator* const* fVariations;
	int32 fFitMode;
	int32 fDown;
	int32 fUp;
};

void RenderWholeSong(Track* track, bool invalidate)
{
	if (invalidate)
		track->Invalidate(0, kTrackRangeEnd);
	track->Render(0, kTrackRangeEnd, track->CurrentEventBuffer());
}

// Renders at once, because the loops in FitUnderKey read the placement's keys again after every
// step.
void Transpose(Track* track, PlacedPhrase* placement, int32 step, int32 mode)
{
	placement->SetTranspose(placement->GetTranspose() + step, mode);
	RenderWholeSong(track, true);
}

// Moves the placement's transposition until its resolved keys lie under the fit key. A
// placement whose keys do not move (no resolved notes) stops after kMaxFitSteps steps.
void FitUnderKey(Track* track, PlacedPhrase* placement, int32 fitKey, int32 lowestKey,
	int32 transposeMode, int32 finalMode)
{
	RenderWholeSong(track, false);
	// Too high: steps down until the highest key is at the fit key or under it.
	if (placement->GetHighestKey() > fitKey) {
		for (int32 i = 0; i < kMaxFitSteps && placement->GetHighestKey() > fitKey; i++)
			Transpose(track, placement, -1, transposeMode);
	} else if (lowestKey >= 0) {
		for (int32 i = 0; i < kMaxFitSteps && placement->GetLowestKey() < lowestKey; i++)
			Transpose(track, placement, 1, transposeMode);
	} else {
		// With no lowest key given, climbs until the highest key reaches the fit key, then takes
		// one step back. With fit key 72 and semitone steps, a highest key of 69 goes up to 72 and
		// ends at 71.
		for (int32 i = 0; i < kMaxFitSteps && placement->GetHighestKey() < fitKey; i++)
			Transpose(track, placement, 1, transposeMode);
		Transpose(track, placement, -1, finalMode);
	}
}

int32 RandomTranspose(int32 down, int32 up)
{
	// The masked value divided by 32767.0 runs from 0 to 1 inclusive, so both ends can occur. With
	// down 5 and up 7, 0 gives -5, 16384 gives -5 + 6 = 1 and 32767 gives 7.
	return -down + int32(double(Random() & 0x7FFF) / 32767.0 * double(down + up));
}

int32 LetterLength(const FillRequest& request, int32 letter)
{
	return request.fLengths[letter - 1];
}

// Clears the line, gets its pattern from the maker or the text, then places one phrase per step. A
// pattern is a run of byte pairs, a letter counted from 1 and a variant, ended by a letter of 0.
void FillLine(StructureUnit* line, const FillRequest& request, int32 lowestKey, int32 transposeMode)
{
	Track* track = request.fTrack;
	PlacedPhrase* firsts[kMaxFormFillLetters + 1] = {};
	int32 start = line->fStart;
	int32 length = line->fLength;
	track->RemovePhrasesInRange(start, start + length);

	uint8 pattern[kFormPatternSize];
	pattern[0] = 0;
	if (request.fMaker != nullptr) {
		request.fMaker(pattern, length, request.fOverlap, request.fLetterCount,
			request.fVariantCount, request.fLengths);
	} else {
		ReadFormText(request.fText, length, request.fOverlap, request.fLetterCount,
			request.fVariantCount, request.fLengths, pattern);
	}
	if (request.fLetterCount >= 2 && request.fPermutation >= 1)
		PermuteFormLetters(pattern, request.fLetterCount, request.fPermutation);

	bool fromText = request.fMaker == nullptr;
	// 64 bits wide, so that adding lengths cannot overflow before the range check in the loop; it
	// is narrowed to int32 only after that check.
	int64 position = start;
	for (int32 i = 0; i < kMaxFormSteps && pattern[2 * i] != 0; i++) {
		// A letter that fails the test below ends the whole line, not just its own step. The test
		// also keeps the index into firsts in range, as UsableRequest limits the letter count.
		int32 letter = pattern[2 * i];
		int32 variant = pattern[2 * i + 1];
		// A maker may write letters the caller has no phrase for; they are not placed.
		if (letter > request.fLetterCount || request.fPhrases[letter - 1] == nullptr
			|| position > kTrackRangeEnd)
			break;
		PlacedPhrase* placement = new PlacedPhrase(request.fPhrases[letter - 1]);
		bool linked = false;
		if (request.fLinkRepeats && firsts[letter] != nullptr)
			linked = placement->SetLinkedOriginal(firsts[letter], kLinkGhost);
		bool withVariant = variant >= 1 && variant <= request.fVariantCount
			&& request.fVariations != nullptr && request.fVariations[variant - 1] != nullptr;
		// In a line read from text, a repeat that was linked gets no variation of its own; a
		// maker's repeats get theirs even when linked.
		if (withVariant && !(fromText && linked))
			placement->AddVariation(*request.fVariations[variant - 1], -1);

		// A placement from text joins the track before its random transposition, one from a maker
		// after it.
		if (fromText)
			track->AddPhrase(placement, int32(position));
		if (request.fFitMode == kFormFitRandom)
			placement->SetTranspose(RandomTranspose(request.fDown, request.fUp), transposeMode);
		if (!fromText)
			track->AddPhrase(placement, int32(position));
		// From 2 upwards the fit mode is itself the fit key. The placement must already be on the
		// track here, as fitting renders the track to learn its keys.
		if (request.fFitMode >= 2) {
			FitUnderKey(track, placement, request.fFitMode, lowestKey, transposeMode,
				fromText ? transposeMode : 1);
			if (!fromText) {
				track->RemovePhrase(placement, false, true);
				track->AddPhrase(placement, int32(position));
			}
		}
		// The first placement of a letter is the one that its later repeats link to.
		if (firsts[letter] == nullptr)
			firsts[letter] = placement;
		position += LetterLength(request, letter) - request.fOverlap;
	}
}

// Finds the lines to fill: units down to verse depth pass the request to their real children,
// fragments and deeper units hand it up to their parent, and depths between are filled. Without
// keepCallerKeys, each step down to a child replaces the lowest key with -1 (none) and the
// transpose mode with 1.
void Fill(StructureUnit* unit, const FillRequest& request, int32 lowestKey, int32 transposeMode,
	bool keepCallerKeys)
{
	if (unit == nullptr || !unit->IsReal())
		return;
	if (unit->fDepth <= kUnitDepthVerse) {
		for (int32 i = 0; i < unit->CountChildren(); i++) {
			StructureUnit* child = unit->ChildAt(i);
			if (child->IsReal()) {
				Fill(child, request, keepCallerKeys ? lowestKey : -1,
					keepCallerKeys ? transposeMode : 1, keepCallerKeys);
			}
		}
		return;
	}
	if (unit->fDepth >= kUnitDepthFragment) {
		if (unit->Parent() != nullptr)
			Fill(unit->Parent(), request, lowestKey, transposeMode, keepCallerKeys);
		return;
	}
	FillLine(unit, request, lowestKey, transposeMode);
}

bool UsableRequest(const FillRequest& request)
{
	if (request.fTrack == nullptr || request.fPhrases == nullptr || request.fLengths == nullptr
		|| request.fLetterCount < 1 || request.fLetterCount > kMaxFormFillLetters)
		return false;
	// Only lengths are checked here; a null phrase is accepted and ends the line when FillLine
	// meets it.
	for (int32 k = 0; k < request.fLetterCount; k++) {
		if (request.fLengths[k] <= 0)
			return false;
	}
	return true;
}

}  // namespace

// Reads letters, each with an optional variant digit, and starts the text again until the length
// is used up. "AB2" with two letters of length 4, two variants, no overlap and length 12 gives A,
// B with variant 2, A. The pattern needs room for 2 * kMaxFormSteps + 1 bytes.
void ReadFormText(const char* text, int32 length, int32 overlap, int32 letterCount,
	int32 variantCount, const int32* lengths, uint8* pattern)
{
	pattern[0] = 0;
	if (text == nullptr || lengths == nullptr || letterCount < 1)
		return;
	const char* p = text;
	auto skipBlanks = [&]() {
		while (*p == ' ')
			p++;
		if (*p == '\0') {
			p = text;
			while (*p == ' ')
				p++;
		}
	};
	int64 position = 0;
	int32 steps = 0;
	while (position < length && steps < kMaxFormSteps) {
		skipBlanks();
		char c = *p;
		// A character that is not a usable letter counts as the first letter.
		int32 letter = 1;
		if (c >= 'A' && c < 'A' + letterCount)
			letter = c - 'A' + 1;
		// Never steps past the terminator, which is still current here when the text holds nothing
		// but blanks.
		if (c != '\0')
			p++;
		// A phrase that would run over the end is left out, and the pattern stops there.
		if (position + lengths[letter - 1] > length)
			break;
		int32 variant = kNoFormVariant;
		bool stop = false;
		char next = *p;
		if (next == ' ') {
			p++;
		} else if (next == '\0') {
			p = text;
		} else if (next >= 'A' && next < 'A' + letterCount) {
			// The next letter: read at the next step.
		} else {
			// Anything else right after a letter is taken as its variant. If it is no digit from 1
			// to variantCount, the letter is still written, without a variant, and reading ends:
			// "A5B" with three variants gives a single A.
			p++;
			int32 digit = next - '0';
			if (digit >= 1 && digit <= variantCount)
				variant = digit;
			else
				stop = true;
		}
		pattern[2 * steps] = uint8(letter);
		pattern[2 * steps + 1] = uint8(variant);
		steps++;
		// Ends the pattern after every step, so that each way out of the loop leaves it
		// terminated.
		pattern[2 * steps] = 0;
		position += lengths[letter - 1] - overlap;
		if (stop)
			break;
	}
}

void FillUnitWithFormPattern(StructureUnit* unit, Track* track, int32 overlap, bool linkRepeats,
	int32 permutation, FormPatternMaker maker, int32 letterCount, const Phrase* const* phrases,
	const int32* lengths, int32 variantCount, const Modificator* const* variations, int32 fitMode,
	int32 down, int32 up, int32 lowestKey, int32 transposeMode)
{
	FillRequest request = {track, overlap, linkRepeats, permutation, maker, nullptr, letterCount,
		phrases, lengths, variantCount, variations, fitMode, down, up};
	if (maker == nullptr || !UsableRequest(request))
		return;
	Fill(unit, request, lowestKey, transposeMode, false);
}

// Unlike the fill with a maker, this keeps the caller's lowest key and transpose mode for every
// line below the unit.
void FillUnitWithFormText(StructureUnit* unit, Track* track, int32 overlap, bool linkRepeats,
	int32 permutation, const char* text, int32 letterCount, const Phrase* const* phrases,
	const int32* lengths, int32 variantCount, const Modificator* const* variations, int32 fitMode,
	int32 down, int32 up, int32 lowestKey, int32 transposeMode)
{
	FillRequest request = {track, overlap, linkRepeats, permutation, nullptr, text, letterCount,
		phrases, lengths, variantCount, variations, fitMode, down, up};
	if (text == nullptr || !UsableRequest(request))
		return;
	Fill(unit, request, lowestKey, transposeMode, true);
}

bool IsBelowRoot(const StructureUnit* unit)
{
	return unit != nullptr && unit->fDepth > 0;
}
