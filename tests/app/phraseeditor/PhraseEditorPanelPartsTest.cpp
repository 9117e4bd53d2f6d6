// The phrase editor panel's parts that need no window: the conversion of a MIDI recording, the
// version names of applied phrases, the chord order by harmony and the preview-instrument menu.
#include "app/phraseeditor/PhraseEditorPanel.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/phraseeditor/PreviewInstrumentMenu.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/Instrument.h"
#include "phrases/PhraseEvent.h"

namespace {

// Packs a MIDI message as the converter reads it: status in the low byte, then key, then velocity.
// NoteOn(60) gives 0x643C90. The channel is ORed into the status byte, so it must stay within 0 to
// 15 or it would change the message kind.
uint32 NoteOn(int32 key, int32 velocity = 100, int32 channel = 0)
{
	return (uint32)(0x90 | channel) | (uint32)key << 8 | (uint32)velocity << 16;
}

// The release velocity is fixed at 64; the expected notes below carry the velocity of the press,
// so a 64 among them would mean that the wrong message was read.
uint32 NoteOff(int32 key, int32 channel = 0)
{
	return (uint32)(0x80 | channel) | (uint32)key << 8 | 64u << 16;
}

// One recorded message with its time. Only differences between times matter, since the first
// message sets the origin.
struct Pair {
	uint32 milliseconds;
	uint32 message;
};

// An expected note, with start and length in ticks, 256 to a beat.
struct RecordedNote {
	int32 start;
	int32 length;
	int32 key;
	int32 velocity;
};

// Flattens the pairs into alternating time and message words. The count handed over is that of
// pairs, half the number of words in the array.
void Convert(const std::vector<Pair>& pairs, float tempo, Phrase* out)
{
	std::vector<uint32> events;
	for (const Pair& pair : pairs) {
		events.push_back(pair.milliseconds);
		events.push_back(pair.message);
	}
	PhraseEditorPanel::ConvertRecording(events.data(), (int32)pairs.size(), tempo, out);
}

}  // namespace

// Ticks are milliseconds * tempo * 256 / 60000, so at tempo 120 a beat of 500 ms is 256 ticks, and
// fractions are dropped in the cases here.
TEST(PhraseEditorRecording, PlayedNotesBecomeAbsoluteNotesAtTheSongsTempo)
{
	struct Case {
		const char* what;
		float tempo;
		std::vector<Pair> pairs;
		int32 length;
		std::vector<RecordedNote> notes;
	};
	// In the first case key 60 is held for 600 ms: 307.2 ticks, stored as 307. The last release
	// comes 700 ms after the origin, at 358.4 ticks, which rounds up to two beats, 512. A length
	// already on a beat is kept. Presses without a release do not extend the phrase, so a
	// recording with no matched release has length 0 and its notes get 128 ticks.
	const Case cases[] = {
		{"a note 500 ms after the first event starts a beat later", 120,
			{{1000, NoteOn(60)}, {1500, NoteOn(64, 90)}, {1600, NoteOff(60)}, {1700, NoteOff(64)}},
			512, {{0, 307, 60, 100}, {256, 102, 64, 90}}},
		{"a tempo below 2 plays as 120", 0, {{0, NoteOn(60)}, {500, NoteOff(60)}}, 256,
			{{0, 256, 60, 100}}},
		{"held for a second: two beats", 120, {{0, NoteOn(62)}, {1000, NoteOff(62)}}, 512,
			{{0, 512, 62, 100}}},
		{"released at 1100 ms: the phrase rounds up to three beats", 120,
			{{0, NoteOn(62)}, {1100, NoteOff(62)}}, 768, {{0, 563, 62, 100}}},
		{"note-ons only: no length, notes of 128 ticks", 120, {{0, NoteOn(60)}, {250, NoteOn(67)}},
			0, {{0, 128, 60, 100}, {128, 128, 67, 100}}},
		{"two presses of one key: the release ends the second", 120,
			{{0, NoteOn(60)}, {500, NoteOn(60, 80)}, {1000, NoteOff(60)}}, 512,
			{{0, 128, 60, 100}, {256, 256, 60, 80}}},
		{"a controller first still sets the origin", 120,
			{{100, 0xB0u | 7u << 8 | 100u << 16}, {600, NoteOn(48)}, {1100, NoteOff(48)}}, 512,
			{{256, 256, 48, 100}}},
		{"a release without its press is ignored", 60, {{0, NoteOff(50)}, {1000, NoteOn(52)}}, 0,
			{{256, 128, 52, 100}}},
		{"a press of velocity 0 is a release; any channel", 240,
			{{0, NoteOn(60, 100, 9)}, {250, NoteOn(60, 0, 9)}}, 256, {{0, 256, 60, 100}}},
	};
	for (const Case& test : cases) {
		Phrase phrase;
		Convert(test.pairs, test.tempo, &phrase);
		EXPECT_EQ(phrase.Length(), test.length) << test.what;
		// The loop indexes the expected notes by the phrase's event count, so a mismatch has to
		// end the test here.
		ASSERT_EQ(phrase.CountEvents(), (int32)test.notes.size()) << test.what;
		for (int32 i = 0; i < phrase.CountEvents(); i++) {
			const PhraseEvent& note = *phrase.GetEvent(i);
			const RecordedNote& expected = test.notes[(size_t)i];
			EXPECT_EQ(note.fStart, expected.start) << test.what << " " << i;
			EXPECT_EQ(note.fLength, expected.length) << test.what << " " << i;
			EXPECT_EQ(note.fIndex, expected.key) << test.what << " " << i;
			// The played velocity goes into the level code, while the level itself stays at 1.
			EXPECT_EQ(note.fLevelCode, expected.velocity) << test.what << " " << i;
			EXPECT_EQ(note.fFlags, (uint32)(kEventAbsoluteForm | kEventOffsetSemitones));
			EXPECT_EQ(note.fOffset, 0);
			EXPECT_EQ(note.fGridOffset, 0);
			EXPECT_FLOAT_EQ(note.fLevel, 1.0f);
		}
	}
}

TEST(PhraseEditorApply, AKeptNameGetsTheNextVersion)
{
	struct Case {
		const char* name;
		const char* versioned;
	};
	// A version is a lower-case v with nothing but digits after it up to the end of the name; it
	// needs no space before it. "Groov" ends in such a v with no digits, which counts as 0 and
	// becomes 1. "Mix v2b" has a letter after the digit, so it gets a new suffix. The long run of
	// nines exceeds a 64-bit integer, so the carry must work without converting the number to one.
	const Case cases[] = {{"Arp", "Arp v1"}, {"Arp v1", "Arp v2"}, {"Bass v9", "Bass v10"},
		{"Lovely", "Lovely v1"}, {"", "Edited"}, {"Groov", "Groov1"}, {"v199", "v200"},
		{"Take V2", "Take V2 v1"}, {"Mix v2b", "Mix v2b v1"},
		{"Long v99999999999999999999", "Long v100000000000000000000"}};
	for (const Case& test : cases) {
		char out[kPhraseNameSize];
		PhraseEditorPanel::VersionedName(test.name, out, sizeof(out));
		EXPECT_STREQ(out, test.versioned) << test.name;
	}
	// A name at the size limit is cut, never overrun.
	const std::string full(kPhraseNameSize - 1, 'x');
	// The name and its terminator already fill this buffer, so nothing of the suffix fits and the
	// name comes back unchanged.
	char out[kPhraseNameSize];
	PhraseEditorPanel::VersionedName(full.c_str(), out, sizeof(out));
	EXPECT_EQ(std::string(out), full.substr(0, kPhraseNameSize - 1));
}

TEST(PhraseEditorChords, HigherHarmonyFirstAndEqualHarmonyByName)
{
	Chord a, b, c, d;
	a.SetName("Beta");
	a.fConsonance = 0.5f;
	b.SetName("Top");
	b.fConsonance = 0.9f;
	c.SetName("Alpha");
	c.fConsonance = 0.5f;
	d.SetName("Odd");
	// Comparisons of order with NaN are false, so a test for "greater" fails whichever side this
	// chord is on.
	d.fConsonance = std::nanf("");
	const Chord* list[] = {&a, &b, &c};
	// qsort hands the comparator pointers to the array's elements, which are pointers themselves;
	// the direct calls below therefore pass the address of a chord pointer.
	qsort(list, 3, sizeof(list[0]), CompareChordsByScore);
	EXPECT_EQ(list[0], &b);
	EXPECT_EQ(list[1], &c);
	EXPECT_EQ(list[2], &a);
	// A value that is no number is never the greater one, either way round.
	const Chord* first = &d;
	const Chord* second = &b;
	EXPECT_EQ(CompareChordsByScore(&first, &second), -1);
	EXPECT_EQ(CompareChordsByScore(&second, &first), -1);
}

namespace {

struct MenuEntry {
	std::string label;
	bool enabled;
	int32 index;  // -100: no message
};

// Copies what the checks need out of the menu, in item order. The index keeps its -100 for an item
// without a message.
std::vector<MenuEntry> Entries(const PMenu& menu)
{
	std::vector<MenuEntry> entries;
	for (int32 i = 0; i < menu.CountItems(); i++) {
		const PMenuItem* item = menu.ItemAt(i);
		int32 index = -100;
		if (item->Message() != nullptr)
			(void)item->Message()->FindInt32("instr_index", &index);
		entries.push_back({item->Label(), item->IsEnabled(), index});
	}
	return entries;
}

// strcpy checks no size: both texts must fit the record's arrays with their terminators.
void SetInstrument(Instrument* instrument, const char* name, int32 kind, const char* file)
{
	strcpy(instrument->fName, name);
	instrument->fKind = kind;
	strcpy(instrument->fFileName, file);
}

}  // namespace

TEST(PreviewInstrumentMenu, TracksThenThePreviewsWithTheirKindsAndIndexes)
{
	Composition composition;
	Track* bass = composition.AddTrack(nullptr);
	bass->SetName("Bass");
	SetInstrument(bass->GetInstrumentRecord(), "Finger Bass", kInstrumentKindMIDI, "");
	// The audio track gets no menu entry but still takes track index 1, which is why "Pad" is
	// expected with index 2.
	ASSERT_NE(composition.AddAudioTrack(), nullptr);
	Track* pad = composition.AddTrack(nullptr);
	pad->SetName("Pad");
	SetInstrument(pad->GetInstrumentRecord(), "Warm Pad", kInstrumentKindSoundFont,
		"/usr/share/sounds/sf2/Pads.sf2");
	Track* empty = composition.AddTrack(nullptr);
	empty->SetName("Empty");
	SetInstrument(empty->GetInstrumentRecord(), "", kInstrumentKindMIDI, "");
	Instrument chord;
	SetInstrument(&chord, "Strings", kInstrumentKindVST, "Synth.so");

	PMenu menu;
	// The result is not the number of items: it is 4 here for five entries, and 0 below for two.
	EXPECT_EQ(BuildPreviewInstrumentMenuFrom(&menu, 0, &composition, &chord, nullptr), 4);
	const std::vector<MenuEntry> entries = Entries(menu);
	ASSERT_EQ(entries.size(), 5u);
	EXPECT_EQ(entries[0].label, "Track 'Bass': [MIDI] Finger Bass");
	EXPECT_EQ(entries[0].index, 0);
	// A SoundFont is shown by its file name alone, without the directories.
	EXPECT_EQ(entries[1].label, "Track 'Pad': [SF2] Pads.sf2: Warm Pad");
	EXPECT_EQ(entries[1].index, 2);
	// An instrument without a name leaves a placeholder that cannot be chosen: disabled and
	// without a message.
	EXPECT_EQ(entries[2].label, "Track 'Empty': [MIDI] <instrument not set>");
	EXPECT_FALSE(entries[2].enabled);
	EXPECT_EQ(entries[2].index, -100);
	EXPECT_EQ(entries[3].label, "Chord Preview: [VSTi] Synth.so: Strings");
	// The previews belong to no track, so they carry their own constants in the field that
	// otherwise holds a track index.
	EXPECT_EQ(entries[3].index, kPreviewChoiceChord);
	EXPECT_EQ(entries[4].label, "<No scale preview instrument selected>");
	EXPECT_FALSE(entries[4].enabled);
	// The message also points to the track's own instrument, so that pointer is only good while
	// the composition lives.
	EXPECT_EQ(menu.ItemAt(1)->Message()->GetPointer("instr"), pad->GetInstrument());

	// Without tracks: only the two previews.
	PMenu bare;
	Instrument scale;
	SetInstrument(&scale, "Harp", kInstrumentKindMIDI, "");
	EXPECT_EQ(BuildPreviewInstrumentMenuFrom(&bare, 0, nullptr, nullptr, &scale), 0);
	const std::vector<MenuEntry> previews = Entries(bare);
	ASSERT_EQ(previews.size(), 2u);
	EXPECT_EQ(previews[0].label, "<No chord preview instrument selected>");
	EXPECT_EQ(previews[1].label, "Scale Preview: [MIDI] Harp");
	EXPECT_EQ(previews[1].index, kPreviewChoiceScale);

	// A label longer than a track name, a plug-in and an instrument name together is cut.
	const std::string longName(400, 'n');
	char label[64];
	PMessage message(0);
	// The 400 letters alone overfill the 64 bytes, leaving 63 of them and the terminator. Cutting
	// the label does not affect the message, which still receives index 3.
	AddPreviewInstrumentItem(&chord, longName.c_str(), label, sizeof(label), &message, 3);
	EXPECT_EQ(std::string(label), longName.substr(0, sizeof(label) - 1));
	EXPECT_EQ(message.GetInt32("instr_index"), 3);
}
