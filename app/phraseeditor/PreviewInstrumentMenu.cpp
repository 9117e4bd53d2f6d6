// The preview-instrument menu of the phrase editor and the browsers.
#include "PreviewInstrumentMenu.h"

#include <cstdio>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEdit.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/Instrument.h"

namespace {

// Room for a long track name, a plug-in file name and an instrument name together.
constexpr size_t kLabelSize = 512;
constexpr int32 kAudioTrackKind = 3;

void AddDisabled(PMenu* menu, const char* label)
{
	PMenuItem* item = new PMenuItem(label, nullptr);
	item->SetEnabled(false);
	menu->AddItem(item);
}

// Turns a preview instrument into an enabled entry, or shows the missing text as a disabled one
// when the instrument is null or has no name; in that case the message is left untouched.
void AddPreview(PMenu* menu, PMessage* message, const Instrument* instrument, const char* prefix,
	int32 index, const char* missing)
{
	if (instrument == nullptr || instrument->fName[0] == '\0') {
		AddDisabled(menu, missing);
		return;
	}
	char label[kLabelSize];
	AddPreviewInstrumentItem(instrument, prefix, label, sizeof(label), message, index);
	menu->AddItem(new PMenuItem(label, message));
}

}  // namespace

// Builds the label by appending, each step bounded by size. The prefix "Track 'Bass': " and a MIDI
// instrument named "Piano" give "Track 'Bass': [MIDI] Piano". A null instrument leaves just the
// prefix and does not change the message.
void AddPreviewInstrumentItem(const Instrument* instrument, const char* prefix, char* label,
	size_t size, PMessage* message, int32 index)
{
	if (label == nullptr || size == 0)
		return;
	StrCopy(label, prefix != nullptr ? prefix : "", size);
	if (instrument == nullptr)
		return;
	char kind[kLabelSize] = "";
	switch (instrument->fKind) {
		case kInstrumentKindMIDI:
			StrCopy(kind, "[MIDI] ", sizeof(kind));
			break;
		case kInstrumentKindVST:
			snprintf(kind, sizeof(kind), "[VSTi] %s: ", GetFileNamePart(instrument->fFileName));
			break;
		case kInstrumentKindSoundFont:
			snprintf(kind, sizeof(kind), "[SF2] %s: ", GetFileNamePart(instrument->fFileName));
			break;
		// Other kinds get no tag, only the prefix and the name.
		default:
			break;
	}
	StrAppend(label, kind, size);
	StrAppend(label, instrument->fName, size);
	if (message != nullptr) {
		// Replaces rather than adds, because the menu builder passes the same message for one
		// entry after another and each must carry a single instrument and index.
		message->ReplacePointer("instr", instrument);
		message->ReplaceInt32("instr_index", index);
	}
}

int32 BuildPreviewInstrumentMenuFrom(PMenu* menu, uint32 what, Composition* composition,
	const Instrument* chordPreview, const Instrument* scalePreview)
{
	if (menu == nullptr)
		return 0;
	// One message for every entry; each entry keeps its own copy.
	PMessage message(what);
	// Without a composition there are no track entries, but the two preview entries are still
	// appended.
	const int32 tracks = composition != nullptr ? composition->CountTracks() : 0;
	for (int32 i = 0; i < tracks; i++) {
		Track* track = composition->TrackAt(i);
		// Skipped tracks still use up an index: with an audio track at 1, its neighbours carry 0
		// and 2. The index therefore stays valid for TrackAt, and the returned count includes the
		// skipped tracks.
		if (track == nullptr || track->Kind() == kAudioTrackKind)
			continue;
		char prefix[kLabelSize];
		snprintf(prefix, sizeof(prefix), "Track '%s': ", track->DisplayName());
		char label[kLabelSize];
		const Instrument* instrument = track->GetInstrument();
		AddPreviewInstrumentItem(instrument, prefix, label, sizeof(label), &message, i);
		if (instrument->fName[0] != '\0')
			menu->AddItem(new PMenuItem(label, &message));
		else {
			// The label already holds the track prefix and any kind tag, so the user sees which
			// track lacks an instrument.
			StrAppend(label, "<instrument not set>", sizeof(label));
			AddDisabled(menu, label);
		}
	}
	AddPreview(menu, &message, chordPreview, "Chord Preview: ", -1,
		"<No chord preview instrument selected>");
	AddPreview(menu, &message, scalePreview, "Scale Preview: ", -2,
		"<No scale preview instrument selected>");
	return tracks;
}

int32 BuildPreviewInstrumentMenu(PMenu* menu, uint32 what)
{
	EditorServices* editor = Editor();
	// With no editor the menu still gets its two disabled preview entries, and the result is 0.
	if (editor == nullptr)
		return BuildPreviewInstrumentMenuFrom(menu, what, nullptr, nullptr, nullptr);
	const Instrument* chord = editor->PreviewInstrument(kPreviewInstrumentChord);
	const Instrument* scale = editor->PreviewInstrument(kPreviewInstrumentScale);
	// Holds the song lock until the return below has finished, since the builder walks the tracks
	// and reads their names and instruments.
	SongRead read;
	return BuildPreviewInstrumentMenuFrom(menu, what, read.Song(), chord, scale);
}
