// The drag-message hooks of the browser panels.
#include "BrowserDrags.h"

#include "framework/PMessage.h"
#include "music/Database.h"
#include "ui/containers/UIListItem.h"

namespace {

// Turns a dragged list row into a message holding two pointers, the row's record and that record's
// payload. The six hooks differ just in the code they hand to one shared builder, and that code
// also picks the field the payload is filed under.
void Build(UIListItem* row, PMessage* message, uint32 what)
{
	if (message == nullptr)
		return;
	// Whatever the list put in before is dropped.
	message->MakeEmpty();
	const DBRecord* record = row != nullptr ? static_cast<const DBRecord*>(row->Data()) : nullptr;
	if (record == nullptr)
		return;
	message->what = what;
	message->AddPointer("record", record);
	// DragKindField gives null for a code outside its switch, so what must be one of the six
	// listed there; kDragScale, for one, files the payload under "scale".
	message->AddPointer(DragKindField(what), record->fPayload);
}

}  // namespace

const char* DragKindField(uint32 what)
{
	switch (what) {
		case kDragChord:
			return "chord";
		case kDragScale:
			return "scale";
		case kDragInstrument:
			return "instrument";
		case kDragProgression:
			return "chordprogression";
		case kDragPhrase:
			return "phrase";
		// The field name does not follow the code's name here.
		case kDragVariation:
			return "modificator";
		default:
			return nullptr;
	}
}

void BuildChordDragMessage(UIList*, UIListItem* row, PMessage* message)
{
	Build(row, message, kDragChord);
}

void BuildScaleDragMessage(UIList*, UIListItem* row, PMessage* message)
{
	Build(row, message, kDragScale);
}

void BuildInstrumentDragMessage(UIList*, UIListItem* row, PMessage* message)
{
	Build(row, message, kDragInstrument);
}

void BuildProgressionDragMessage(UIList*, UIListItem* row, PMessage* message)
{
	Build(row, message, kDragProgression);
}

void BuildPhraseDragMessage(UIList*, UIListItem* row, PMessage* message)
{
	Build(row, message, kDragPhrase);
}

void BuildVariationDragMessage(UIList*, UIListItem* row, PMessage* message)
{
	Build(row, message, kDragVariation);
}
