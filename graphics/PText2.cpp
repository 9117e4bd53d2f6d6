// Text objects: line splitting at breaks, measuring through the font layer, drawing line by line.
#include "PText2.h"

#include <cstring>

#include "PFontManager.h"

namespace {

// Both callers store the result without AddRef and Release it later, so the reference returned by
// GetFont serves as the text object's own.
PFont* DefaultFont(float size)
{
	return PFontManager::Get()->GetFont("system", 0, size, 0);
}

bool IsBreak(char c)
{
	return c == '\r' || c == '\n';
}

}  // namespace

PText2::PText2(const char* text, PFont* font, uint32 colour) :
	fText(fInline),
	fHeapText(nullptr),
	fColor(colour),
	fFont(nullptr),
	fLaidOut(0),
	fLineCount(0),
	fTextWidth(0),
	fTextHeight(0),
	fPreferredWidth(-1),
	fPreferredHeight(-1)
{
	fInline[0] = '\0';
	_SetTextStorage(text);
	if (font != nullptr) {
		font->AddRef();
		fFont = font;
	} else
		fFont = DefaultFont(0);
}

// Delegation gives the copy its own text storage and font reference. The layout is not carried
// over, because the other object's fLines point into its own text; the copy starts unmeasured.
PText2::PText2(const PText2& other) : PText2(other.fText, other.fFont, other.fColor)
{
}

PText2::~PText2()
{
	if (fFont != nullptr)
		fFont->Release();
	_FreeText();
}

void PText2::_FreeText()
{
	delete[] fHeapText;
	fHeapText = nullptr;
	fText = fInline;
}

// Texts of up to 127 bytes sit in fInline with their terminator, longer ones in a new heap block;
// fText points at whichever is in use. Since fLines point into the old storage, a caller that may
// already have laid out must call _Invalidate afterwards.
void PText2::_SetTextStorage(const char* text)
{
	if (text == nullptr)
		text = "";
	const size_t length = strlen(text);
	if (length < (size_t)kInlineTextSize) {
		// The text may live in our own storage: copy before freeing anything.
		memmove(fInline, text, length + 1);
		delete[] fHeapText;
		fHeapText = nullptr;
		fText = fInline;
		return;
	}
	char* copy = new char[length + 1];
	memcpy(copy, text, length + 1);
	delete[] fHeapText;
	fHeapText = copy;
	fText = copy;
}

void PText2::_Invalidate()
{
	fLaidOut = 0;
	fPreferredWidth = -1;
	fPreferredHeight = -1;
}

void PText2::SetText(const char* text)
{
	if (text == nullptr)
		text = "";
	// An unchanged text keeps its finished layout and the pointers in fLines.
	if (strcmp(text, fText) == 0)
		return;
	_SetTextStorage(text);
	_Invalidate();
}

void PText2::SetFont(PFont* font)
{
	// The new reference is taken before the old one is released, so passing the font already held
	// cannot drop its last reference in between.
	if (font != nullptr)
		font->AddRef();
	else
		font = DefaultFont(10);
	if (fFont != nullptr)
		fFont->Release();
	fFont = font;
	_Invalidate();
}

int32 PText2::Angle() const
{
	return fFont != nullptr ? fFont->Angle() : 0;
}

void PText2::SetReserved(int32 /*value*/)
{
	_Invalidate();
}

void PText2::Layout()
{
	if (fLaidOut)
		return;
	// Split at breaks; a run of CR and LF is one break, and a trailing break adds no line.
	fLineCount = 0;
	const char* position = fText;
	while (fLineCount < kMaxLines) {
		const char* end = position;
		while (*end != '\0' && !IsBreak(*end))
			end++;
		// A line is a pointer into fText plus a byte count. It is not terminated, so it has to be
		// used together with its length.
		fLines[fLineCount].text = position;
		fLines[fLineCount].length = (int32)(end - position);
		fLineCount++;
		if (*end == '\0')
			break;
		// "a\r\n\r\nb" therefore gives two lines, while "\na" gives an empty line followed by "a".
		while (IsBreak(*end))
			end++;
		if (*end == '\0')
			break;
		position = end;
	}
	fTextWidth = 0;
	fTextHeight = 0;
	// Without a font nothing can be measured: the lines keep their text but get zero positions and
	// sizes, and the layout still counts as done.
	if (fFont == nullptr) {
		for (int32 i = 0; i < fLineCount; i++)
			fLines[i] = {0, 0, 0, 0, fLines[i].text, fLines[i].length};
		fLaidOut = 1;
		return;
	}
	int32 ascent = 0, negativeDescent = 0, leading = 0;
	fFont->GetHeight(&ascent, &negativeDescent, &leading);
	const int32 pitch = ascent - negativeDescent + leading;
	PFontManager* manager = PFontManager::Get();
	// Stays -1 until the first empty line needs it; the height of a space is then reused for the
	// later ones.
	int32 emptyHeight = -1;
	for (int32 i = 0; i < fLineCount; i++) {
		Line& line = fLines[i];
		line.x = 0;
		line.y = i * pitch;
		line.width = 0;
		line.height = 0;
		if (line.length > 0)
			manager->GetStringWidth(line.text, line.length, fFont, &line.width, &line.height);
		else {
			// An empty line is as high as the font's cell.
			if (emptyHeight < 0)
				manager->GetStringWidth(" ", 1, fFont, nullptr, &emptyHeight);
			line.height = emptyHeight;
		}
		if (line.width > fTextWidth)
			fTextWidth = line.width;
	}
	// The leading lies only between lines, so the last one is taken off. With ascent 10, negative
	// descent -3 and leading 2 the pitch is 15, and three lines are 3 x 15 - 2 = 43 high.
	fTextHeight = fLineCount * pitch - leading;
	const int32 angle = fFont->Angle();
	// Only the boxes of the single lines are exchanged here. fTextWidth and fTextHeight stay
	// unrotated, and GetRotatedSize does the exchange for the whole block.
	if (angle == 90 || angle == 270) {
		for (int32 i = 0; i < fLineCount; i++) {
			const int32 width = fLines[i].width;
			fLines[i].width = fLines[i].height;
			fLines[i].height = width;
		}
	}
	fLaidOut = 1;
}

int32 PText2::CountLines()
{
	Layout();
	return fLineCount;
}

void PText2::GetPreferredSize(int32* width, int32* height)
{
	// A value below 1 covers both the -1 of _Invalidate and a text of zero width. The latter comes
	// through here on each call, but Layout returns at once when it is done.
	if (fPreferredWidth < 1) {
		Layout();
		fPreferredWidth = fTextWidth;
		fPreferredHeight = fTextHeight;
	}
	if (width != nullptr)
		*width = fPreferredWidth;
	if (height != nullptr)
		*height = fPreferredHeight;
}

void PText2::GetRotatedSize(int32* width, int32* height)
{
	int32 w, h;
	GetPreferredSize(&w, &h);
	const int32 angle = Angle();
	if (angle == 90 || angle == 270) {
		const int32 swap = w;
		w = h;
		h = swap;
	}
	if (width != nullptr)
		*width = w;
	if (height != nullptr)
		*height = h;
}

PRect PText2::Draw(const PBitmap* target, PPoint where, int32 /*flag*/)
{
	Layout();
	if (target == nullptr || fFont == nullptr)
		return PRect();
	PFontManager* manager = PFontManager::Get();
	const int32 x = (int32)where.x;
	const int32 y = (int32)where.y;
	for (int32 i = 0; i < fLineCount; i++) {
		const Line& line = fLines[i];
		if (line.length < 1)
			continue;
		// The surface is locked for one line at a time. A line whose lock fails is skipped, yet
		// the returned rect still covers the whole block.
		if (!manager->LockSurface())
			continue;
		manager->DrawText(line.text, line.length, fFont, line.width, line.height, fColor, target,
			x + line.x, y + line.y);
		manager->UnlockSurface();
	}
	int32 width, height;
	GetRotatedSize(&width, &height);
	return PRect((float)x, (float)y, (float)(x + width), (float)(y + height)) & target->Bounds();
}
