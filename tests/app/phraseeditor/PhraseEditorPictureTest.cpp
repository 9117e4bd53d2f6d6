// Pictures of a phrase drawn by each host of the piano roll, written as PNG files under the build
// folder (piano-roll-*.png) for people to look at, with a few checks that each host's layers
// are there.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "composition/Track.h"
#include "graphics/PBitmapDraw.h"
#include "support/PngWriter.h"

#include "PhraseEditorTestSupport.h"

namespace {

// Builds phrases in code, hands them to an element directly or through a track, and draws the
// element into a bitmap in memory. Each picture is written before its pixels are checked, so a
// failed check still leaves something to look at. Melody, AddHarmony and Chords take their chords
// from Progression, with 1024 ticks to a bar and 256 to a beat, which keeps notes and overlays in
// step. The tests add the phrases first, then call UpdateNoteRange, then draw.
constexpr uint32 kWhite = 0xFFFFFFFF;

std::string PicturePath(const char* name)
{
	return std::string(MELVANTA_BUILD_DIR) + "/piano-roll-" + name + ".png";
}

void Write(const Canvas& canvas, const char* name)
{
	const std::string path = PicturePath(name);
	EXPECT_TRUE(WritePng(canvas.bitmap, path.c_str())) << path;
}

// Intervals are semitones above the root, and the root is a pitch class: root 9 with {0, 3, 7}
// gives A, C and E.
Chord MakeChord(int16 root, std::initializer_list<int16> intervals)
{
	Chord chord;
	std::vector<int16> notes(intervals);
	chord.Set("chord", (int32)notes.size(), notes.data(), 0, -1, false);
	chord.SetRoot(root);
	return chord;
}

// Semitones above the root. The Scale objects below pass the length 7 by hand, so it has to change
// along with this array.
const int16 kMajor[] = {0, 2, 4, 5, 7, 9, 11};

// C, Am, F, G: one bar each.
std::vector<Chord> Progression()
{
	return {MakeChord(0, {0, 4, 7}), MakeChord(9, {0, 3, 7}), MakeChord(5, {0, 4, 7}),
		MakeChord(7, {0, 4, 7})};
}

// A melody over the progression: chord tones as chord-relative notes, passing scale notes as
// scale-relative ones, one absolute note, each with the harmony class its key has in its bar.
std::unique_ptr<PlacedPhrase> Melody(int32 position)
{
	struct Step {
		int32 start, length;
		int16 key;
		int8 level;
	};
	// The steps follow each other without gaps and none crosses a bar line (512 + 512 ends at
	// 1024). That matters because a note's chord is chosen from its start alone. Key 78 is the one
	// found neither in its bar's chord nor in the scale.
	const Step steps[] = {{0, 256, 72, -1}, {256, 128, 74, -3}, {384, 128, 76, -3},
		{512, 512, 79, -2}, {1024, 384, 76, -1}, {1408, 128, 74, -3}, {1536, 512, 72, -2},
		{2048, 256, 69, -1}, {2304, 256, 72, -3}, {2560, 512, 77, -2}, {3072, 256, 79, -1},
		{3328, 256, 78, -3}, {3584, 256, 74, -2}, {3840, 256, 71, -3}};
	const std::vector<Chord> chords = Progression();
	const Scale scale("Major", 7, kMajor);
	auto placement = MakePlacement(position, 4096, {}, "Verse melody");
	int16 lowest = 127, highest = 0;
	for (const Step& step : steps) {
		// The bar is start / 1024, so 1408 gives chord 1, Am; with four chords, starts must stay
		// below 4096. This is a copy, so SetOctave leaves the list alone.
		Chord chord = chords[(size_t)(step.start / 1024)];
		chord.SetOctave(5);
		const int16* pitches = chord.ComputePitches();
		// Compares pitch classes whatever the octave: a difference that divides by 12 is a match,
		// a negative one too. It stays -1 when no tone matches, as for key 74 (D) over C.
		int32 tone = -1;
		for (int32 i = 0; i < chord.CountComputedPitches(); i++)
			if ((pitches[i] - step.key) % 12 == 0)
				tone = i;
		PhraseEvent note;
		note.fStart = step.start;
		note.fLength = step.length;
		note.fKey = step.key;
		note.fLevelCode = step.level;
		note.fLevel = 0.8f;
		if (tone >= 0) {
			note.fFlags = kEventChordForm | kEventOffsetSemitones;
			note.fIndex = (int8)tone;
			// The match above makes the difference a whole number of octaves, so the division
			// loses nothing: a key 12 above its chord tone gives 1, one 12 below gives -1.
			note.fOctave = (int8)((step.key - pitches[tone]) / 12);
			note.fHarmonyClass = kHarmonyChordTone;
		} else if (scale.Contains(step.key)) {
			note.fFlags = kEventScaleForm | kEventOffsetScaleSteps;
			note.fIndex = 1;
			note.fHarmonyClass = kHarmonyScaleNote;
		} else {
			note.fFlags = kEventAbsoluteForm;
			note.fIndex = (int8)step.key;
		}
		// Set before the note is added below, so that the rendered notes and the edit copy agree
		// on what is selected.
		if (step.start == 1024 || step.start == 1408)
			note.fFlags |= kEventSelected;
		placement->GetRendered()->AddEvent(note);
		placement->GetEditCopy()->AddEvent(note);
		lowest = std::min(lowest, step.key);
		highest = std::max(highest, step.key);
	}
	placement->SetKeyRange(lowest, highest);
	return placement;
}

void AddHarmony(PhraseEditorElement* element, int32 bars)
{
	const std::vector<Chord> chords = Progression();
	const Scale scale("Major", 7, kMajor);
	for (int32 bar = 0; bar < bars; bar++) {
		element->AddChordOverlay(bar * 1024, 1024, &chords[(size_t)(bar % 4)], 5);
		element->AddScaleOverlay(bar * 1024, 1024, &scale);
	}
}

// Block chords, one per bar, and a bass line of roots.
std::unique_ptr<PlacedPhrase> Chords(int32 position, int32 bars, const char* name)
{
	auto placement = MakePlacement(position, bars * 1024, {}, name);
	const std::vector<Chord> chords = Progression();
	int16 lowest = 127, highest = 0;
	for (int32 bar = 0; bar < bars; bar++) {
		Chord chord = chords[(size_t)(bar % 4)];
		chord.SetOctave(4);
		const int16* pitches = chord.ComputePitches();
		// Strikes on the first and third beats. A length of 448 in a half bar of 512 leaves a gap
		// of 64 ticks between repeated chords.
		for (int32 beat = 0; beat < 4; beat += 2) {
			for (int32 i = 0; i < chord.CountComputedPitches(); i++) {
				PhraseEvent note;
				note.fStart = bar * 1024 + beat * 256;
				note.fLength = 448;
				note.fKey = pitches[i];
				note.fFlags = kEventChordForm;
				note.fHarmonyClass = kHarmonyChordTone;
				// Fills the rendered notes alone; Melody and Beat fill the edit copy as well.
				placement->GetRendered()->AddEvent(note);
				lowest = std::min(lowest, note.fKey);
				highest = std::max(highest, note.fKey);
			}
		}
	}
	placement->SetKeyRange(lowest, highest);
	return placement;
}

std::unique_ptr<PlacedPhrase> Bass(int32 position, int32 bars)
{
	auto placement = MakePlacement(position, bars * 1024, {}, "Bass");
	// C, A, F and G, which must keep the order of the roots in Progression. The third beat goes a
	// fifth up: 36 + 7 = 43.
	const int16 roots[] = {36, 33, 29, 31};
	for (int32 bar = 0; bar < bars; bar++) {
		for (int32 beat = 0; beat < 4; beat++) {
			PhraseEvent note;
			note.fStart = bar * 1024 + beat * 256;
			note.fLength = 200;
			note.fKey = (int16)(roots[bar % 4] + (beat == 2 ? 7 : 0));
			note.fFlags = kEventChordForm;
			placement->GetRendered()->AddEvent(note);
		}
	}
	// Written out rather than measured: 29 is the root of the third bar and 43 the fifth in the
	// first, so the range is exact from three bars on.
	placement->SetKeyRange(29, 43);
	return placement;
}

std::unique_ptr<PlacedPhrase> Beat(int32 position, int32 bars)
{
	auto placement = MakePlacement(position, bars * 1024, {}, "Drums");
	// Eight steps to a bar: step 0 is strong, 2, 4 and 6 are medium, the odd ones weak.
	for (int32 step = 0; step < bars * 8; step++) {
		PhraseEvent note;
		note.fStart = step * 128;
		note.fLength = 64;
		note.fKey = 42;
		note.fFlags = kEventAbsoluteForm;
		note.fLevelCode =
			step % 8 == 0 ? kAccentStrong : (step % 2 == 0 ? kAccentMedium : kAccentWeak);
		placement->GetRendered()->AddEvent(note);
		placement->GetEditCopy()->AddEvent(note);
	}
	placement->SetKeyRange(42, 42);
	return placement;
}

}  // namespace

TEST(PhraseEditorPictureTest, PhraseEditorWindow)
{
	PinPhraseEditorTestFonts();
	PhraseEditorElement element(kPEOptionsPhraseEditorWindow, kPEModePhraseEditor);
	element.ConfigureForHost(kPEHostPhraseEditorWindow);
	element.SetMaxZoom(16);
	element.SetMaxBeatWidth(200);
	element.SetColoringMode(1);
	element.SetShowParameters(true);
	element.SetShadeChordNotes(1);
	auto melody = Melody(0);
	element.SetTimeRange(0, 4096);
	element.AddPhrase(melody.get());
	AddHarmony(&element, 4);
	// The keyboard, the border and 16 beats of 45 pixels.
	PlaceElement(&element, PRect(0, 0, 754, 330));
	element.UpdateNoteRange();
	Canvas canvas(754, 330, kUntouched);
	element.Draw(&canvas.bitmap);
	Write(canvas, "phrase-editor");
	EXPECT_EQ(canvas.At(0, 0), 0xFF808080u);
	EXPECT_GT(element.KeyboardDrawnWidth(), 0.0f);
	EXPECT_GE(element.Zoom(), 8.0f);
	EXPECT_GT(canvas.Count(0xFF808080), 100);  // selected notes and the border
}

TEST(PhraseEditorPictureTest, SongLanes)
{
	PinPhraseEditorTestFonts();
	Track piano(1, nullptr, nullptr, false);
	piano.SetColour(0xFF5B8FD9);
	piano.SetName("Piano");
	Track bass(2, nullptr, nullptr, false);
	bass.SetColour(0xFFD9845B);
	bass.SetName("Bass");
	Track drums(3, nullptr, nullptr, false);
	drums.SetColour(0xFF6FB56F);
	drums.SetKind(kTrackKindPercussion);
	drums.SetName("Drums");
	piano.AppendPhrase(Chords(0, 4, "Chords A").release());
	// Runs from 4096 to 6144. The ghost below starts at 5120, so the two overlap for one bar.
	PlacedPhrase* second = piano.AppendPhrase(Chords(4096, 2, "Chords B").release());
	second->SetMagnetMode(1);
	// An overlapping ghost copy shares the rows of the notes it covers.
	PlacedPhrase* ghost = piano.AppendPhrase(Chords(5120, 2, "Chords B").release());
	EXPECT_TRUE(ghost->SetLinkedOriginal(second, kLinkGhost));
	PlacedPhrase* walking = bass.AppendPhrase(Bass(0, 8).release());
	walking->SetMark(1);
	drums.AppendPhrase(Beat(0, 8).release());
	piano.AppendPhrase(Melody(2048).release());

	// 8192 ticks are 32 beats, and 32 x 29 = 928 pixels, which leaves 2 over. The lanes are 2 rows
	// apart, and the grey fill shows between them.
	Canvas canvas(930, 376, kUntouched);
	FillRect(&canvas.bitmap, canvas.bitmap.Frame(), 0, 0xFFE8E8E8);
	struct Lane {
		Track* track;
		float top, height;
	} lanes[] = {{&piano, 0, 220}, {&bass, 222, 120}, {&drums, 344, 30}};
	// Kept past the loop because PhraseRect is asked for afterwards. Declared after the tracks, so
	// the elements are destroyed before them.
	std::vector<std::unique_ptr<PhraseEditorElement>> elements;
	for (const Lane& lane : lanes) {
		uint32 options = kPEOptionsSongLane;
		if (lane.track->Kind() == kTrackKindPercussion)
			options |= kPESingleRow;
		auto element = std::make_unique<PhraseEditorElement>(options, kPEModeSongPhrases);
		element->ConfigureForHost(kPEHostSongLane);
		element->SetMaxZoom(10);
		element->SetTimeRange(0, 8192);
		element->SetBeatWidth(29);
		element->SetShowPhraseNames(1);
		element->SetOverlapLaneMode(kOverlapLanesStacked);
		element->AddTrack(lane.track);
		PlaceElement(element.get(), PRect(0, lane.top, 930, lane.top + lane.height));
		element->SetHeight(lane.height);
		element->UpdateNoteRange();
		element->Draw(&canvas.bitmap);
		elements.push_back(std::move(element));
	}
	Write(canvas, "song-lanes");
	// The phrase boxes are shaded; the selected bass phrase more darkly.
	const PRect box = elements[1]->PhraseRect(walking);
	// Element 1 is the bass lane, by the order of the lanes array. The low byte is blue, which
	// would read 0xFF on unshaded white.
	EXPECT_LT(canvas.At((int32)box.left + 3, (int32)box.top + 1) & 0xFF, 0xE0u);
	EXPECT_NE(canvas.At(150, 353), kWhite);
}

TEST(PhraseEditorPictureTest, RhythmEditorAndInspector)
{
	PinPhraseEditorTestFonts();
	auto beat = Beat(0, 1);
	struct Host {
		const char* name;
		uint32 options;
		int32 mode;
		int32 host;
	} hosts[] = {{"rhythm-editor", kPEOptionsRhythmEditor, kPEModeRhythm, kPEHostRhythmEditor},
		{"inspector-rhythm", kPEOptionsInspectorRhythm, kPEModeDisplay, kPEHostInspectorRhythm}};
	for (const Host& host : hosts) {
		PhraseEditorElement element(host.options, host.mode);
		element.SetTimeRange(0, 1024);
		element.ConfigureForHost(host.host);
		element.SetSnapTicks(64);
		element.SetGridTicks(64);
		element.AddPhrase(beat.get());
		element.UpdateNoteRange();
		element.CalcPreferredSize();
		float width, height;
		element.GetPreferredSize(&width, &height);
		EXPECT_EQ(height, 18.0f);
		PlaceElement(&element, PRect(0, 0, width + 2, height));
		Canvas canvas((int32)width + 2, (int32)height, kUntouched);
		element.Draw(&canvas.bitmap);
		Write(canvas, host.name);
		EXPECT_EQ(canvas.At(0, 0), 0xFF808080u) << host.name;
		// The accent marks: a dark strong mark on the first note.
		EXPECT_LT(canvas.At(6 + 1 + 1, 1 + 9) & 0xFF, 0x80u) << host.name;
	}
}

TEST(PhraseEditorPictureTest, InspectorNotesAndDragPreview)
{
	PinPhraseEditorTestFonts();
	struct Host {
		const char* name;
		uint32 options;
		int32 host;
		float width, height;
	} hosts[] = {{"inspector-notes", kPEOptionsInspectorNotes, kPEHostInspectorNotes, 280, 128},
		{"drag-preview", kPEOptionsDragPreview, kPEHostDragPreview, 64, 32}};
	for (const Host& host : hosts) {
		auto* element = new PhraseEditorElement(host.options, kPEModeDisplay);
		auto melody = Melody(0);
		element->SetTimeRange(0, 4096);
		element->ConfigureForHost(host.host);
		element->SetHeight(host.height);
		element->SetWidth(host.width);
		// Ownership follows the option. With kPEOwnsPhrases the element frees the phrase, so the
		// test has to let go of it or it would be freed twice. Without it the phrase stays with
		// the test and dies at the end of the loop body, after the element.
		if ((host.options & kPEOwnsPhrases) != 0)
			element->AddPhrase(melody.release());
		else
			element->AddPhrase(melody.get());
		element->UpdateNoteRange();
		PlaceElement(element, PRect(0, 0, host.width, host.height));
		// A pass without a bitmap comes first, because the canvas below takes its size from the
		// content plus the inset on both sides.
		element->Draw(nullptr);
		Canvas canvas((int32)element->ContentWidth() + (int32)(2 * element->Inset()),
			(int32)element->ContentHeight() + (int32)(2 * element->Inset()), 0);
		element->Draw(&canvas.bitmap);
		Write(canvas, host.name);
		// Notes are on the picture: pixels neither white nor grid grey.
		int32 notes = 0;
		// Counts pixels whose blue and red bytes differ. White, greys and the zero the canvas
		// starts with have equal bytes, so background and grey selected notes add nothing.
		for (uint32 pixel : canvas.pixels)
			notes += (pixel & 0xFF) != ((pixel >> 16) & 0xFF) ? 1 : 0;
		EXPECT_GT(notes, 20) << host.name;
		delete element;
	}
}
