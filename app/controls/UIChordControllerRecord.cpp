// Chord entry from MIDI input: the keys held at the last key press of a recording become the
// chord controller's chord, recognised in the chord database or added to it.
#include "UIChordController.h"

#include <cstring>

#include "framework/PMessage.h"
#include "music/ChordDB.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

void UIChordController::OnChordRecorded(void* controller, uint32* events, int32 count,
	int32 /*unused*/)
{
	UIChordController* self = (UIChordController*)controller;
	uint8 notes[kMidiKeys];
	const int32 noteCount = KeysHeldAtLastPress(events, count, notes);
	delete[] events;

	if (self == nullptr || noteCount < 2 || self->fDatabase == nullptr)
		return;

	::Chord chord;
	if (self->fDatabase->FindChordByNotes(notes, noteCount, &chord, true) != P_OK)
		PostScrollTo(self->Window(), notes, noteCount, &chord);
	chord.SetOctaveEnabled(true);
	{
		// The recorder calls back on its window's looper, which does not hold the hierarchy.
		UIHierarchyLocker hierarchy(self->Window());
		self->SetChord(&chord);
		self->fRecordButton->SetValue(0);
	}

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
