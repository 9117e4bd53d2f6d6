// The song editor's fonts.
#include "SongEditorFonts.h"

#include "graphics/PFontManager.h"

namespace {

// Both arguments go straight to the font manager. A size of 0 asks for the font's default size.
PFont* Font(const char* name, float size)
{
	return PFontManager::Get()->GetFont(name, 0, size, 0);
}

}  // namespace

namespace SongEditorFonts {

PFont* ButtonLabel()
{
	// A function-local static makes the lookup on the first call only; later calls return the same
	// pointer.
	static PFont* const sFont = Font("systembold", 0);
	return sFont;
}

PFont* ButtonSecondText()
{
	static PFont* const sFont = Font("system", 0);
	return sFont;
}

PFont* TimeDisplay()
{
	static PFont* const sFont = Font("system", 14);
	return sFont;
}

PFont* Bold()
{
	static PFont* const sFont = Font("systembold", 0);
	return sFont;
}

}  // namespace SongEditorFonts
