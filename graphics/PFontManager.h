// Shared reference-counted fonts, the process-wide font table and drawing text into a PBitmap.
#pragma once

#include <atomic>

#include "PBitmap.h"
#include "PList.h"
#include "PLocker.h"

class PNativeFont;

// Style flags of a font request.
enum {
	kFontBold = 1,
	kFontItalic = 2,
	kFontUnderline = 4,
	kFontStrikeOut = 8,
	// Greyscale anti-aliasing instead of the sub-pixel kind.
	kFontGreyscale = 16
};

// One per distinct request in use; obtained from PFontManager::GetFont and given back with
// Release, never deleted directly.
class PFont {
public:
	static constexpr int32 kNameSize = 32;

	void AddRef() { fReferences.fetch_add(1, std::memory_order_relaxed); }
	void Release();

	int32 Flags() const { return fFlags; }
	int32 Angle() const { return fAngle; }
	const char* Name() const { return fName; }
	float Size() const { return fSize; }
	// The character height the native font was made with.
	int32 PixelHeight() const { return fPixelHeight; }
	int32 References() const { return fReferences.load(std::memory_order_relaxed); }

	// Ascent, minus the descent and the leading (at least 2), fetched once and cached; each
	// output may be null.
	void GetHeight(int32* ascent, int32* negativeDescent, int32* leading);

private:
	friend class PFontManager;
	PFont() = default;
	~PFont();

	std::atomic<int32> fReferences{1};
	char fName[kNameSize] = {};
	int32 fFlags = 0;
	int32 fAngle = 0;
	PNativeFont* fNative = nullptr;
	float fSize = 0;
	int32 fPixelHeight = 0;
	// The cached metrics: any thread that draws with the font may fetch them first. The ascent
	// is stored last and read first, so that one seen set has the other two set before it.
	std::atomic<int32> fAscent{-1};
	std::atomic<int32> fDescent{-1};
	std::atomic<int32> fLeading{-1};
};

class PFontManager {
public:
	static constexpr int32 kSurfaceWidth = 1536;
	static constexpr int32 kSurfaceHeight = 600;
	static constexpr int32 kDotsPerInch = 96;
	// Longest text drawn at once, in UTF-16 units.
	static constexpr int32 kMaxTextUnits = 4096;

	// Created on the first call and never deleted.
	static PFontManager* Get();

	// A font with one more reference, found or new; null when the font list cannot be locked or
	// no font at all can be created. Logical names: "system", "systembold", "systemcond",
	// "systemnonaa", "systemfixed"; any other name is a face name. A size below 1 point gives
	// the logical default size.
	PFont* GetFont(const char* name, int32 flags, float size, int32 angle);
	// Destroys the font when it is listed and no reference is left.
	void ReleaseFont(PFont* font);

	void GetFontMetrics(PFont* font, int32* ascent, int32* descent, int32* leading);
	// Extent of length bytes of text; the signs (C) and (R) count as one character each.
	void GetStringWidth(const char* text, int32 length, PFont* font, int32* width, int32* height);
	// Draws the string's block of width x height with its top-left at (x, y) of the target.
	// The caller holds the surface lock. A length of 0 or less runs to the terminating zero.
	void DrawText(const char* text, int32 length, PFont* font, int32 width, int32 height,
		uint32 colour, const PBitmap* target, int32 x, int32 y);

	[[nodiscard]] bool LockSurface() { return fSurfaceLock.Lock(); }
	void UnlockSurface() { fSurfaceLock.Unlock(); }
	// 1 on systems whose text rendering predates sub-pixel anti-aliasing; never here.
	uint8 IsLegacyOS() const { return fLegacy; }

	// Shown when not even a fallback font can be made; set by the user-interface layer.
	typedef void (*FatalErrorHook)(const char* message, const char* title);
	void SetFatalErrorHook(FatalErrorHook hook) { fFatalErrorHook = hook; }

	// The text surface DrawText renders into and blends from, read by tests and by the kept label
	// images of the program; valid under the surface lock.
	const uint32* SurfacePixels() const { return fSurface; }

	// Told of each text DrawText blends, right after it, on the drawing thread and under the
	// surface lock: the text, its colour, the target and the block (window coordinates). The
	// block's coverage is the alpha byte of the surface's first rows (SurfacePixels, rows
	// kSurfaceWidth apart). Tests watch what is drawn through it; with none set (the program)
	// a text costs one load more.
	typedef void (*TextObserver)(const char* text, int32 length, uint32 colour,
		const PBitmap* target, PRect block, void* cookie);
	// Replaces the observer (null: none); the caller keeps the cookie alive until it is removed.
	void SetTextObserver(TextObserver observer, void* cookie);

private:
	PFontManager();
	~PFontManager();

	PNativeFont* _CreateNative(const char* face, int32 pixelHeight, int32 width, int32 angle,
		int32 flags, int32 quality);

	PList fFonts;
	PLocker fSurfaceLock;
	// Code points of the text being measured or drawn; used under the surface lock only.
	uint32 fCodePoints[kMaxTextUnits];
	PLocker fFontListLock;
	uint32* fSurface;
	uint8 fLegacy;
	FatalErrorHook fFatalErrorHook;
	std::atomic<TextObserver> fTextObserver{nullptr};
	std::atomic<void*> fTextObserverCookie{nullptr};
};
