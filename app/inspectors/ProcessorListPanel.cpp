// The processor list page and the menus of the track and phrase inspectors' pages.
#include "ProcessorListPanel.h"

#include <cstdio>
#include <cstring>

#include "composition/Track.h"
#include "framework/PColor.h"
#include "framework/PList.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/ModificatorDB.h"
#include "music/NoteNames.h"
#include "phrases/Modificator.h"
#include "phrases/PlacementServices.h"
#include "ui/containers/UIListItem.h"
#include "ui/containers/UIScrollGroup.h"
#include "ui/containers/UIScrollbar.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UIElement.h"

#include "UITrackInspector.h"

namespace {

// Lays out a title, a scrolling list and a row of controls, and sets the buttons to suit the
// list's selection. BuildProcessorListPanel creates the elements under one root and leaves
// pointers to them in the panel, which SetProcessorButtons later works on. SelectedProcessorRow
// supplies a row number in the form that function expects, with -1 for no selection. The menu
// builders don't depend on the panel: each empties the menu it is given and refills it with
// entries that carry their own message, so they can be called again whenever the track, channel or
// note changes.
constexpr uint32 kLabelColour = 0x00DEAA00;

// Indexed by note number minus kFirstPercussionNote, so the order matters and the 47 names must
// match the range 35 to 81. Note 38, for example, is entry 3, "Snare Drum 1".
const char* const kPercussionNames[] = {"Bass Drum 2", "Bass Drum 1", "Side Stick", "Snare Drum 1",
	"Hand Clap", "Snare Drum 2", "Low Tom 2", "Closed Hi-hat", "Low Tom 1", "Pedal Hi-hat",
	"Mid Tom 2", "Open Hi-hat", "Mid Tom 1", "High Tom 2", "Crash Cymbal 1", "High Tom 1",
	"Ride Cymbal 1", "Chinese Cymbal", "Ride Bell", "Tambourine", "Splash Cymbal", "Cowbell",
	"Crash Cymbal 2", "Vibra Slap", "Ride Cymbal 2", "High Bongo", "Low Bongo", "Mute High Conga",
	"Open High Conga", "Low Conga", "High Timbale", "Low Timbale", "High Agogo", "Low Agogo",
	"Cabasa", "Maracas", "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro", "Claves",
	"High Wood Block", "Low Wood Block", "Mute Cuica", "Open Cuica", "Mute Triangle",
	"Open Triangle"};
constexpr int32 kFirstPercussionNote = 35;
constexpr int32 kLastPercussionNote = 81;

UIButton* ListButton(const char* label, uint32 what, float minWidth, const char* help)
{
	auto* button = new UIButton(label, what);
	button->SetSizing(minWidth, 300, 23, 23, -2, 0);
	// Nothing is selected in a new list, so the button stays off until SetProcessorButtons turns
	// it on.
	button->SetEnabled(false);
	button->SetHelpText(help);
	return button;
}

}  // namespace

void BuildProcessorListPanel(ProcessorListPanel* panel, const ProcessorListTexts& texts,
	UIListCallback callback)
{
	panel->root = new UIElement(2, nullptr, 0, 0);
	panel->root->AddChild(new UIString(texts.title, nullptr, kLabelColour));
	panel->list = new UIList(PRect(0, 0, 100, 100), "TRcontlist", 3, callback);
	panel->list->SetSizing(260, 260, 320, 320, 0, 0);
	panel->list->SetHelpText(texts.listHelp);
	const PColor edge(40, 40, 40, 128);
	auto* border = new UIBorder(PRect(0, 0, 1, 1), "", 1, edge, edge, PColor(0, 0, 0, 0), edge);
	// The list goes into the scroll group and is not added to root itself; panel->list remains the
	// direct way to it.
	auto* scroller = new UIScrollGroup(PRect(0, 0, 1, 1), "scroller", 0, 2, panel->list, border);
	if (UIScrollbar* bar = scroller->ScrollBar(true)) {
		bar->SetSteps(23, 0, 0);
		bar->SetStyle(0);
	}
	panel->root->AddChild(scroller);
	panel->remove =
		ListButton("Remove", texts.removeCode, 10, "Remove selected controller/variation.");
	panel->up = ListButton("Up", texts.upCode, 60,
		"Move up selected controller/variation.\nThe processing order is important (top to "
		"bottom).");
	panel->down = ListButton("Down", texts.downCode, 60,
		"Move down selected controller/variation.\nThe processing order is important (top to "
		"bottom).");
	// Not disabled like the three buttons, since adding needs no selected row.
	panel->add =
		new UIMenuField(PRect(0, 0, 0, 0), "addTC", nullptr, "Add...", 0, nullptr, 0, nullptr);
	panel->add->SetSizing(10, 300, 13, 50, -2, 0);
	panel->add->SetHelpText(texts.addHelp);
	UIElement* row = new UIElement(1, nullptr, 0, 0);
	row->AddChildren(panel->add, panel->remove, panel->up, panel->down);
	panel->root->AddChild(row);
}

int32 SelectedProcessorRow(const UIList* list, void** data)
{
	// Cleared before any return, so the caller never reads a stale pointer when there is no
	// selection or the row has no item.
	if (data != nullptr)
		*data = nullptr;
	const int32 row = list != nullptr ? list->CurrentSelection(0) : -1;
	if (row < 0)
		return -1;
	if (data != nullptr && list->ItemAt(row) != nullptr)
		*data = list->ItemAt(row)->Data();
	return row;
}

void SetProcessorButtons(const ProcessorListPanel& panel, bool selected, int32 row, bool down,
	bool remove)
{
	// The builder sets all three buttons together, so testing one is enough to make this do
	// nothing on a panel that isn't built yet.
	if (panel.up == nullptr)
		return;
	// Row 0 has nothing above it to change places with, so Up stays off there even when selected
	// is true.
	panel.up->SetEnabled(selected && row > 0);
	panel.down->SetEnabled(selected && down);
	panel.remove->SetEnabled(selected && remove);
}

void BuildVariationAddMenu(PMenu* menu, const Track* track)
{
	if (menu == nullptr)
		return;
	// Emptied first so that a repeated call doesn't double the entries. Without a variation
	// database the menu stays empty.
	menu->RemoveAllItems();
	PList variations;
	if (gModificatorDB != nullptr)
		gModificatorDB->ListModificators(&variations);
	for (int32 i = 0; i < variations.CountItems(); i++) {
		const Modificator* variation = static_cast<const Modificator*>(variations.ItemAt(i));
		const bool audio = (variation->fFlags & kModificatorAudio) != 0;
		// With a track, an entry is skipped when its audio flag and the track's kind disagree: an
		// audio variation is kept for an audio track and skipped for any other. The tracks-only
		// flag counts only when there is no track.
		if (track != nullptr ? audio != (track->Kind() == kTrackKindAudio)
							 : (audio || (variation->fFlags & kModificatorTracksOnly) != 0))
			continue;
		// Can live on the stack because the menu item keeps its own copy.
		PMessage message(kAddVariation);
		message.AddString("name", variation->GetName());
		auto* item = new PMenuItem(variation->GetName(), &message);
		// Listed but not selectable. The match is on the exact name, so "Audio Gain" stays
		// enabled.
		if (strcmp(variation->GetName(), "Expression") == 0)
			item->SetEnabled(false);
		menu->AddItem(item);
	}
}

void BuildChannelMenu(PMenu* menu, int32 channel)
{
	if (menu == nullptr)
		return;
	menu->RemoveAllItems();
	// Entry 0 shows the channel passed in but posts 0: for channel 5 it reads "Auto Assigned (5)"
	// and its message carries 0. A receiver must therefore take 0 as automatic, not as a channel
	// number.
	for (int32 c = 0; c <= 16; c++) {
		char label[32];
		if (c > 0)
			snprintf(label, sizeof(label), "%d", c);
		else if (channel >= 0)
			snprintf(label, sizeof(label), "Auto Assigned (%d)", channel);
		else
			snprintf(label, sizeof(label), "Auto Assigned");
		PMessage message(UITrackInspector::kChannelCode);
		message.AddInt32("channel", c);
		menu->AddItem(new PMenuItem(label, &message));
	}
}

void BuildPercussionNoteMenu(PMenu* menu, uint32 what, int32 note)
{
	if (menu == nullptr)
		return;
	menu->RemoveAllItems();
	// Covers the whole MIDI note range, 0 to 127.
	for (int32 n = 0; n < 128; n++) {
		char name[kNoteNameSize];
		char label[96];
		(void)FormatNoteNameWithOctave(n, name, sizeof(name));
		// The check keeps the index inside the table: 35 gives entry 0 and 81 gives entry 46, the
		// last.
		if (n >= kFirstPercussionNote && n <= kLastPercussionNote)
			snprintf(label, sizeof(label), "%d - %s (GM %s)", n, name,
				kPercussionNames[n - kFirstPercussionNote]);
		else
			snprintf(label, sizeof(label), "%d - %s", n, name);
		PMessage message(what);
		message.AddInt32("note", n);
		auto* item = new PMenuItem(label, &message);
		// A note outside 0 to 127, such as -1, leaves every entry unmarked.
		item->SetMarked(n == note);
		menu->AddItem(item);
	}
}
