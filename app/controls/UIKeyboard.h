// A piano keyboard of whole octaves that shows marked notes, one highlighted note and one root
// note, maps points to notes, and on an editable keyboard toggles a note's mark when clicked.
#pragma once

#include "ui/core/UIElement.h"

class PList;

class UIKeyboard : public UIElement {
public:
	static constexpr int32 kNoteCount = 128;
	static constexpr uint8 kNoNote = 255;

	// Owners pass (0, 35, 48, false) for the chord chooser, (0, 11, 48, true) for the scale
	// editor and (0, 12, 48, true) for the chord editor.
	UIKeyboard(int32 lowestNote, int32 highestNote, int32 keyHeight, bool editable);
	~UIKeyboard() override;

	void Draw(PBitmap* target) override;
	void MouseDown(const UIMouseEvent& event) override;
	void MouseUp(const UIMouseEvent& event) override;
	void CalcPreferredSize() override;

	// Both resize the element to whole octaves (its width follows; its left edge stays).
	void SetKeyHeight(int32 height);
	// The chord chooser calls the key height its key width.
	void SetKeyWidth(int32 width) { SetKeyHeight(width); }
	void SetNoteRange(int32 lowest, int32 highest);

	// Marks: note in 0 .. 127 (others are ignored).
	void SetMarked(int32 note, bool marked);
	bool IsMarked(int32 note) const;
	void ClearMarks();
	// Appends every marked note number, ascending, as the list item itself.
	void CollectMarked(PList* list) const;
	// Neither invalidates: owners call SetMarked or ClearMarks in the same update.
	void SetHighlightNote(int32 note, bool on);
	void SetRootNote(int32 note, bool on);
	int32 HighlightNote() const { return fHighlightNote; }
	int32 RootNote() const { return fRootNote; }

	// The note under a point relative to the element's left-top, or 255.
	int32 NoteAt(float x, float y) const;

	int32 KeyHeight() const { return fKeyHeight; }
	int32 WhiteKeyWidth() const { return fWhiteKeyWidth; }
	int32 BlackKeyWidth() const { return fBlackKeyWidth; }
	int32 BlackKeyLength() const { return fBlackKeyLength; }
	int32 LowestNote() const { return fLowestNote; }
	int32 HighestNote() const { return fHighestNote; }
	bool IsEditable() const { return fEditable; }

private:
	uint32 _KeyColor(int32 note, bool black) const;
	void _FitWidth();

	uint8 fMarks[kNoteCount];
	uint8 fHighlightNote;
	uint8 fRootNote;
	int32 fWhiteKeyWidth;
	int32 fBlackKeyWidth;
	int32 fBlackKeyLength;
	uint32 fMarkedWhite, fMarkedBlack;
	uint32 fHighlightWhite, fHighlightBlack;
	uint32 fRootWhite, fRootBlack;
	int32 fLowestNote;
	int32 fHighestNote;
	int32 fKeyHeight;
	bool fEditable;
};
