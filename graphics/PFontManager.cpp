// The font table: logical fonts over native faces, metrics, extents, and text drawn through coverage.
#include "PFontManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "PBitmapDraw.h"
#include "PNativeFont.h"
#include "PStringUtils.h"

namespace {

// Maps a name used by the program to a real face. The legacy columns apply while fLegacy is set,
// and the default pixel heights replace the computed one when a size below 1 is requested.
struct LogicalFont {
	const char* name;
	const char* face;
	const char* legacyFace;
	int32 defaultPixels;
	int32 legacyDefaultPixels;
	int32 width;
	int32 creationFlags;  // added for the native font only
	int32 storedFlags;    // added to the stored flags as well
};

constexpr LogicalFont kLogicalFonts[] = {
	{"system", "Segoe UI", "Tahoma", 12, 11, 0, 0, 0},
	{"systembold", "Segoe UI", "Tahoma", 12, 11, 0, kFontBold, 0},
	{"systemcond", "Segoe UI", "Segoe UI", 12, 12, 5, 0, 0},
	{"systemnonaa", "Tahoma", "Tahoma", 12, 12, 0, 0, kFontGreyscale},
	{"systemfixed", "Courier", "Courier", 12, 12, 0, 0, 0},
};

// The faces of the last resorts: the default interface font and the system font.
constexpr const char* kFallbackFaces[] = {"Sans", "DejaVu Sans"};

constexpr int32 kQualityDefault = 0;
constexpr int32 kQualityAntialiased = 4;

// The match is exact, including case. Null means the name isn't a logical one, and GetFont() then
// uses it as the face itself.
const LogicalFont* FindLogicalFont(const char* name)
{
	for (const LogicalFont& font : kLogicalFonts) {
		if (strcmp(font.name, name) == 0)
			return &font;
	}
	return nullptr;
}

// a x b / c rounded half away from zero.
int32 MulDiv(int32 a, int32 b, int32 c)
{
	// The product is 64-bit, so it can't overflow before the division. Adding half the divisor
	// away from zero does the rounding: 7 x 3 / 2 is (21 + 1) / 2 = 11, and -7 x 3 / 2 gives -11.
	// The divisor must be positive.
	const int64 product = (int64)a * b;
	const int64 half = c / 2;
	return (int32)(product >= 0 ? (product + half) / c : (product - half) / c);
}

// UTF-8 to code points, counting the UTF-16 units they need. Malformed bytes become U+FFFD, as
// the native converter makes them. False when more than maxUnits units would be needed.
bool DecodeUTF8(const char* text, int32 length, uint32* codePoints, int32 maxUnits, int32* count,
	int32* units)
{
	// Read as unsigned, since bytes from 0x80 up would be negative where char is signed and would
	// miss the range tests below.
	const uint8* p = (const uint8*)text;
	const uint8* end = p + length;
	int32 n = 0;
	int32 u = 0;
	while (p < end) {
		uint32 c = *p++;
		int32 extra = 0;
		uint32 minimum = 0;
		// The lead byte sets how many bytes follow and the smallest code point that length may
		// encode. Bytes that can't lead a sequence, such as 0x80 to 0xC1 or 0xF5 and up, become
		// U+FFFD on their own.
		if (c >= 0xF0 && c <= 0xF4) {
			extra = 3;
			c &= 0x07;
			minimum = 0x10000;
		} else if (c >= 0xE0 && c <= 0xEF) {
			extra = 2;
			c &= 0x0F;
			minimum = 0x800;
		} else if (c >= 0xC2 && c <= 0xDF) {
			extra = 1;
			c &= 0x1F;
			minimum = 0x80;
		} else if (c >= 0x80)
			c = 0xFFFD;
		bool valid = true;
		for (int32 i = 0; i < extra; i++) {
			// The byte that breaks a sequence isn't consumed, so decoding resumes with it: E2 82
			// 41 gives U+FFFD and then the letter A.
			if (p >= end || (*p & 0xC0) != 0x80) {
				valid = false;
				break;
			}
			// Each following byte adds six bits: C3 A9 starts as 3 and becomes 3 x 64 + 0x29 =
			// 0xE9.
			c = (c << 6) | (*p++ & 0x3F);
		}
		if (!valid || (extra > 0 && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))))
			c = 0xFFFD;
		// Code points above U+FFFF need a surrogate pair in UTF-16. Each entry takes at least one
		// unit, so an array of maxUnits entries is large enough. On failure count and units aren't
		// written.
		const int32 needed = c > 0xFFFF ? 2 : 1;
		if (u + needed > maxUnits)
			return false;
		codePoints[n++] = c;
		u += needed;
	}
	*count = n;
	*units = u;
	return true;
}

}  // namespace

// PFont

PFont::~PFont()
{
	delete fNative;
}

void PFont::Release()
{
	// The previous value 1 marks the last reference. ReleaseFont() checks the count again under
	// the list lock, because GetFont() may hand the font out between the two.
	if (fReferences.fetch_sub(1, std::memory_order_acq_rel) == 1)
		PFontManager::Get()->ReleaseFont(this);
}

void PFont::GetHeight(int32* ascent, int32* negativeDescent, int32* leading)
{
	// A negative ascent means the metrics haven't been fetched. It is stored last, with release
	// order, so a thread that sees it set here also sees the leading and descent stored before it.
	int32 a = fAscent.load(std::memory_order_acquire);
	if (a < 0) {
		// Two threads may both fetch them; they store the same values.
		int32 d = 0, l = 0;
		a = 0;
		PFontManager::Get()->GetFontMetrics(this, &a, &d, &l);
		// The leading handed out is at least 2 pixels, whatever the face reports.
		fLeading.store(l < 2 ? 2 : l, std::memory_order_relaxed);
		fDescent.store(d, std::memory_order_relaxed);
		fAscent.store(a, std::memory_order_release);
	}
	if (ascent != nullptr)
		*ascent = a;
	if (negativeDescent != nullptr)
		*negativeDescent = -fDescent.load(std::memory_order_relaxed);
	if (leading != nullptr)
		*leading = fLeading.load(std::memory_order_relaxed);
}

// PFontManager

PFontManager* PFontManager::Get()
{
	// Never deleted: fonts may be released by static destructors of other objects.
	static PFontManager* sManager = new PFontManager;
	return sManager;
}

PFontManager::PFontManager() :
	// Zeroed by the system as its pages are first written: only the rows text reaches are
	// resident.
	fSurface(static_cast<uint32*>(calloc((size_t)kSurfaceWidth * kSurfaceHeight, sizeof(uint32)))),
	fLegacy(0),
	fFatalErrorHook(nullptr)
{
}

PFontManager::~PFontManager()
{
	free(fSurface);
}

PNativeFont* PFontManager::_CreateNative(const char* face, int32 pixelHeight, int32 width,
	int32 angle, int32 flags, int32 quality)
{
	PNativeFontRequest request;
	request.face = face;
	request.pixelHeight = pixelHeight;
	request.averageWidth = width;
	// The angle comes in degrees and is passed on in tenths, so 90 becomes 900.
	request.escapement = angle * 10;
	request.weight = (flags & kFontBold) != 0 ? 700 : 400;
	request.italic = (flags & kFontItalic) != 0;
	request.underline = (flags & kFontUnderline) != 0;
	request.strikeOut = (flags & kFontStrikeOut) != 0;
	request.quality = quality;
	return PNativeFont::Create(request);
}

PFont* PFontManager::GetFont(const char* name, int32 flags, float size, int32 angle)
{
	if (name == nullptr)
		name = "";
	// Works in tenths to keep fractions of a point: at 96 dots per inch, size 7.5 becomes 75, then
	// 100, and (100 + 5) / 10 = 10 pixels.
	const int32 tenths = (int32)(size * 10);
	int32 pixels = (MulDiv(tenths, kDotsPerInch, 72) + 5) / 10;
	char storedName[PFont::kNameSize];
	StrCopy(storedName, name);

	// The lock is held from the search until the new font is in the list, so two threads asking
	// for the same font can't both miss it and create it twice.
	if (!fFontListLock.Lock())
		return nullptr;
	for (int32 i = 0; i < fFonts.CountItems(); i++) {
		PFont* font = (PFont*)fFonts.ItemAt(i);
		if (strcmp(font->fName, storedName) == 0 && font->fFlags == flags && font->fSize == size
			&& font->fAngle == angle) {
			// Taking the reference under the list lock keeps ReleaseFont() from deleting the font
			// between finding it and returning it.
			font->AddRef();
			fFontListLock.Unlock();
			return font;
		}
	}

	const LogicalFont* logical = FindLogicalFont(name);
	const char* face = name;
	int32 width = 0;
	int32 creationFlags = flags;
	int32 storedFlags = flags;
	if (logical != nullptr) {
		face = fLegacy ? logical->legacyFace : logical->face;
		if (size < 1)
			pixels = fLegacy ? logical->legacyDefaultPixels : logical->defaultPixels;
		width = logical->width;
		// The native font gets both sets of extra flags, the PFont just the stored ones.
		// "systembold" is thus created bold while fFlags stays as requested, and "systemnonaa"
		// also carries kFontGreyscale into DrawText().
		creationFlags |= logical->creationFlags | logical->storedFlags;
		storedFlags |= logical->storedFlags;
	}
	const int32 quality =
		(fLegacy || (creationFlags & kFontGreyscale) != 0) ? kQualityAntialiased : kQualityDefault;
	// Fallbacks give up one thing at a time: first the face, then the antialiased quality, and in
	// the last resorts also style and angle. The loop does nothing once a font exists.
	PNativeFont* native = _CreateNative(face, pixels, width, angle, creationFlags, quality);
	if (native == nullptr)
		native = _CreateNative("Arial", pixels, 0, angle, creationFlags, kQualityAntialiased);
	if (native == nullptr)
		native = _CreateNative("Arial", pixels, 0, angle, creationFlags, kQualityDefault);
	for (const char* fallback : kFallbackFaces) {
		if (native == nullptr)
			native = _CreateNative(fallback, pixels, 0, 0, 0, kQualityDefault);
	}
	if (native == nullptr) {
		// Unlocked before the hook runs, so the hook isn't called with the font list held. The
		// caller gets null.
		fFontListLock.Unlock();
		if (fFatalErrorHook != nullptr) {
			char message[512];
			snprintf(message, sizeof(message),
				"Serious error: font '%s' not found.\nEven the system font cannot be requested.\n"
				"Program will probably crash.\nPlease contact us about this problem.",
				name);
			fFatalErrorHook(message, "Fatal error");
		}
		return nullptr;
	}
	PFont* font = new PFont;
	StrCopy(font->fName, name);
	font->fFlags = storedFlags;
	font->fSize = size;
	font->fPixelHeight = pixels;
	font->fAngle = angle;
	font->fNative = native;
	fFonts.AddItem(font);
	fFontListLock.Unlock();
	return font;
}

void PFontManager::ReleaseFont(PFont* font)
{
	if (font == nullptr || !fFontListLock.Lock())
		return;
	// A font found again since its last release has references and stays.
	if (fFonts.HasItem(font) && font->References() <= 0) {
		fFonts.RemoveItem(font);
		delete font;
	}
	fFontListLock.Unlock();
}

void PFontManager::GetFontMetrics(PFont* font, int32* ascent, int32* descent, int32* leading)
{
	if (font == nullptr || !fSurfaceLock.Lock())
		return;
	const float s = font->fSize;
	// Estimates for a font without native metrics or with implausible ones: size 10 gives an
	// ascent of 15 and a descent of 3. Each value is judged by itself, so one bad number doesn't
	// discard the others.
	const int32 ascentEstimate = s > 3 ? (int32)(s * 1.5f) : 15;
	const int32 descentEstimate = s > 3 ? (int32)(s * 0.33f) : 5;
	int32 a = ascentEstimate, d = descentEstimate, l = 0;
	if (font->fNative != nullptr) {
		font->fNative->GetMetrics(&a, &d, &l);
		if (a < 0 || a > 80)
			a = ascentEstimate;
		if (d < 0 || d > 80)
			d = descentEstimate;
		if (l < 0 || l > 20)
			l = 0;
	}
	if (ascent != nullptr)
		*ascent = a;
	if (descent != nullptr)
		*descent = d;
	if (leading != nullptr)
		*leading = l;
	fSurfaceLock.Unlock();
}

void PFontManager::GetStringWidth(const char* text, int32 length, PFont* font, int32* width,
	int32* height)
{
	if (text == nullptr || font == nullptr || !fSurfaceLock.Lock())
		return;
	// The glyphs drawing would draw: the same bytes, decoded the same way.
	const int32 byteCount = length > 0 ? (int32)strnlen(text, (size_t)length) : (int32)strlen(text);
	// Unrotated text is measured by code point. Rotated text, which DrawText() draws byte by byte,
	// and text too long for fCodePoints are measured by bytes. The lock covers that shared array.
	int32 w = 0, h = 0;
	if (font->fNative != nullptr) {
		int32 count = 0, units = 0;
		if (font->fAngle == 0
			&& DecodeUTF8(text, byteCount, fCodePoints, kMaxTextUnits, &count, &units))
			font->fNative->MeasureCodePoints(fCodePoints, count, &w, &h);
		else
			font->fNative->MeasureBytes(text, byteCount, &w, &h);
	}
	if (width != nullptr)
		*width = w;
	if (height != nullptr)
		*height = h;
	fSurfaceLock.Unlock();
}

void PFontManager::DrawText(const char* text, int32 length, PFont* font, int32 width, int32 height,
	uint32 colour, const PBitmap* target, int32 x, int32 y)
{
	if (text == nullptr || font == nullptr || font->fNative == nullptr || target == nullptr
		|| fSurface == nullptr)
		return;
	// Text wholly outside the target is dropped before the lock is taken or any glyph drawn.
	const PRect valid = target->Bounds();
	if ((float)(x + width) < valid.left || (float)x > valid.right || (float)(y + height) < valid.top
		|| (float)y > valid.bottom)
		return;
	if (width < 1 || height < 1)
		return;
	// The surface and the code points are shared by every caller: drawing holds their lock,
	// whether or not the caller took it already.
	PAutoLocker surfaceLocker(&fSurfaceLock);
	if (!surfaceLocker.IsLocked())
		return;
	// A positive length is an upper limit that a terminator can cut short; zero or less means up
	// to the terminator.
	const int32 byteCount = length > 0 ? (int32)strnlen(text, (size_t)length) : (int32)strlen(text);
	const bool subpixelMode = !fLegacy && (font->fFlags & kFontGreyscale) == 0;
	// The colour's alpha goes into the grey level, so glyph edges and opacity come out as one
	// coverage value. With alpha 128, subpixel mode draws level 128 on black; the other mode draws
	// 127 on white, read back as 255 - 127 = 128.
	const uint32 a = colour >> 24;
	const uint32 background = subpixelMode ? 0x000000 : 0xFFFFFF;
	const uint32 level = subpixelMode ? a : 255 - a;
	const uint32 foreground = level << 16 | level << 8 | level;
	const PTextSurface surface = {fSurface, kSurfaceWidth, kSurfaceHeight};
	const int32 block[4] = {0, 0, width, height};
	PNativeFont* native = font->fNative;
	uint32* codePoints = fCodePoints;
	switch (font->fAngle) {
		case 0: {
			int32 count = 0, units = 0;
			if (!DecodeUTF8(text, byteCount, codePoints, kMaxTextUnits, &count, &units))
				return;
			// Subpixel mode passes no block to Draw(), so clearing is done here. Two ASCII letters
			// with length 2 give 2 units and skip it; one two-byte character gives 1 unit and
			// doesn't, nor does text with a length of 0.
			if (subpixelMode) {
				// Only the character cells get painted, so leftovers of earlier text must go
				// whenever the cells may not cover the block as measured.
				if (units != length) {
					// Only the block is read back.
					const int32 rows = height < kSurfaceHeight ? height : kSurfaceHeight;
					const int32 columns = width < kSurfaceWidth ? width : kSurfaceWidth;
					for (int32 row = 0; row < rows && columns > 0; row++)
						memset(fSurface + (int64)row * kSurfaceWidth, 0,
							sizeof(uint32) * (size_t)columns);
				}
				native->Draw(codePoints, count, surface, 0, 0, foreground, background, nullptr);
			} else
				native->Draw(codePoints, count, surface, 0, 0, foreground, background, block);
			break;
		}
		case 90:
		case 180:
		case 270: {
			// Rotated text goes byte by byte, as single-byte characters.
			const int32 count = byteCount < kMaxTextUnits ? byteCount : kMaxTextUnits;
			for (int32 i = 0; i < count; i++)
				codePoints[i] = (uint8)text[i];
			// The starting point moves to the corner where the turned text begins: bottom left for
			// 90, bottom right for 180 and top right for 270.
			const int32 rx = font->fAngle == 90 ? 0 : width;
			const int32 ry = font->fAngle == 270 ? 0 : height;
			native->Draw(codePoints, count, surface, rx, ry, foreground, background, block);
			break;
		}
		default:
			break;
	}
	const int32 blockWidth = width < kSurfaceWidth ? width : kSurfaceWidth;
	const int32 blockHeight = height < kSurfaceHeight ? height : kSurfaceHeight;
	const uint32 rgb = colour & 0xFFFFFF;
	// Turns the drawn greys into pixels with coverage in the top byte and the text colour below.
	// Subpixel mode reads the middle colour byte, the other one inverts the lowest.
	for (int32 row = 0; row < blockHeight; row++) {
		uint32* p = fSurface + (int64)row * kSurfaceWidth;
		for (int32 column = 0; column < blockWidth; column++) {
			const uint32 coverage =
				subpixelMode ? (p[column] >> 8) & 0xFF : 255 - (p[column] & 0xFF);
			p[column] = coverage << 24 | rgb;
		}
	}
	// The source view starts at the target's origin, and its valid area is limited to the text
	// block, so the rest of the shared surface isn't part of it.
	const PPoint origin = target->Origin();
	const PBitmap source(PRect(origin.x, origin.y, origin.x + kSurfaceWidth,
							 origin.y + kSurfaceHeight),
		PRect(origin.x, origin.y, origin.x + width, origin.y + height), 4, fSurface);
	const PRect drawn((float)x, (float)y, (float)(x + width), (float)(y + height));
	DrawBitmap(*target, source, drawn, 1);
	if (TextObserver observer = fTextObserver.load(std::memory_order_acquire))
		observer(text, byteCount, colour, target, drawn,
			fTextObserverCookie.load(std::memory_order_relaxed));
}

// Waits for a drawing in progress, since DrawText() calls the observer with the surface lock held.
// A null observer ends the notifications.
void PFontManager::SetTextObserver(TextObserver observer, void* cookie)
{
	// Under the surface lock, so that no text is told to an observer already removed.
	PAutoLocker surfaceLocker(&fSurfaceLock);
	// The cookie goes first and the observer follows with release order, so whoever loads the new
	// observer also gets its cookie.
	fTextObserverCookie.store(cookie, std::memory_order_relaxed);
	fTextObserver.store(observer, std::memory_order_release);
}
