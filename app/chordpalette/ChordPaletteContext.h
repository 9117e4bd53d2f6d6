// The chord palette's context "chordpopup": the Palette view's data and its chord history and
// suggestion lists, the view's build, handlers and highlighting, and its MIDI chord entry.
#pragma once

#include <atomic>
#include <memory>

#include "framework/PContext.h"
#include "framework/PList.h"
#include "framework/PPoint.h"
#include "music/Chord.h"
#include "music/ChordSuggestions.h"
#include "music/Scale.h"
#include "ui/core/UIInputEvent.h"

#include "PaletteNodes.h"

class PMessage;
class UIButton;
class UIElement;
class UIMenuField;
struct UITheme;
class UIWindow;

// What the Palette view highlights.
enum : int32 {
	kPaletteSelectNone = 0,
	kPaletteSelectScales = 1,
	kPaletteSelectNotes = 2,
	kPaletteSelectChord = 3
};

// Colour modes of the Palette view (the List and Scale Degrees views use the first three).
enum : int32 {
	kPaletteColorNone = 0,
	kPaletteColorHarmony = 1,
	kPaletteColorTonality = 2,
	kPaletteColorCommonNotes = 3,
	kPaletteColorSuggestion = 4
};

constexpr int32 kPaletteSuggestionCapacity = 256;

// The Palette view's fields. The atomics are read by the MIDI listener on the MIDI input
// thread; everything else belongs to the palette window's threads.
struct PaletteViewData {
	UIElement* root = nullptr;
	Chord* currentChord = nullptr;
	UIMenuField* previewField = nullptr;
	std::atomic<int32> midiIn{1};
	int32 previewMode = 2;
	int32 colorMode = 2;
	int32 complexity = 2;
	int32 playRootPosition = 0;
	int32 maxColumns = 10;
	int32 maxRows = 5;
	int32 builtComplexity = 0;
	int32 scaleCount = 0;
	Scale scales[kPaletteScaleCount];
	UIButton* scaleButtons[kPaletteScaleCount] = {};
	PList nodes;
	PaletteNode* topNode = nullptr;
	bool scalePitches[12] = {};
	Scale* previousScale = nullptr;
	Scale* nextScale = nullptr;
	int32 selectionMode = kPaletteSelectNone;
	bool selectedScales[kPaletteScaleCount] = {};
	bool selectedNotes[12] = {};
	std::atomic<int32> midiHighMark{0};
	// 1 while the Palette view is the window's content.
	std::atomic<int32> shown{0};
};

// One suggestion list: the records, their count and the routine's two figures.
struct PaletteSuggestions {
	ChordSuggestion records[kPaletteSuggestionCapacity];
	int32 count = 0;
	int32 total = 0;
	int32 normaliser = 0;
};

// The colour "By Common Notes" gives a cell against the current chord; 0 for none in common.
uint32 CommonNotesColor(const Chord* current, const Chord& cell);

// Lives from the palette window's first build to the end of the program (DestroyChordPalette).
// Every member runs on the palette window's threads unless it says otherwise.
class ChordPaletteContext : public Context {
public:
	ChordPaletteContext(Context* parent, const char* name);
	~ChordPaletteContext() override;

	PaletteViewData& ViewData() { return fData; }
	const PaletteViewData& ViewData() const { return fData; }
	const Chord& PreviousChord() const { return fPreviousChord; }
	const Chord& ChordBeforePrevious() const { return fChordBeforePrevious; }
	const PaletteSuggestions& Suggestions(int32 contextChords) const;

	// The view switch's show and the view's (re)build; the build returns null when it cannot
	// take the window's hierarchy lock.
	UIElement* ShowPaletteView(Chord* chord, Scale* scale, Scale* previousScale, Scale* nextScale,
		void* owner);
	UIElement* BuildPaletteView(bool firstBuild);
	void SetShown(bool shown) { fData.shown.store(shown ? 1 : 0); }
	// The view's elements are about to be deleted with the window's content: the buttons the
	// nodes name are forgotten.
	void ForgetView(UIElement* content);

	void LayoutPaletteGrid(PaletteNode* top);
	void RefreshPaletteHighlights();
	void SetCurrentChord(const Chord& chord);
	void UpdateSuggestions();
	// 0 for no colour.
	uint32 SuggestionColor(const Chord& chord) const;

	// The message callback of the view's controls (cookie: the context).
	static bool OnPaletteMessage(void* cookie, PMessage* message);
	// The scale selectors' press callback: a right click opens the scale menu.
	static bool OnScaleSelectorPress(UIButton* button, const UIMouseEvent& event);
	// The cells' mouse-up handler (cookie: the context's view data).
	static bool OnChordCellRelease(UIElement* element, const UIMouseEvent& event, void* cookie);
	// The MIDI listener (MIDI input thread; cookie unused: the live context is looked up).
	static bool OnMidiInput(void* cookie);

private:
	void _BuildOptionRow();
	void _BuildScaleRow();
	void _BuildGrid();
	// The scrolled grid of the view, null before it is built.
	UIElement* _Grid() const;
	UIElement* _MakeBandRow(PaletteNode* band);
	UIElement* _MakeGroupBox(PaletteNode* group, int32 position, UIElement** column);
	UIButton* _MakeCell(PaletteNode* cell);
	UIElement* _MakeOverflowField(PaletteNode* group);
	void _SelectScale(int32 index, bool on, bool together);
	void _SelectNote(int32 note, int32 state, bool together);
	void _ChooseChord(const Chord& chord, PMessage* message, bool fromOverflow);
	// The items of a scale selector's menu, which _RunScaleMenu builds and answers itself: a
	// base note ("note"), a scale by its item's label, the previous or next scale, no scale.
	static constexpr uint32 kMenuNoteWhat = FourCC('n', 'o', 't', 'e');
	static constexpr uint32 kMenuScaleWhat = FourCC('s', 'c', 'a', 'l');
	static constexpr uint32 kMenuPreviousWhat = FourCC('P', 'r', 'e', 'v');
	static constexpr uint32 kMenuNextWhat = FourCC('N', 'e', 'x', 't');
	static constexpr uint32 kMenuClearWhat = FourCC('N', 'o', 'n', 'e');
	bool _RunScaleMenu(UIButton* button, int32 index);
	// The steps of RefreshPaletteHighlights, with the window's hierarchy locked: the chord
	// cells' colours and pressed states, the scale selectors' and the note headers'.
	void _RefreshChordCells(const UITheme* theme);
	void _RefreshScaleButtons();
	void _RefreshNoteHeaders();

	PaletteViewData fData;
	std::unique_ptr<PaletteSuggestions> fSuggestions[3];
	Chord fPreviousChord;
	Chord fChordBeforePrevious;
	Chord fDefaultChord;
};
