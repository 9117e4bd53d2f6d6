// The piano keyboard: geometry, marks, hit testing, clicks and drawing.
#include "UIKeyboard.h"

#include <cmath>
#include <cstring>

#include "framework/PColor.h"
#include "framework/PList.h"
#include "graphics/PBitmapDraw.h"
#include "graphics/PGradient.h"
#include "ui/controls/UIControlTheme.h"

#include "ElementLocks.h"

namespace {

// Draws a piano keyboard of whole octaves and turns points back into note numbers. The key height
// sets the key widths, and these with the note range give the element's width; NoteAt and Draw
// both work from the same key widths, so a change to the geometry has to reach both. Marks are
// kept in an array with one entry per note, while the highlighted and the root note are single
// values, 255 meaning none. Setters and clicks change this state, and Draw reads it through
// _KeyColor.
constexpr int32 kWhiteClasses[7] = {0, 2, 4, 5, 7, 9, 11};
// The black keys and the white key whose right edge each is centred on.
constexpr int32 kBlackClasses[5] = {1, 3, 6, 8, 10};
// Counted from one, so value times white key width is the centre: with 12 pixel keys the first
// black key is centred at 12. There is no 3, as no black key lies between pitch classes 4 and 5.
constexpr int32 kBlackAfterWhite[5] = {1, 2, 4, 5, 6};
// Draw stops here because _KeyColor indexes fMarks without a range check.
constexpr int32 kHighestNote = 127;
constexpr uint32 kSeparator = 0xFFAAAAAA;

// The average with white, used for a disabled keyboard: a channel of 0 becomes 127.
uint32 Lighten(uint32 colour)
{
	const PColor c(colour);
	return PColor((uint8)((c.red + 255) / 2), (uint8)((c.green + 255) / 2),
		(uint8)((c.blue + 255) / 2))
		.ToARGB();
}

// Each channel moved towards white by the share, truncated.
uint32 Towards(uint32 colour, float share)
{
	const PColor c(colour);
	auto channel = [share](uint8 v) { return (uint8)(v + (int32)((float)(255 - v) * share)); };
	return PColor(channel(c.red), channel(c.green), channel(c.blue)).ToARGB();
}

}  // namespace

UIKeyboard::UIKeyboard(int32 lowestNote, int32 highestNote, int32 keyHeight, bool editable) :
	UIElement(PRect(0, 0, 20, 20), "UIKeyboard", UI_FLAG_DRAWS | UI_FLAG_MOUSE_DOWN, 64, 1024, 20,
		200, UI_SIZE_FIXED, 0),
	fHighlightNote(kNoNote),
	fRootNote(kNoNote),
	fWhiteKeyWidth(0),
	fBlackKeyWidth(0),
	fBlackKeyLength(0),
	fMarkedWhite(0xFFAACCAA),
	fMarkedBlack(0xFF448844),
	fHighlightWhite(0xFF448888),
	fHighlightBlack(0xFF224444),
	fRootWhite(0xFF666688),
	fRootBlack(0xFF333355),
	fLowestNote(lowestNote),
	fHighestNote(highestNote),
	fKeyHeight(0),
	fEditable(editable)
{
	memset(fMarks, 0, sizeof(fMarks));
	SetKeyHeight(keyHeight);
}

UIKeyboard::~UIKeyboard() = default;

// Counts every octave the range touches, not the notes in it: 0 to 12 gives 1 - 0 + 1 = 2 octaves,
// which is 168 pixels with white keys of 12.
void UIKeyboard::CalcPreferredSize()
{
	const int32 octaves = fHighestNote / 12 - fLowestNote / 12 + 1;
	SetPreferredSize((float)(7 * fWhiteKeyWidth * octaves), (float)fKeyHeight);
	SetSizeLimits(this, -1, -1, (float)fKeyHeight, -1);
}

// The width comes from the preferred size, so that must be computed first; the height stays as the
// frame has it.
void UIKeyboard::_FitWidth()
{
	CalcPreferredSize();
	float width = 0;
	GetPreferredSize(&width, nullptr);
	ResizeTo(width, Frame().Height(), false);
}

// All divisions are whole: a height of 48 gives white keys 12 wide and black keys 9 wide and 32
// long. A height below 4 gives a white key width of 0, for which NoteAt finds no note.
void UIKeyboard::SetKeyHeight(int32 height)
{
	HierarchyScope hierarchy(this);
	fKeyHeight = height;
	fWhiteKeyWidth = height / 4;
	fBlackKeyWidth = 3 * fWhiteKeyWidth / 4;
	fBlackKeyLength = 2 * height / 3;
	_FitWidth();
	Invalidate(false);
}

void UIKeyboard::SetNoteRange(int32 lowest, int32 highest)
{
	HierarchyScope hierarchy(this);
	fLowestNote = lowest;
	fHighestNote = highest;
	_FitWidth();
}

// #pragma mark - Marks

void UIKeyboard::SetMarked(int32 note, bool marked)
{
	HierarchyScope hierarchy(this);
	if (note < 0 || note >= kNoteCount)
		return;
	fMarks[note] = marked ? 1 : 0;
	Invalidate(false);
}

bool UIKeyboard::IsMarked(int32 note) const
{
	return note >= 0 && note < kNoteCount && fMarks[note] != 0;
}

// The highlighted and the root note stay set.
void UIKeyboard::ClearMarks()
{
	HierarchyScope hierarchy(this);
	memset(fMarks, 0, sizeof(fMarks));
	Invalidate(false);
}

// Numbers are stored as pointers, so readers must cast them back and not dereference them; note 0
// arrives as a null item. The list is not emptied first.
void UIKeyboard::CollectMarked(PList* list) const
{
	if (list == nullptr)
		return;
	for (int32 note = 0; note < kNoteCount; note++) {
		if (fMarks[note] != 0)
			list->AddItem(reinterpret_cast<void*>((intptr_t)note));
	}
}

// Switching off ignores which note is passed: it clears whatever note is highlighted, as does a
// note out of range.
void UIKeyboard::SetHighlightNote(int32 note, bool on)
{
	HierarchyScope hierarchy(this);
	fHighlightNote = on && note >= 0 && note < kNoteCount ? (uint8)note : kNoNote;
}

void UIKeyboard::SetRootNote(int32 note, bool on)
{
	HierarchyScope hierarchy(this);
	fRootNote = on && note >= 0 && note < kNoteCount ? (uint8)note : kNoNote;
}

// #pragma mark - Hit testing and clicks

int32 UIKeyboard::NoteAt(float x, float y) const
{
	const int32 w = fWhiteKeyWidth;
	// Also keeps the divisions by the key width below from dividing by zero.
	if (w <= 0 || x < 0 || y < 0)
		return kNoNote;
	const int32 ix = (int32)x;
	const int32 octave = ix / (7 * w);
	const int32 r = ix - 7 * w * octave;
	const int32 white = r / w;
	int32 note = (fLowestNote / 12 + octave) * 12 + kWhiteClasses[white];
	// In the upper part, the edges of a white key belong to its black neighbours. With w = 12 and
	// h = 4, x = 10 lies in white key 0 with k = 10 >= 8 and gives note 1; x = 13 lies in white
	// key 1 with k = 1 < 4 and gives note 1 too. The excluded pitch classes have no black key on
	// that side.
	if (y < (float)fBlackKeyLength) {
		const int32 h = fBlackKeyWidth / 2;
		const int32 k = r % w;
		const int32 pitchClass = note % 12;
		if (k < h && pitchClass != 0 && pitchClass != 5)
			note--;
		else if (k >= w - h && pitchClass != 4 && pitchClass != 11)
			note++;
	}
	if (note >= (fHighestNote / 12 + 1) * 12)
		return kNoNote;
	return note;
}

void UIKeyboard::MouseDown(const UIMouseEvent& event)
{
	const PPoint point = event.position;
	if (!fEditable)
		return;
	const int32 note = NoteAt(point.x - Frame().left, point.y - Frame().top);
	// Catches both kNoNote and the notes from 128 up that the whole octave around 127 contains;
	// either would index past fMarks.
	if (note >= kNoteCount)
		return;
	HierarchyScope hierarchy(this);
	fMarks[note] = fMarks[note] != 0 ? 0 : 1;
	Invalidate(false);
}

void UIKeyboard::MouseUp(const UIMouseEvent&)
{
}

// #pragma mark - Drawing

uint32 UIKeyboard::_KeyColor(int32 note, bool black) const
{
	uint32 colour = black ? 0xFF000000 : 0xFFFFFFFF;
	// Later tests override earlier ones: the root wins over the highlight, and that over a mark.
	// kNoNote matches no drawn note.
	if (fMarks[note] != 0)
		colour = black ? fMarkedBlack : fMarkedWhite;
	if (note == fHighlightNote)
		colour = black ? fHighlightBlack : fHighlightWhite;
	if (note == fRootNote)
		colour = black ? fRootBlack : fRootWhite;
	return IsEnabled() ? colour : Lighten(colour);
}

void UIKeyboard::Draw(PBitmap* target)
{
	if (target == nullptr)
		return;
	const float L = Frame().left, T = Frame().top;
	const float H = (float)fKeyHeight;
	const float w = (float)fWhiteKeyWidth;
	const float h = std::floor((float)fBlackKeyWidth / 2);
	const float q = std::floor((float)fBlackKeyWidth / 4);
	const float B = std::floor(H * 0.66f);
	const int32 first = fLowestNote / 12;
	// The last octave is drawn whole up to note 127: in octave 10 the white keys end at 127 and
	// the black ones at 126.
	const int32 last = (fHighestNote < kHighestNote ? fHighestNote : kHighestNote) / 12;
	for (int32 octave = first; octave <= last; octave++) {
		const float X = L + 7 * w * (float)(octave - first);
		for (int32 i = 0; i < 7; i++) {
			const int32 note = octave * 12 + kWhiteClasses[i];
			if (note > kHighestNote)
				break;
			const float x = X + w * (float)i;
			FillRect(target, PRect(x, T, x + w, T + H), 0, _KeyColor(note, false));
			FillRect(target, PRect(x, T, x + 1, T + H), 0, kSeparator);
		}
		// Black keys come after all white keys of the octave because they overlap two of them.
		for (int32 i = 0; i < 5; i++) {
			const int32 note = octave * 12 + kBlackClasses[i];
			if (note > kHighestNote)
				break;
			const uint32 c = _KeyColor(note, true);
			const uint32 light = Towards(c, 0.8f);
			const uint32 dark = Towards(c, 0.3f);
			const bool plain = c == fHighlightBlack || c == fRootBlack;
			const uint32 line = plain ? dark : light;
			const uint32 faceTop = plain ? c : light;
			const uint32 faceBottom = plain ? c : dark;
			const float centre = X + w * (float)kBlackAfterWhite[i];
			const float top = T + std::floor(q / 2);
			const float bottom = T + B - 2 * q;
			FillRect(target, PRect(centre - h, T, centre + h, T + B), 0, c);
			FillLinearGradient(target, PRect(centre - h + q, top, centre - h + q + 1, bottom),
				PPoint(centre, T), PColor(line), PPoint(centre, bottom), PColor(line));
			FillLinearGradient(target, PRect(centre - h + q + 1, top, centre + h - q, bottom),
				PPoint(centre, T), PColor(faceTop), PPoint(centre, bottom), PColor(faceBottom));
		}
	}
}
