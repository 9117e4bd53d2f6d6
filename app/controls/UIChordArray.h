// A paged grid of the stored chords in twelve columns, one per note: the chords built on it (or
// whose highest note it is), optionally only those that fit a scale, coloured and sorted by view
// options, with buttons that page through the columns together.
#pragma once

#include <memory>
#include <vector>

#include "music/Chord.h"
#include "ui/core/UIBackground.h"

class PMenuItem;
class PMessage;
class Scale;
class UIButton;
class UIButtonArray;
class UICheckBox;
class UIMenuField;
class UIScaleController;
class UIString;

// Construction options.
enum : uint32 {
	kChordArrayConstrainControls = 0x1,
	kChordArrayConstraintLabel = 0x2,
	kChordArrayOptionsMenu = 0x4,
	kChordArrayNarrowCells = 0x8
};

// List flags.
enum : uint32 {
	kChordArraySortByHarmony = 0x1,
	kChordArrayByHighestNote = 0x80
};

// Clicks reach the owner through the grid: its press message with "dataptr" (the cell's Chord
// copy, valid until the next refill), "label" and "enabled", and its release message. All work
// runs on the window's looper thread and in its layout pass.
class UIChordArray : public UIBackground {
public:
	// A negative colouring, list flags, show-all-notes value or chords-per-page index stands for
	// 0; a negative show-header value for 1. Both messages are copied by the grid.
	UIChordArray(PRect frame, const char* name, uint32 options, const PMessage* pressMessage,
		const PMessage* releaseMessage, int32 colouring, int32 listFlags, int32 showAllNotes,
		int32 chordsPerPageIndex, int32 showHeader);
	~UIChordArray() override;

	// The scale is not owned and must outlive its use; the check box and the page stay.
	void SetScale(const Scale* scale, bool constrain);
	void ToggleConstrain();
	void SetColoring(int32 colouring) { fColouring = colouring; }
	void SetListFlags(uint32 flags) { fListFlags = flags; }
	void SetShowAllNotes(int32 on) { fShowAllNotes = on; }
	void SetChordsPerPage(int32 index) { fChordsPerPageIndex = index; }

	void Refill();
	void Refit();
	// The array's own controls post these to HandleMessage: the previous and the next page and
	// the constrain-to-scale check box ("serial"), and a scale chosen in its scale chooser.
	static constexpr uint32 kPreviousWhat = FourCC('P', 'R', 'E', 'V');
	static constexpr uint32 kNextWhat = FourCC('N', 'E', 'X', 'T');
	static constexpr uint32 kConstrainToScaleWhat = FourCC('C', 'A', 'c', 'o');
	static constexpr uint32 kScaleChosenWhat = FourCC('C', 'A', 'S', 'c');
	static bool HandleMessage(void* chordArray, PMessage* message);
	static void OptionChosen(UIMenuField* field, PMenuItem* chosen);

	UIButtonArray* Grid() const { return fGrid; }
	UIButton* PreviousButton() const { return fPreviousButton; }
	UIButton* NextButton() const { return fNextButton; }
	UICheckBox* ConstrainCheckBox() const { return fConstrainCheckBox; }
	UIScaleController* ScaleController() const { return fScaleController; }
	UIMenuField* OptionsField() const { return fOptionsField; }
	UIString* ConstraintLabel() const { return fConstraintLabel; }
	bool IsConstrained() const { return fConstrain; }
	int32 PageOffset() const { return fPageOffset; }
	int32 PageSize() const { return fPageSize; }
	int32 LargestColumn() const { return fLargestColumn; }
	int32 Coloring() const { return fColouring; }
	int32 ChordsPerPageIndex() const { return fChordsPerPageIndex; }

private:
	void _BuildTopRow();
	void _BuildOptionsMenu();
	void _MarkOptions();
	void _RemeasureGrid();

	uint32 fOptions;
	int32 fColouring;
	uint32 fListFlags;
	int32 fShowAllNotes;
	int32 fShowHeader;
	int32 fChordsPerPageIndex;
	const Scale* fScale;
	bool fConstrain;
	std::vector<std::unique_ptr<::Chord>> fHeld;
	int32 fPageSize;
	int32 fLargestColumn;
	int32 fPageOffset;
	UIButtonArray* fGrid;
	UIString* fConstraintLabel;
	UICheckBox* fConstrainCheckBox;
	UIScaleController* fScaleController;
	UIMenuField* fOptionsField;
	UIButton* fPreviousButton;
	UIButton* fNextButton;
	int32 fSerial;
};
