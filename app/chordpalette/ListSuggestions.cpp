// The List view's chord suggestions for a section: the chords likely to follow the chords of
// the sections before it.
#include <algorithm>
#include <cstring>

#include "composition/Composition.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIString.h"

#include "ChordPalette.h"
#include "ChordPreview.h"
#include "PaletteControls.h"
#include "PaletteViews.h"

namespace {

// Limits the row, not the search: the buffer may receive more suggestions than are shown.
constexpr int32 kSuggestionButtonsShown = 8;
const char* const kSuggestionRowName = "suggestions";

UIButton* MakeSuggestionButton(Chord& chord)
{
	const char* label =
		chord.GetDisplayName(kNotationProgression, nullptr, true, chord.HasOctave());
	UIButton* button = new UIButton(PRect(0, 0, 1, 1), chord.GetName(), label, nullptr,
		ChordPalette::OnSuggestionPressed);
	// Stores the address, not a copy. The chord must therefore stay in place while the button can
	// be pressed, which is why the callers pass entries of suggestionBuffer and not locals.
	button->SetUserData(&chord);
	button->SetSizing(77, 77, 16, 16, UI_SIZE_FIXED, 0);
	button->SetStyle(kButtonToggle);
	button->SetMouseUpHandler(ChordPalette::OnChordButtonUp, &ChordPalette::state);
	button->SetHelpText(chord.GetLongDisplayName(kNotationProgression, nullptr));
	return button;
}

}  // namespace

namespace ChordPalette {

void AddSuggestions(UIElement* root)
{
	root->AddChildren(MakeSpacer(1, 10, UI_SIZE_FIXED),
		new UIString("Chord Suggestions:", nullptr, kThemeContrastText));
	Chord c1, c2, c3;
	{
		// Section access ends with this block; the searches below work on the local chords without
		// it.
		TargetSectionAccess access;
		if (access.Section() != nullptr)
			access.SectionComposition()->GetPrecedingChords(access.Section(), &c1, &c2, &c3);
	}
	// The longest context is searched first and each search appends to the last. If three chords
	// yield 5 suggestions, the two-chord search writes from index 5 with 5 fewer places. As the
	// row shows the first eight, matches on more chords come before the rest.
	int32 n = 0;
	if (c1.GetNoteCount() > 0 && c2.GetNoteCount() > 0 && c3.GetNoteCount() > 0)
		n = SuggestChordsFromThreeChords(&c1, &c2, &c3, kSuggestionBufferSize, suggestionBuffer,
			nullptr, nullptr);
	if (c2.GetNoteCount() > 0 && c3.GetNoteCount() > 0)
		n += SuggestChordsFromTwoChords(&c2, &c3, kSuggestionBufferSize - n, suggestionBuffer + n,
			nullptr, nullptr);
	if (c3.GetNoteCount() > 0)
		n += SuggestChordsFromOneChord(&c3, kSuggestionBufferSize - n, suggestionBuffer + n,
			nullptr, nullptr);
	if (n <= 0) {
		root->AddChild(new UIString("<none>", nullptr, kThemeContrastText));
		return;
	}
	UIElement* row = new UIElement(UI_LAYOUT_ROW, kSuggestionRowName, 0, 0);
	for (int32 i = 0; i < std::min(n, kSuggestionButtonsShown); i++)
		row->AddChild(MakeSuggestionButton(suggestionBuffer[i].fChord));
	root->AddChild(row);
}

bool OnSuggestionPressed(UIButton* button, const UIMouseEvent& event)
{
	ClearSuggestionHighlights();
	button->SetValue(1);
	// Points into suggestionBuffer, which the rebuild fills anew, so the chord is copied into the
	// current one before that.
	const Chord* suggested = (const Chord*)button->UserData();
	if (suggested == nullptr || state.currentChord == nullptr)
		return true;
	*state.currentChord = *suggested;
	const int32 mode = state.previewMode.load();
	if (event.IsPrimary() && mode > 0)
		PlayChordPreview(PreviewFlags(), state.currentChord, &state.currentScale);
	// The rebuild below takes this button away, so its release never comes: the suggestion
	// rings for the ring-on time.
	PreviewCounter::ArmStop(mode);
	(void)BuildListView(false);
	// Works from the state alone: the rebuild has retired the pressed button, so neither it nor
	// its user data is used from here on.
	DeliverChord(nullptr);
	return true;
}

}  // namespace ChordPalette
