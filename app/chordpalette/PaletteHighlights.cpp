// The Palette view's colours and pressed states, its chord history and the chord suggestions
// behind the colour mode "By Chord Suggestion".
#include <algorithm>

#include "music/ChordSuggestions.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIColor.h"
#include "ui/core/UITheme.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "ChordPaletteContext.h"
#include "PaletteControls.h"

namespace {

// Brings the buttons of a built palette in line with the current chord, the selection and the
// colour mode, without rebuilding them. RefreshPaletteHighlights holds the window's hierarchy lock
// and suspends updates while three passes go over the chord cells, the scale buttons and the note
// headers. SetCurrentChord shifts the chord history and, in suggestion mode, renews the suggestion
// lists from which SuggestionColor shades a cell. It must run before the refresh, which reads its
// results.
constexpr uint32 kGreenHue = 0xFF550000;
constexpr float kWeakestSuggestion = 0.002f;

// Only a value that differs is set, so that unchanged buttons are not drawn again.
void SetValueIfChanged(UIButton* button, int32 value)
{
	if (button != nullptr && button->Value() != value)
		button->SetValue(value);
}

uint32 GreenShade(int32 saturation, int32 value)
{
	// Saturation goes into bits 8 to 15 and value into bits 0 to 7. The masks cut off anything
	// above 255, so callers must stay in range.
	return PackedHSVToRGB(kGreenHue | (uint32)(saturation & 0xFF) << 8 | (uint32)(value & 0xFF));
}

uint32 WeightOf(const PaletteSuggestions& list, uint32 mask)
{
	// Compares whole pitch class sets, so a chord's root and name play no part. A chord that is
	// not listed weighs 0.
	for (int32 i = 0; i < list.count; i++) {
		if (list.records[i].fPitchClassSet == mask)
			return (uint32)list.records[i].fWeight;
	}
	return 0;
}

bool HasPitchClasses(const Chord& chord, const bool* notes)
{
	// The chord may have further notes. An empty selection would fit any chord, but the note mode
	// is set only while some note is selected.
	for (int32 p = 0; p < 12; p++) {
		if (notes[p] && chord.FindPitchIndex(p) < 0)
			return false;
	}
	return true;
}

// Whether some scale is selected and every selected one is valid and holds.
template <typename Holds>
bool SelectedScalesHold(const PaletteViewData& data, Holds holds)
{
	bool anyScaleSelected = false;
	for (int32 k = 0; k < kPaletteScaleCount; k++)
		anyScaleSelected = anyScaleSelected || data.selectedScales[k];
	// Without this test the loop below would find nothing to object to and report true.
	if (!anyScaleSelected)
		return false;
	for (int32 k = 0; k < kPaletteScaleCount; k++) {
		// Validity is tested before holds is called, so holds sees scales 1 and up only when they
		// are valid.
		if (data.selectedScales[k] && ((k > 0 && !data.scales[k].IsValid()) || !holds(k)))
			return false;
	}
	return true;
}

}  // namespace

uint32 CommonNotesColor(const Chord* current, const Chord& cell)
{
	// At least 1, since n divides below.
	const int32 n = current != nullptr && current->GetNoteCount() > 0 ? current->GetNoteCount() : 1;
	const int32 k = std::min(CountCommonPitchClasses(current, &cell), n);
	// More common notes give a stronger, darker green. With a current chord of three notes the
	// integer steps are 50 and 26: one common note gives saturation 50 and value 204, three give
	// 150 and 152. The result 0 stands for no shade.
	return k == 0 ? 0 : GreenShade((150 / n) * k, 230 - (80 / n) * k);
}

void ChordPaletteContext::RefreshPaletteHighlights()
{
	UIWindow* window = fData.root != nullptr ? fData.root->Window() : nullptr;
	if (window != nullptr) {
		// When the lock cannot be taken, nothing is changed, since the buttons may not be touched
		// without it.
		if (!window->LockHierarchy())
			return;
		window->EnableUpdates(false, false, true);
	}
	_RefreshChordCells(window != nullptr ? WindowTheme(window) : nullptr);
	_RefreshScaleButtons();
	_RefreshNoteHeaders();
	if (window != nullptr) {
		// Updates come back on while the lock is still held, in the reverse order of the start.
		window->EnableUpdates(true, false, true);
		window->UnlockHierarchy();
	}
}

void ChordPaletteContext::_RefreshChordCells(const UITheme* theme)
{
	const Chord* current = fData.currentChord;
	const int32 mode = fData.selectionMode;
	// Without a window there is no theme, and the button keeps the colour it has.
	auto defaultFace = [&](UIButton* button) {
		if (theme != nullptr)
			button->SetColor(theme->buttonShade);
	};
	for (int32 i = 0; i < fData.nodes.CountItems(); i++) {
		PaletteNode* node = (PaletteNode*)fData.nodes.ItemAt(i);
		UIButton* button = node->button;
		// Skips nodes that are not chord cells, and chords that went into an overflow field and so
		// have no button.
		if (node->kind <= 0 || button == nullptr)
			continue;
		Chord& chord = node->chord;
		SetValueIfChanged(button, 0);
		// Set before the test for the current chord, so in these two modes that cell gets its
		// colour too.
		if (fData.colorMode == kPaletteColorHarmony)
			button->SetColor(chord.GetHarmonyColor());
		else if (fData.colorMode == kPaletteColorTonality)
			button->SetColor(chord.GetColor());
		// Compares root and name, where _ChooseChord compares notes: another name for the same
		// notes is not shown as pressed. The current cell skips the shading and highlighting
		// below.
		if (current != nullptr && chord.HasSameRootAndName(*current)) {
			SetValueIfChanged(button, 1);
			continue;
		}
		switch (fData.colorMode) {
			case kPaletteColorCommonNotes:
			case kPaletteColorSuggestion: {
				const uint32 colour = fData.colorMode == kPaletteColorCommonNotes
					? CommonNotesColor(current, chord)
					: SuggestionColor(chord);
				if (colour == 0)
					defaultFace(button);
				else
					button->SetColor(colour);
				break;
			}
			default:
				// Reached in the other colour modes, where the highlight for the selected scales
				// or notes replaces any harmony or tonality colour set above.
				if (mode == kPaletteSelectScales) {
					if (SelectedScalesHold(fData,
							[&](int32 k) { return fData.scales[k].ContainsChord(chord); }))
						button->SetColor(kPaletteHighlightColour);
				} else if (mode == kPaletteSelectNotes) {
					if (HasPitchClasses(chord, fData.selectedNotes))
						button->SetColor(kPaletteHighlightColour);
				}
				break;
		}
	}
}

void ChordPaletteContext::_RefreshScaleButtons()
{
	const Chord* current = fData.currentChord;
	for (int32 k = 0; k < kPaletteScaleCount; k++) {
		UIButton* button = fData.scaleButtons[k];
		const Scale& scale = fData.scales[k];
		// Only scales after the first can be switched off here for being invalid.
		if (k > 0 && !scale.IsValid()) {
			SetValueIfChanged(button, 0);
			continue;
		}
		switch (fData.selectionMode) {
			case kPaletteSelectScales:
				SetValueIfChanged(button, fData.selectedScales[k] ? 1 : 0);
				break;
			case kPaletteSelectNotes: {
				// A scale lights up when it contains all selected notes; one note outside it is
				// enough to switch it off.
				bool all = true;
				for (int32 p = 0; p < 12; p++)
					all = all && (!fData.selectedNotes[p] || scale.Contains(p));
				SetValueIfChanged(button, all ? 1 : 0);
				break;
			}
			case kPaletteSelectChord:
				SetValueIfChanged(button,
					current != nullptr && scale.ContainsChord(*current) ? 1 : 0);
				break;
			// With nothing selected the scale buttons keep their values, whereas
			// _RefreshNoteHeaders switches its buttons off.
			default:
				break;
		}
	}
}

void ChordPaletteContext::_RefreshNoteHeaders()
{
	const Chord* current = fData.currentChord;
	PaletteNode* top = fData.topNode;
	for (int32 b = 0; top != nullptr && b < top->children.CountItems(); b++) {
		PaletteNode* header =
			(PaletteNode*)((PaletteNode*)top->children.ItemAt(b))->children.ItemAt(0);
		if (header == nullptr)
			continue;
		const int32 p = header->pitch % 12;
		bool on = false;
		switch (fData.selectionMode) {
			case kPaletteSelectScales:
				on =
					SelectedScalesHold(fData, [&](int32 k) { return fData.scales[k].Contains(p); });
				break;
			case kPaletteSelectNotes:
				on = fData.selectedNotes[p];
				break;
			case kPaletteSelectChord:
				on = current != nullptr && current->FindPitchIndex(p) >= 0;
				break;
			default:
				break;
		}
		// A header whose button has not been made is accepted, as SetValueIfChanged ignores null.
		SetValueIfChanged(header->button, on ? 1 : 0);
	}
}

void ChordPaletteContext::SetCurrentChord(const Chord& chord)
{
	// The oldest entry has to move first. With history A, B and current chord C, setting D leaves
	// B, C and D; in another order a chord would be overwritten before it was passed on.
	fChordBeforePrevious = fPreviousChord;
	if (fData.currentChord != nullptr) {
		fPreviousChord = *fData.currentChord;
		*fData.currentChord = chord;
	}
	if (fData.colorMode == kPaletteColorSuggestion)
		UpdateSuggestions();
}

void ChordPaletteContext::UpdateSuggestions()
{
	const Chord* current = fData.currentChord;
	if (current == nullptr)
		return;
	// fSuggestions[n - 1] holds the suggestions that follow from the last n chords, which are
	// passed oldest first. SuggestionColor relies on this order for its weighting.
	PaletteSuggestions& three = *fSuggestions[2];
	three.count = SuggestChordsFromThreeChords(&fChordBeforePrevious, &fPreviousChord, current,
		kPaletteSuggestionCapacity, three.records, &three.total, &three.normaliser);
	PaletteSuggestions& two = *fSuggestions[1];
	two.count = SuggestChordsFromTwoChords(&fPreviousChord, current, kPaletteSuggestionCapacity,
		two.records, &two.total, &two.normaliser);
	PaletteSuggestions& one = *fSuggestions[0];
	one.count = SuggestChordsFromOneChord(current, kPaletteSuggestionCapacity, one.records,
		&one.total, &one.normaliser);
}

uint32 ChordPaletteContext::SuggestionColor(const Chord& chord) const
{
	const uint32 mask = chord.GetPitchClassMask();
	auto ratio = [mask](const PaletteSuggestions& list) {
		// A list with normaliser 0 counts as 0 instead of dividing by zero.
		return list.normaliser > 0 ? (float)WeightOf(list, mask) / (float)list.normaliser : 0.0f;
	};
	// The strongest of the three lists decides, and longer histories count double and triple.
	// Ratios of 0.1, 0.25 and 0.1 become 0.1, 0.5 and 0.3, so strength is 0.5, which gives
	// saturation 75 and value 190.
	float strength = ratio(*fSuggestions[0]);
	strength = std::max(strength, 2 * ratio(*fSuggestions[1]));
	strength = std::max(strength, 3 * ratio(*fSuggestions[2]));
	if (strength < kWeakestSuggestion)
		return 0;
	// The factors can lift the strength above 1; the cap keeps saturation at 150 or less and value
	// at 150 or more.
	strength = std::min(strength, 1.0f);
	return GreenShade((int32)(150 * strength), 230 - (int32)(80 * strength));
}
