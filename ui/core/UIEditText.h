// The text model of the in-place edit box: one line of UTF-8 with a caret, a selection and the
// editing keys. It knows nothing of windows; the box feeds it keys and draws what it holds.
#pragma once

#include <string>

#include "framework/PTypes.h"

#include "UIInputEvent.h"

// Key codes and modifier bits the window delivers with its key messages.
enum : int32 {
	kKeyHome = 1,
	kKeyEnd = 4,
	kKeyBackspace = 8,
	kKeyTab = 9,
	kKeyEnter = 10,
	kKeyEscape = 27,
	kKeyLeft = 28,
	kKeyRight = 29,
	kKeyUp = 30,
	kKeyDown = 31,
	kKeyDelete = 127,
};

class UIEditText {
public:
	// Longest text the box holds, in bytes; typing and pasting beyond it is cut at a character.
	static constexpr size_t kMaxBytes = 64 * 1024;

	// What a key did, so that the box knows whether to redraw or to tell its owner.
	enum KeyResult {
		kKeyIgnored,
		kKeyMoved,
		kKeyEdited,
		kKeyCopy,
		kKeyCut,
		kKeyPaste
	};

	UIEditText() = default;

	const std::string& Text() const { return fText; }
	// Replaces the text (cut at kMaxBytes and at a character; bytes that are not UTF-8 are
	// kept as they are) and puts the caret at its end without a selection.
	void SetText(const char* text);

	// Byte offsets; the selection runs between the anchor and the caret.
	size_t Caret() const { return fCaret; }
	size_t Anchor() const { return fAnchor; }
	bool HasSelection() const { return fCaret != fAnchor; }
	size_t SelectionStart() const { return fCaret < fAnchor ? fCaret : fAnchor; }
	size_t SelectionEnd() const { return fCaret < fAnchor ? fAnchor : fCaret; }
	std::string SelectedText() const;
	void SelectAll();
	// Offsets are moved to the character boundary at or before them.
	void Select(size_t anchor, size_t caret);
	void SetCaret(size_t offset, bool extend);

	// Inserts UTF-8 text at the caret in place of the selection; control characters are
	// dropped. Returns false when nothing changed.
	bool Insert(const char* text);
	bool DeleteSelection();

	// One key press. Characters arrive through Insert, not here. Copy, cut and paste are only
	// reported: the box owns the clipboard, takes the selection and then deletes it for a cut.
	KeyResult HandleKey(int32 key, UIModifier modifiers);

private:
	size_t _Boundary(size_t offset) const;
	size_t _PreviousWord(size_t offset) const;
	size_t _NextWord(size_t offset) const;
	void _Move(size_t offset, bool extend);

	std::string fText;
	size_t fCaret = 0;
	size_t fAnchor = 0;
};
