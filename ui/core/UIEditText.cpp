// The edit box's text model: caret, selection and editing keys over UTF-8 text.
#include "UIEditText.h"

#include <cstring>

#include "UIUtf8.h"

namespace {

// Edits UTF-8 text held as bytes, with the caret and the anchor as byte offsets into it. Offsets
// from callers are snapped to a character by _Boundary, while HandleKey steps with the UTF-8
// helpers or the word searches. Backspace and Delete without a selection first move the anchor to
// make one, then share DeleteSelection. Bytes from 0x80 up count as word bytes, so an accented
// letter does not split a word.
bool IsWordByte(char c)
{
	const uint8 b = (uint8)c;
	return b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')
		|| b == '_';
}

}  // namespace

void UIEditText::SetText(const char* text)
{
	// Looks at most one byte past the limit: enough to tell that the text is too long without
	// scanning all of it.
	const size_t length = text != nullptr ? strnlen(text, kMaxBytes + 1) : 0;
	fText.assign(text != nullptr ? text : "", Utf8CutLength(text, length, kMaxBytes));
	fCaret = fAnchor = fText.size();
}

std::string UIEditText::SelectedText() const
{
	return fText.substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

void UIEditText::SelectAll()
{
	fAnchor = 0;
	fCaret = fText.size();
}

size_t UIEditText::_Boundary(size_t offset) const
{
	if (offset >= fText.size())
		return fText.size();
	if (offset == 0)
		return 0;
	// A boundary is where stepping forward from the previous boundary lands.
	const size_t previous = Utf8PreviousBoundary(fText.data(), fText.size(), offset);
	// For a two-byte character at 0, offset 1 gives previous 0, whose next boundary is 2 and not
	// 1, so the result is 0.
	return Utf8NextBoundary(fText.data(), fText.size(), previous) == offset ? offset : previous;
}

void UIEditText::Select(size_t anchor, size_t caret)
{
	fAnchor = _Boundary(anchor);
	fCaret = _Boundary(caret);
}

void UIEditText::SetCaret(size_t offset, bool extend)
{
	_Move(_Boundary(offset), extend);
}

void UIEditText::_Move(size_t offset, bool extend)
{
	fCaret = offset;
	if (!extend)
		fAnchor = offset;
}

bool UIEditText::DeleteSelection()
{
	if (!HasSelection())
		return false;
	const size_t start = SelectionStart();
	fText.erase(start, SelectionEnd() - start);
	fCaret = fAnchor = start;
	return true;
}

bool UIEditText::Insert(const char* text)
{
	if (text == nullptr)
		return false;
	std::string clean;
	// Stops one byte past the limit, as no more than kMaxBytes can fit; a huge paste is not copied
	// whole.
	for (const char* p = text; *p != '\0' && clean.size() <= kMaxBytes; p++) {
		// The cast matters: where char is signed, bytes from 0x80 up would be negative and be
		// dropped. Tabs and line breaks go too, which keeps the text on one line.
		if ((uint8)*p >= 0x20 && *p != 0x7F)
			clean.push_back(*p);
	}
	// Deleting first makes room for the new text. It counts as a change even when nothing is left
	// to insert.
	const bool deleted = DeleteSelection();
	const size_t room = kMaxBytes - fText.size();
	const size_t length = Utf8CutLength(clean.data(), clean.size(), room);
	if (length == 0)
		return deleted;
	fText.insert(fCaret, clean, 0, length);
	fCaret += length;
	fAnchor = fCaret;
	return true;
}

// Skips separators, then the word before them: in "ab, cd" offset 4 goes back over the space and
// the comma to 2, then to 0.
size_t UIEditText::_PreviousWord(size_t offset) const
{
	while (offset > 0 && !IsWordByte(fText[offset - 1]))
		offset--;
	while (offset > 0 && IsWordByte(fText[offset - 1]))
		offset--;
	return _Boundary(offset);
}

// Stops at the end of a word, not at the start of the next: in "ab, cd" offset 0 goes to 2, and 2
// goes to 6.
size_t UIEditText::_NextWord(size_t offset) const
{
	const size_t length = fText.size();
	while (offset < length && !IsWordByte(fText[offset]))
		offset++;
	while (offset < length && IsWordByte(fText[offset]))
		offset++;
	return _Boundary(offset);
}

UIEditText::KeyResult UIEditText::HandleKey(int32 key, UIModifier modifiers)
{
	const bool shift = UIHolds(modifiers, UIModifier::kShift);
	const bool control = UIHolds(modifiers, UIModifier::kControl);
	const char* data = fText.data();
	const size_t length = fText.size();
	switch (key) {
		case kKeyLeft:
			// Without shift a selection collapses to its near end instead of stepping from the
			// caret, even with control held.
			if (HasSelection() && !shift) {
				_Move(SelectionStart(), false);
				return kKeyMoved;
			}
			_Move(control ? _PreviousWord(fCaret) : Utf8PreviousBoundary(data, length, fCaret),
				shift);
			return kKeyMoved;
		case kKeyRight:
			if (HasSelection() && !shift) {
				_Move(SelectionEnd(), false);
				return kKeyMoved;
			}
			_Move(control ? _NextWord(fCaret) : Utf8NextBoundary(data, length, fCaret), shift);
			return kKeyMoved;
		case kKeyHome:
		case kKeyUp:
			_Move(0, shift);
			return kKeyMoved;
		case kKeyEnd:
		case kKeyDown:
			_Move(length, shift);
			return kKeyMoved;
		case kKeyBackspace:
			if (!HasSelection()) {
				if (fCaret == 0)
					return kKeyIgnored;
				fAnchor =
					control ? _PreviousWord(fCaret) : Utf8PreviousBoundary(data, length, fCaret);
			}
			DeleteSelection();
			return kKeyEdited;
		case kKeyDelete:
			if (!HasSelection()) {
				if (fCaret == length)
					return kKeyIgnored;
				fAnchor = control ? _NextWord(fCaret) : Utf8NextBoundary(data, length, fCaret);
			}
			DeleteSelection();
			return kKeyEdited;
		default:
			break;
	}
	if (control && !shift) {
		switch (key) {
			case 'A':
			case 'a':
				SelectAll();
				return kKeyMoved;
			case 'C':
			case 'c':
				return HasSelection() ? kKeyCopy : kKeyIgnored;
			case 'X':
			case 'x':
				return HasSelection() ? kKeyCut : kKeyIgnored;
			case 'V':
			case 'v':
				return kKeyPaste;
			default:
				break;
		}
	}
	return kKeyIgnored;
}
