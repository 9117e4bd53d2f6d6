// The song editor's two time displays and the fields above them that choose their formats.
#include "app/inspectors/UITimelineInspector.h"
#include "framework/PMessage.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"

#include "SongEditorContext.h"
#include "SongEditorFonts.h"
#include "SongEditorWindow.h"

namespace {

// The press look stays off: the display is a button to type a position into.
constexpr uint32 kDisplayStyle = kButtonToggle | kButtonPressWithoutValue;
constexpr uint32 kDisplayAlignment = 0x2A1;
constexpr uint32 kUnsetElementFlags = 0x40000 | 0x80000;
constexpr ColorCode kFieldFace = 0xDEA500;
// Room for the longest formats ("0001.01.01.00", "00:00:00.000") in the display's font.
constexpr float kDisplayWidth = 150;

}  // namespace

namespace SongEditor {

UIButton* MakeTimeDisplay(bool primary)
{
	PMessage message(primary ? kSongEditorPrimaryTime : kSongEditorSecondaryTime);
	const char* name = primary ? "time1" : "time2";
	UIButton* display = new UIButton(PRect(0, 0, kDisplayWidth, 120), name, name, &message);
	display->SetStyle(kDisplayStyle);
	display->SetValue(0);
	display->SetFlags(display->Flags() & ~kUnsetElementFlags);
	display->SetFonts(SongEditorFonts::TimeDisplay(), SongEditorFonts::TimeDisplay());
	display->SetAlignment(kDisplayAlignment);
	display->SetSizing(kDisplayWidth, kDisplayWidth, 23, 23, UI_SIZE_FIXED, 1);
	display->SetHelpText(primary ? "Primary composition time display,\nin bars and beats.\nClick "
								   "on the display to edit it."
								 : "Secondary composition time display,\ntime or timecode.\nClick "
								   "on the display to edit it.");
	return display;
}

UIMenuField* MakeFormatField(bool primary)
{
	UIMenuField* field = new UIMenuField(PRect(0, 0, 0, 0), "PosMode", nullptr, "", -1, nullptr,
		kMenuFieldMarkChosen, primary ? OnPrimaryTimeFormat : OnSecondaryTimeFormat);
	FillFormatMenu(field, primary);
	field->SetLabel(primary ? "Timebase" : "Time");
	field->SetColor(kFieldFace);
	field->SetHelpText(primary ? "Set primary timebase\nexpressed in measures, beats and ticks"
							   : "Set secondary timebase.\nThere are several time and timecode "
								 "formats to choose from.");
	field->SetSizing(10, kDisplayWidth, 15, 15, UI_SIZE_FIXED, 1);
	return field;
}

}  // namespace SongEditor
