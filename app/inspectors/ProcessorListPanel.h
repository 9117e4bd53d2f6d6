// The processor list page of the track and phrase inspectors: a title, the list of controller
// lanes or variations in processing order (filled by the inspector's refresh), and the Add menu,
// Remove, Up and Down; and the Add menus of variations, the channel menu and the percussion note
// menu the inspectors' pages use.
#pragma once

#include "framework/PTypes.h"
#include "ui/containers/UIList.h"

class PMenu;
class Track;
class UIButton;
class UIElement;
class UIMenuField;

// The six elements of one panel, set by BuildProcessorListPanel and never changed.
struct ProcessorListPanel {
	UIElement* root = nullptr;
	UIList* list = nullptr;
	UIButton* remove = nullptr;
	UIButton* up = nullptr;
	UIButton* down = nullptr;
	UIMenuField* add = nullptr;
};

// The variations lists' codes of the track and phrase inspectors: the Add menu's entries
// ("name"), Remove, Up and Down.
constexpr uint32 kAddVariation = FourCC('T', 'C', 'o', 'n');
constexpr uint32 kRemoveVariation = FourCC('R', 'e', 'T', 'V');
constexpr uint32 kMoveVariationUp = FourCC('M', 'U', 'T', 'V');
constexpr uint32 kMoveVariationDown = FourCC('M', 'D', 'T', 'V');

struct ProcessorListTexts {
	const char* title;
	const char* listHelp;
	const char* addHelp;
	uint32 removeCode;
	uint32 upCode;
	uint32 downCode;
};

// Window looper thread; the panel's elements are not in a window yet.
void BuildProcessorListPanel(ProcessorListPanel* panel, const ProcessorListTexts& texts,
	UIListCallback callback);
// The index of the list's first selected row and its item data (null for a child row); -1 for
// none.
int32 SelectedProcessorRow(const UIList* list, void** data);
// Enables the buttons: up when a row other than the first is selected, down and remove by what
// the owner of the list says of the selected processor.
void SetProcessorButtons(const ProcessorListPanel& panel, bool selected, int32 row, bool down,
	bool remove);

// The Add menu of a variations list: every variation of the variation database, those with the
// audio flag only for an audio track, those without it for another track, and for a phrase (no
// track) those that are neither audio nor track-only; "Expression" disabled. Entries post 'TCon'
// with "name".
void BuildVariationAddMenu(PMenu* menu, const Track* track);
// Entry 0 "Auto Assigned (%d)" with the channel (or "Auto Assigned" for a negative one), then
// "1" to "16"; every entry posts 'Chan' with "channel".
void BuildChannelMenu(PMenu* menu, int32 channel);
// "%d - %s (GM %s)" for the General MIDI percussion notes 35 to 81, "%d - %s" for the others;
// each posts what with "note"; the given note is marked.
void BuildPercussionNoteMenu(PMenu* menu, uint32 what, int32 note);
