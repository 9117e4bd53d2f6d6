// Chord entry from MIDI input: the keys held at the last key press of a recording become the
// chord controller's chord, recognised in the chord database or added to it.
#include "UIChordController.h"

#include <cstring>

#include "framework/PMessage.h"
#include "music/ChordDB.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

namespace {

constexpr int32 kKeys = 128;

bool IsNoteOn(uint32 message)
{
	return (message & 0xF0) == 0x90;
}

bool IsNoteOff(uint32 message)
{
	return (message & 0xF0) == 0x80;
}

}  // namespace

void UIChordController::OnChordRecorded(void* controller, uint32* events, int32 count,
	int32 /*unused*/)
{
	UIChordController* self = (UIChordController*)controller;
	if (events == nullptr || count < 0)
		count = 0;
	// The keys held when the last key went down; a note-on of velocity 0 counts as a press.
	int32 last = 0;
	for (int32 i = 0; i < count; i++) {
		if (IsNoteOn(events[2 * i + 1]))
			last = i;
	}
	bool held[kKeys] = {};
	for (int32 i = 0; i < count; i++) {
		const uint32 message = events[2 * i + 1];
		const int32 key = (int32)((message >> 8) & 0x7F);
		if (IsNoteOn(message)) {
			held[key] = true;
			if (i == last)
				break;
		} else if (IsNoteOff(message))
			held[key] = false;
	}
	delete[] events;

	uint8 notes[kKeys];
	int32 noteCount = 0;
	for (int32 key = 0; key < kKeys; key++) {
		if (held[key])
			notes[noteCount++] = (uint8)key;
	}
	if (self == nullptr || noteCount < 2 || self->fDatabase == nullptr)
		return;

	::Chord chord;
	if (self->fDatabase->FindChordByNotes(notes, noteCount, &chord, true) != P_OK)
		PostScrollTo(self->Window(), notes, noteCount, &chord);
	chord.SetOctaveEnabled(true);
	self->SetChord(&chord);
	self->fRecordButton->SetValue(0);

	PMessage message(self->fChangeCode);
	message.AddPointer("chordcontroller", self);
	self->_PostChange(&message, self);
}

void UIChordController::PostScrollTo(UIWindow* window, const uint8* notes, int32 count,
	::Chord* out)
{
	if (gChordDB == nullptr || notes == nullptr || count <= 0)
		return;
	::Chord chord;
	gChordDB->FindOrCreateChordFromNotes(notes, count, &chord, true, false, false);
	if (window != nullptr) {
		PMessage message(kShowChordInBrowserWhat);
		message.AddString("scrollto", chord.GetName());
		(void)window->PostMessage(&message);
	}
	if (out != nullptr)
		*out = chord;
}
