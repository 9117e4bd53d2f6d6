// Recording a phrase into the phrase editor: the notes played on the MIDI input become a phrase
// of absolute notes at the song's tempo.
#include <algorithm>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PLocker.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"
#include "ui/controls/UIButton.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorElement.h"
#include "PhraseEditorPanel.h"

namespace {

// One slot per MIDI key: the 0x7F mask in ConvertRecording keeps each key within 0..127, so it can
// index the table directly.
constexpr int32 kKeys = 128;
// A note keeps this length until its release arrives, and for good if none does.
constexpr int32 kUnendedLength = 128;
constexpr float kDefaultTempo = 120.0f;
constexpr uint32 kRecordedNoteFlags = kEventAbsoluteForm | kEventOffsetSemitones;

// 256 ticks per beat at the tempo (beats per minute).
int32 MillisecondsToTicks(uint32 milliseconds, float tempo)
{
	// The factor 8 / 1875 is 256 / 60000 reduced: 500 ms at 120 beats per minute gives 8 * 500 *
	// 120 / 1875 = 256 ticks. The cast drops fractions.
	return (int32)(8.0 * (double)milliseconds * (double)tempo / 1875.0);
}

float SongTempo()
{
	float tempo = 0;
	{
		// The inner block ends the song read as soon as the tempo is copied out; without a
		// composition or root unit the tempo stays 0 and the default applies.
		SongRead read;
		Composition* composition = read.Song();
		if (composition != nullptr && composition->RootUnit() != nullptr)
			tempo = composition->RootUnit()->InheritedTempo();
	}
	return tempo < 2.0f ? kDefaultTempo : tempo;
}

}  // namespace

void PhraseEditorPanel::ConvertRecording(const uint32* events, int32 count, float tempo,
	Phrase* out)
{
	out->MakeEmpty();
	out->SetLength(0);
	if (events == nullptr || count <= 0)
		return;
	if (tempo < 2.0f)
		tempo = kDefaultTempo;
	// Times count from the first event of whatever kind, so that event falls on tick 0.
	const int32 origin = MillisecondsToTicks(events[0], tempo);
	int32 sounding[kKeys];
	std::fill(std::begin(sounding), std::end(sounding), -1);
	int32 lastEnd = 0;
	for (int32 i = 0; i < count; i++) {
		// Events are pairs of time in milliseconds and packed MIDI message. 0x00643C90 reads as
		// status 0x90, key 60, velocity 100; the mask 0xF0 drops the channel.
		const uint32 message = events[2 * i + 1];
		const int32 status = (int32)(message & 0xF0);
		const int32 key = (int32)((message >> 8) & 0x7F);
		const int32 velocity = (int32)((message >> 16) & 0x7F);
		const int32 tick = MillisecondsToTicks(events[2 * i], tempo) - origin;
		// A note-on of velocity 0 is how most keyboards send a release.
		const bool release = status == 0x80 || (status == 0x90 && velocity == 0);
		if (status == 0x90 && !release) {
			PhraseEvent note;
			note.fStart = tick;
			note.fGridOffset = 0;
			note.fLength = kUnendedLength;
			note.fLevel = 1.0f;
			note.fFlags = kRecordedNoteFlags;
			note.fIndex = (int8)key;
			note.fKey = (int16)key;
			note.fOffset = 0;
			note.fLevelCode = (int8)velocity;
			// The count before adding is the new note's index, which relies on AddEvent appending.
			// A release finds its note through it.
			sounding[key] = out->CountEvents();
			out->AddEvent(note);
		} else if (release && sounding[key] >= 0) {
			PhraseEvent* note = out->GetEvent(sounding[key]);
			note->fLength = tick - note->fStart;
			lastEnd = note->fStart + note->fLength;
		}
	}
	// Adding a beat less one before snapping down rounds up to whole beats: with 256 ticks a beat,
	// 300 becomes 555, then 512, while 256 stays 256.
	out->SetLength(SnapTickDown(lastEnd + kTicksPerBeat - 1, kTicksPerBeat));
}

// Takes ownership of events, so each way out has to delete the array.
void PhraseEditorPanel::RecordPhrase(void* instance, uint32* events, int32 count, int32)
{
	PhraseEditorPanel* panel = static_cast<PhraseEditorPanel*>(instance);
	if (panel == nullptr || panel->fElement == nullptr) {
		delete[] events;
		return;
	}
	{
		UIHierarchyLocker locker(panel->_Window());
		panel->fRecordButton->SetValue(0);
	}
	if (events == nullptr || count <= 0) {
		if (Editor() != nullptr)
			Editor()->ShowStatusPopup("No phrase was recorded.");
		delete[] events;
		return;
	}
	Phrase recorded;
	ConvertRecording(events, count, SongTempo(), &recorded);
	delete[] events;
	panel->_LoadRecorded(recorded);
}

void PhraseEditorPanel::_LoadRecorded(const Phrase& phrase)
{
	{
		UIHierarchyLocker locker(_Window());
		if (fEditedPhrase == nullptr)
			fEditedPhrase.reset(new PlacedPhrase(&phrase));
		fEditedPhrase->SetPhrase(phrase);
		fEditedPhrase->GetEditCopy()->CopyFrom(phrase);
		fSourcePhrase.CopyFrom(phrase);
		fEditedPhrase->SetLength(phrase.Length());
		// The element holds a plain pointer to the placement the panel owns; it is handed over
		// again only when the element shows something else.
		if (fElement->PhraseAt(0) != fEditedPhrase.get()) {
			fElement->ClearPhrasesAndTracks();
			fElement->AddPhrase(fEditedPhrase.get());
		}
		// An empty phrase still gets a range of one beat.
		fElement->SetTimeRange(0,
			std::max(SnapTickUp(phrase.Length(), kTicksPerBeat), kTicksPerBeat));
		fElement->ResetFittedFrame();
		(void)fElement->NormalizePhrases();
		_SetLengthSelector(fEditedPhrase->GetLength());
	}
	RefreshEditedPhrase();
}
