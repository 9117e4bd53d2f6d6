// The pieces several browser panels share, and the drag pictures of phrases, scales and chords.
#include "BrowserPanelParts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/controls/GlyphImages.h"
#include "app/controls/UIKeyboard.h"
#include "app/edits/EditorServices.h"
#include "framework/PList.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "graphics/PBitmap.h"
#include "graphics/PBitmapDraw.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/Database.h"
#include "music/Scale.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "ui/containers/UIListItem.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIWindow.h"

#include "BrowserPreview.h"
#include "DatabaseView.h"
#include "UIDBLayer.h"

namespace {

// Builds the controls that browser panels have in common and draws the pictures shown while a row
// is dragged. The control makers take their message from the panel, set fixed sizes and hand back
// a new element for the caller to place. The group and key helpers move values between records,
// keyboards and those controls. Each drag picture starts from a bitmap without pixels and gets a
// real buffer only once the row proves to hold something to draw; scales and chords are drawn by a
// temporary keyboard, phrases by plain rectangles.
constexpr uint32 kFieldStyle = 0x4E3;
constexpr float kFieldLabelWidth = 42;
constexpr float kHotSpotOffset = 4;

// Allocates width x height cleared pixels that the list frees after the drag.
uint32* PictureOf(PBitmap* image, bool* ownsPixels, PPoint* hotSpot, int32 width, int32 height)
{
	// calloc clears the buffer, so whatever is not drawn stays zero. The three outputs are set
	// only after it succeeds; on failure the caller's placeholder image and ownership flag stay as
	// they were.
	uint32* pixels = static_cast<uint32*>(calloc((size_t)width * (size_t)height, sizeof(uint32)));
	if (pixels == nullptr)
		return nullptr;
	*image = PBitmap(PRect(0, 0, (float)width, (float)height), 4, pixels);
	*ownsPixels = true;
	*hotSpot = PPoint(kHotSpotOffset, kHotSpotOffset);
	return pixels;
}

// Draws the keyboard at the origin into a picture of its preferred size; deletes it.
void KeyboardPicture(UIKeyboard* keyboard, PBitmap* image, bool* ownsPixels, PPoint* hotSpot)
{
	// The preferred size has to be computed before it is read. Moving to the origin makes the
	// drawing start at the picture's corner, and the lower limit of 1 keeps the buffer from having
	// no pixels.
	keyboard->CalcPreferredSize();
	float width = 0, height = 0;
	keyboard->GetPreferredSize(&width, &height);
	keyboard->MoveTo(PPoint(0, 0), false);
	keyboard->ResizeTo(width, height, false);
	const int32 w = std::max(1, (int32)width), h = std::max(1, (int32)height);
	if (PictureOf(image, ownsPixels, hotSpot, w, h) != nullptr)
		keyboard->Draw(image);
	// Runs also when the allocation failed, so callers must not touch the keyboard after this
	// call.
	delete keyboard;
}

const DBRecord* RecordOf(const UIListItem* row)
{
	return row != nullptr ? static_cast<const DBRecord*>(row->Data()) : nullptr;
}

// A rough pitch for the sketch: the key of an absolute note, else one from its index.
int32 SketchPitch(const PhraseEvent& event)
{
	// An event with none of the three relative forms counts as absolute too, even if its absolute
	// flag is not set.
	if ((event.fFlags & kEventAbsoluteForm) != 0
		|| (event.fFlags & (kEventChordForm | kEventScaleForm | kEventSemitoneForm)) == 0)
		return event.fKey;
	const int32 step = (event.fFlags & kEventChordForm) != 0 ? 4
		: (event.fFlags & kEventScaleForm) != 0              ? 2
															 : 1;
	// Counts from key 60: a chord-form event with index 2, octave 1 and offset -1 gives 60 + 8 +
	// 12 - 1 = 79. The result is not clamped to 0..127, which is enough for a sketch that scales
	// to the pitches it finds.
	return 60 + event.fIndex * step + 12 * event.fOctave + event.fOffset;
}

}  // namespace

UIButton* MakePanelButton(UIDBLayer* panel, const char* name, const char* label, uint32 what,
	float minWidth, float maxWidth, float minHeight, float maxHeight, float weight,
	const char* help, bool enabled)
{
	const PMessage message = panel->PanelMessage(what);
	UIButton* button = new UIButton(PRect(0, 0, -1, -1), name, label, &message);
	button->SetSizing(minWidth, maxWidth, minHeight, maxHeight, UI_SIZE_FIXED, weight);
	if (help != nullptr)
		button->SetHelpText(help);
	button->SetEnabled(enabled);
	return button;
}

UIElement* MakeRow(UIElement* first, UIElement* second, UIElement* third)
{
	UIElement* row = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	row->AddChildren(first, second, third);
	return row;
}

UIElement* MakeSpacer(float width, float height)
{
	// Minimum and maximum are the same in both directions, which pins the size; the 1 x 1 frame is
	// only a start value.
	return new UIElement(PRect(0, 0, 1, 1), "", 0, width, width, height, height, UI_SIZE_FIXED, 0);
}

UITextControl* MakePanelField(UIDBLayer* panel, const char* name, const char* label, uint32 what,
	float frameWidth, float maxWidth, const char* help)
{
	const PMessage message = panel->PanelMessage(what);
	UITextControl* field = new UITextControl(PRect(0, 0, frameWidth, 0), name, label,
		kFieldLabelWidth, kFieldStyle, what != 0 ? &message : nullptr);
	field->SetText("");
	field->SetSizing(10, maxWidth, 10, 50, UI_SIZE_FIXED, 0);
	field->SetHelpText(help);
	return field;
}

UIMenuField* MakePreviewInstrumentField(const char* name, const char* help, int32* choice,
	void (*callback)(UIMenuField*, PMenuItem*))
{
	UIMenuField* field = new UIMenuField(PRect(0, 0, 0, 0), name, "With", "Select", -1, nullptr,
		kMenuFieldMarkChosen | kMenuFieldLabelFromChoice, callback);
	field->SetSizing(10, 102, 10, 19, UI_SIZE_FIXED, 0);
	field->SetFlags(field->Flags() & ~(uint32)0x2000);
	field->SetHelpText(help);
	// The order matters: marking searches the entries built here, and the label is then taken from
	// the marked one.
	BuildPreviewInstrumentMenu(field->Menu());
	*choice = MarkPreviewChoice(field->Menu(), *choice);
	field->UpdateLabelFromMarked();
	return field;
}

bool ReadPreviewChoice(PMenuItem* item, int32* choice)
{
	const PMessage* message = item != nullptr ? item->Message() : nullptr;
	int32 index = 0;
	// Entries without a usable instrument carry no message, so they end here and *choice keeps its
	// former value.
	if (message == nullptr || message->FindInt32("instr_index", &index) != P_OK)
		return false;
	*choice = index;
	return true;
}

UIButton* MakePlayButton(UIDBLayer* panel, const char* name, uint32 what, const char* help)
{
	const PMessage message = panel->PanelMessage(what);
	UIButton* button = new UIButton(PRect(0, 0, 30, 30), name, ">", &message);
	// The editor's own image wins; the glyph stands in when there is no editor or it has no image.
	const PBitmap* play = Editor() != nullptr && Editor()->PreviewButtonImage() != nullptr
		? Editor()->PreviewButtonImage()
		: GlyphImage(kGlyphPlay);
	button->SetImages(play, play, nullptr);
	button->SetAlignment(kAlignImageOnly);
	button->SetStyle(kButtonToggle);
	button->SetSizing(30, 30, 30, 30, UI_SIZE_FIXED, 0.5f);
	button->SetHelpText(help);
	return button;
}

UIButton* MakeRemoveRecordsButton(UIDBLayer* panel, DatabaseView* view, const char* name,
	const char* help)
{
	// The view travels in the message as "context", so it has to outlive the button's use.
	PMessage message = panel->PanelMessage(kViewRemoveRecords);
	message.AddPointer("context", view);
	UIButton* button = new UIButton(PRect(0, 0, -1, -1), name, "Remove", &message);
	button->SetSizing(82, 82, 19, 19, UI_SIZE_FIXED, 1);
	button->SetEnabled(false);
	button->SetHelpText(help);
	return button;
}

std::vector<int16> MarkedKeys(const UIKeyboard* keyboard)
{
	PList marked;
	// The list's items are key numbers stored in the pointers themselves, not addresses, hence the
	// cast through intptr_t below.
	keyboard->CollectMarked(&marked);
	std::vector<int16> keys;
	keys.reserve((size_t)marked.CountItems());
	for (int32 i = 0; i < marked.CountItems(); i++)
		keys.push_back((int16)(intptr_t)marked.ItemAt(i));
	return keys;
}

void MarkKeys(UIKeyboard* keyboard, int32 count, const int16* keys)
{
	// One lock spans clearing, marking and redrawing, so the keyboard is not left half marked
	// between the steps for others who take it.
	UIHierarchyLocker locker(keyboard->Window());
	keyboard->ClearMarks();
	for (int32 i = 0; i < count; i++)
		keyboard->SetMarked(keys[i], true);
	keyboard->Invalidate(false);
}

void RecordGroupTag(const DBRecord* record, char* out, size_t size)
{
	// Written first so that a missing record or tag list yields an empty text; out must have room
	// for at least one character.
	out[0] = '\0';
	if (record != nullptr && record->fTags != nullptr)
		(void)record->fTags->GetString("group", out, size);
}

void ReleaseButton(UIButton* button)
{
	if (button == nullptr)
		return;
	UIHierarchyLocker locker(button->Window());
	button->SetValue(0);
}

bool SetRecordGroup(Database* database, DBRecord* record, const char* group)
{
	if (database == nullptr || record == nullptr)
		return false;
	// A record may come without a tag list; it gets one here and keeps it, even when group is null
	// or empty.
	if (record->fTags == nullptr)
		record->fTags = new AttributeList;
	// Taken as a string copy before the update, so that the old and new paths are compared by
	// content.
	const std::string before = record->fGroupPath;
	(void)record->fTags->Replace("group", "group", group != nullptr ? group : "");
	database->UpdateGroupPath(record);
	return before != record->fGroupPath;
}

void ShowEditor(UIElement* const* elements, int32 count, bool show)
{
	for (int32 i = 0; i < count; i++) {
		UIElement* element = elements[i];
		if (element == nullptr)
			continue;
		// Show and Hide are called only on a change of state, so repeating a call with the same
		// value does nothing. Null entries in the array are allowed.
		if (show && element->IsHidden())
			element->Show();
		else if (!show && !element->IsHidden())
			element->Hide();
	}
}

// #pragma mark - drag pictures

void BuildPhraseDragPreview(UIList*, UIListItem* row, PBitmap* image, bool* ownsPixels,
	PPoint* hotSpot, PPoint)
{
	*image = PBitmap(PRect(0, 0, 64, 32), 4, nullptr);
	// A row without a phrase, or a failed allocation, leaves the pixel-less 64 x 32 image set
	// above.
	const DBRecord* record = RecordOf(row);
	const Phrase* phrase =
		record != nullptr ? static_cast<const Phrase*>(record->fPayload) : nullptr;
	if (phrase == nullptr)
		return;
	constexpr int32 kWidth = 64, kHeight = 32;
	if (PictureOf(image, ownsPixels, hotSpot, kWidth, kHeight) == nullptr)
		return;
	FillRect(image, PRect(0, 0, kWidth, kHeight), 0, 0xE0F4F4EC);
	FillRect(image, PRect(0, 0, kWidth, 1), 0, 0xFF808080);
	FillRect(image, PRect(0, kHeight - 1, kWidth, kHeight), 0, 0xFF808080);
	const int32 count = phrase->CountEvents();
	// The limits start crossed so that events pull them into place. The length is at least 1
	// because it becomes a divisor, and it grows with events that end beyond the phrase.
	int32 low = 127, high = 0, end = std::max(1, phrase->Length());
	for (int32 i = 0; i < count; i++) {
		const PhraseEvent* event = phrase->GetEvent(i);
		const int32 pitch = SketchPitch(*event);
		low = std::min(low, pitch);
		high = std::max(high, pitch);
		end = std::max(end, event->End());
	}
	if (count == 0) {
		// A generator phrase makes its notes when placed: three dashes stand for them.
		for (int32 i = 0; i < 3; i++)
			FillRect(image, PRect(8 + 18 * i, 15, 20 + 18 * i, 18), 0, 0xFF5070A0);
		return;
	}
	// At least an octave: a phrase on one pitch would otherwise divide by zero below, and small
	// intervals would look huge. Pitches 60 to 64 give span 12, so 60 is drawn at y = 28, just
	// above the lower border, and 64 at about 18.5.
	const int32 span = std::max(12, high - low + 1);
	for (int32 i = 0; i < count; i++) {
		const PhraseEvent* event = phrase->GetEvent(i);
		// Time maps onto x = 2 to 62. With end 960, an event from 480 to 720 runs from 32 to 47. A
		// negative start is drawn from the left edge, and a very short event still gets 2 pixels.
		const float x0 = 2 + 60.0f * (float)std::max(0, event->fStart) / (float)end;
		const float x1 = std::max(x0 + 2, 2 + 60.0f * (float)event->End() / (float)end);
		const float y =
			2 + 26.0f * (float)(span - 1 - (SketchPitch(*event) - low)) / (float)(span - 1);
		FillRect(image, PRect(x0, y, x1, y + 3), 0, 0xFF3050A0);
	}
}

void BuildScaleDragPreview(UIList*, UIListItem* row, PBitmap* image, bool* ownsPixels,
	PPoint* hotSpot, PPoint)
{
	*image = PBitmap(PRect(0, 0, 1, 1), 4, nullptr);
	const DBRecord* record = RecordOf(row);
	const Scale* scale = record != nullptr ? static_cast<const Scale*>(record->fPayload) : nullptr;
	if (scale == nullptr)
		return;
	// One octave is enough, as the scale is asked only about pitches 0 to 11.
	UIKeyboard* keyboard = new UIKeyboard(0, 11, 48, false);
	for (int32 pitch = 0; pitch < 12; pitch++)
		keyboard->SetMarked(pitch, scale->Contains(pitch));
	keyboard->SetHighlightNote(scale->GetRoot(), true);
	KeyboardPicture(keyboard, image, ownsPixels, hotSpot);
}

void BuildChordDragPreview(UIList*, UIListItem* row, PBitmap* image, bool* ownsPixels,
	PPoint* hotSpot, PPoint)
{
	*image = PBitmap(PRect(0, 0, 1, 1), 4, nullptr);
	const DBRecord* record = RecordOf(row);
	const Chord* chord = record != nullptr ? static_cast<const Chord*>(record->fPayload) : nullptr;
	if (chord == nullptr || chord->GetNoteCount() == 0)
		return;
	// The keyboard's range comes from the first and last notes alone; a last note below the first
	// counts as no distance.
	const int32 first = chord->IntervalAt(0);
	const int32 last = chord->IntervalAt(chord->GetNoteCount() - 1);
	// Folds the first note into 0..11, also when it is negative: -3 becomes 117 % 12 = 9. The
	// second modulo covers values below -120.
	const int32 low = ((first + 120) % 12 + 12) % 12;
	const int32 high = std::min(127, low + std::max(0, last - first));
	UIKeyboard* keyboard = new UIKeyboard(0, 35, 48, false);
	keyboard->ClearMarks();
	keyboard->SetNoteRange(low, high);
	// Wider chords get lower keys. A high of 14 gives 25 / 12 = 2 and height 48; a high of 40
	// gives 51 / 12 = 4 and height 36.
	const int32 octaves = (high + 11) / 12;
	keyboard->SetKeyHeight(octaves <= 3 ? 48 : octaves == 4 ? 36 : octaves <= 6 ? 24 : 20);
	// Shifts the notes by the same amount as the first one: with first -3 and low 9, interval 4 is
	// marked at 16.
	for (int32 i = 0; i < chord->GetNoteCount(); i++)
		keyboard->SetMarked(low + chord->IntervalAt(i) - first, true);
	keyboard->SetHighlightNote(low, true);
	if (chord->HasBass())
		keyboard->SetRootNote(chord->GetBass(), true);
	KeyboardPicture(keyboard, image, ownsPixels, hotSpot);
}
