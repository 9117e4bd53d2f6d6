// A text object: a UTF-8 string with a font and a colour, laid out into lines and drawn at a point.
#pragma once

#include "PBitmap.h"

class PFont;

// Lines are made only at line breaks: no wrapping, no clipping to a width.
class PText2 {
public:
	// Lines beyond this many are neither measured nor drawn.
	static constexpr int32 kMaxLines = 20;
	static constexpr int32 kInlineTextSize = 128;

	// A null font means "system" at its default size; the object keeps one reference.
	PText2(const char* text, PFont* font, uint32 colour);
	PText2(const PText2& other);
	virtual ~PText2();

	PText2& operator=(const PText2&) = delete;

	const char* Text() const { return fText; }
	// Null gives the empty text.
	void SetText(const char* text);
	PFont* Font() const { return fFont; }
	// Null gives "system" at 10 points.
	void SetFont(PFont* font);
	int32 Angle() const;
	uint32 Color() const { return fColor; }
	void SetColor(uint32 colour) { fColor = colour; }

	// The unrotated size of all lines; either output may be null.
	void GetPreferredSize(int32* width, int32* height);
	// The same with width and height exchanged for fonts turned by 90 or 270 degrees.
	void GetRotatedSize(int32* width, int32* height);
	// Draws every line with the first line's top-left at the point. Returns the rect the text
	// block covers within the target's valid bounds. The flag has no effect.
	PRect Draw(const PBitmap* target, PPoint where, int32 flag = 1);
	void Layout();

	void SetReserved(int32 value);
	int32 Reserved() const { return -1; }

	int32 CountLines();

private:
	struct Line {
		int32 x;
		int32 y;
		int32 width;
		int32 height;
		const char* text;
		int32 length;
	};

	void _SetTextStorage(const char* text);
	void _FreeText();
	void _Invalidate();

	char fInline[kInlineTextSize];
	char* fText;
	char* fHeapText;
	uint32 fColor;
	PFont* fFont;
	uint8 fLaidOut;
	int32 fLineCount;
	Line fLines[kMaxLines];
	int32 fTextWidth;
	int32 fTextHeight;
	int32 fPreferredWidth;
	int32 fPreferredHeight;
};
