// The fonts of the song editor: its toolbar buttons' two texts, the time displays and the bold
// headings of the help panels. Made on the first use and kept for the process's lifetime.
#pragma once

class PFont;

namespace SongEditorFonts {

PFont* ButtonLabel();
PFont* ButtonSecondText();
// "system" at 14 points.
PFont* TimeDisplay();
// "systembold" at its default size.
PFont* Bold();

}  // namespace SongEditorFonts
