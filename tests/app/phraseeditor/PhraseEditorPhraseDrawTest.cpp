// Pixel and box checks of one phrase in the piano roll: note and phrase boxes, overlap sub-rows,
// the colours of phrases and notes, greyed lanes, accent marks, note texts and audio overviews.
#include <vector>

#include <gtest/gtest.h>

#include "app/phraseeditor/PhraseEditorImages.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "ui/core/UIColor.h"

#include "PhraseEditorTestSupport.h"

namespace {

constexpr uint32 kWhite = 0xFFFFFFFF;

struct Box {
	float l, t, r, b;
};

Box NoteBox(const PhraseEditorElement& element, PlacedPhrase* placement, const PhraseEvent& note)
{
	Box box;
	element.NoteRect(placement, note, &box.l, &box.t, &box.r, &box.b);
	return box;
}

PhraseEvent Note(int32 start, int32 length, int16 key, uint8 lane = 0)
{
	PhraseEvent note;
	note.fStart = start;
	note.fLength = length;
	note.fKey = key;
	note.fEditorMarks[0] = lane;
	return note;
}

}  // namespace

TEST(PhraseEditorPhraseDrawTest, NoteBoxesFollowTheMapping)
{
	auto element = MakeElement(0, kPEModeSongPhrases);
	element->SetBeatWidth(48);
	element->SetZoom(12);
	element->SetNoteRange(72, 60);
	PlacedPhrase placement;
	placement.SetPosition(256);
	Box box = NoteBox(*element, &placement, Note(0, 256, 60));
	EXPECT_EQ(box.l, 48.0f);
	EXPECT_EQ(box.r, 96.0f);
	EXPECT_EQ(box.t, 160.0f - 12.0f);
	EXPECT_EQ(box.b, 160.0f);
	// No length still leaves a pixel; a half-pixel row still a pixel.
	box = NoteBox(*element, &placement, Note(0, 0, 61));
	EXPECT_EQ(box.r - box.l, 1.0f);
	element->SetZoom(0.5f);
	element->SetNoteRange(100, 60);
	box = NoteBox(*element, &placement, Note(0, 256, 64));
	EXPECT_EQ(box.b - box.t, 1.0f);

	// Overlap lanes: equal sub-rows, or stepped ones each shorter from above.
	element->SetZoom(12);
	element->SetNoteRange(72, 60);
	element->SetOverlapLaneMode(kOverlapLanesParallel);
	const Box upper = NoteBox(*element, &placement, Note(0, 256, 62, 0x20));
	const Box lower = NoteBox(*element, &placement, Note(0, 256, 62, 0x21));
	const float rowTop = 160 - 3 * 12;
	EXPECT_EQ(upper.t, rowTop);
	EXPECT_EQ(upper.b, rowTop + 6);
	EXPECT_EQ(lower.t, rowTop + 6);
	EXPECT_EQ(lower.b, rowTop + 12);
	element->SetOverlapLaneMode(kOverlapLanesStacked);
	EXPECT_EQ(NoteBox(*element, &placement, Note(0, 256, 62, 0x20)).b, rowTop + 12);
	EXPECT_EQ(NoteBox(*element, &placement, Note(0, 256, 62, 0x21)).t, rowTop + 4);

	// The single-row view: 9 x 16 boxes at the top.
	auto rhythm = MakeElement(kPEOptionsRhythmEditor, kPEModeRhythm);
	box = NoteBox(*rhythm, &placement, Note(0, 512, 60));
	EXPECT_EQ(box.l, 6.0f + 1.0f + 32.0f);
	EXPECT_EQ(box.r - box.l, 9.0f);
	EXPECT_EQ(box.t, 1.0f);
	EXPECT_EQ(box.b, 17.0f);
}

TEST(PhraseEditorPhraseDrawTest, UpperParallelSubRowTouchesTheOneBelow)
{
	auto element = MakeElement(0, kPEModeSongPhrases);
	element->SetZoom(12);
	element->SetNoteRange(72, 60);
	element->SetOverlapLaneMode(kOverlapLanesParallel);
	auto placement = MakePlacement(0, 1024, {{0, 256, 62}});
	placement->GetRendered()->Events()[0].fEditorMarks[0] = 0x20;
	element->AddPhrase(placement.get());
	Canvas canvas(200, 160, kUntouched);
	element->Draw(&canvas.bitmap);
	const int32 rowTop = 160 - 3 * 12;
	// Drawn 7 pixels high: its bottom outline on the sub-row's seventh pixel row.
	EXPECT_EQ(canvas.At(10, rowTop), 0xFF000000u);
	EXPECT_EQ(canvas.At(10, rowTop + 6), 0xFF000000u);
	EXPECT_EQ(canvas.At(10, rowTop + 7), kWhite);
}

TEST(PhraseEditorPhraseDrawTest, PhraseBoxesSpanTheirKeys)
{
	auto element = MakeElement(0, kPEModeSongPhrases);
	auto placement = MakePlacement(512, 1024, {{0, 256, 62}, {256, 256, 65}, {0, 64, -1000}});
	const PRect box = element->PhraseRect(placement.get());
	EXPECT_EQ(box.left, 64.0f);
	EXPECT_EQ(box.right, 192.0f);
	EXPECT_EQ(box.top, 160.0f - 60.0f);
	EXPECT_EQ(box.bottom, 160.0f - 20.0f - 1);
	// A phrase without notes keeps its bottom above its top: a box that holds no point.
	auto empty = MakePlacement(0, 1024, {});
	const PRect none = element->PhraseRect(empty.get());
	EXPECT_GT(none.top, none.bottom);
	EXPECT_EQ(element->PhraseRect(nullptr), PRect(0, 0, 0, 0));
}

TEST(PhraseEditorPhraseDrawTest, PhraseAndNoteColours)
{
	auto element = MakeElement(0, kPEModeSongPhrases);
	PlacedPhrase ordinary;
	PlacedPhrase linked;
	ASSERT_TRUE(linked.SetLinkedOriginal(&ordinary, kLinkGhost));
	EXPECT_EQ(element->PhraseColour(&ordinary), 0xFF7F7FBBu);
	EXPECT_EQ(element->PhraseColour(&linked), 0xFFA5A5B9u);
	element->SetZoom(2);
	EXPECT_EQ(element->PhraseColour(&ordinary), 0xFF4F4F74u);
	element->SetZoom(10);
	// Velocity colouring saturates the phrase colour fully: only its blue is left.
	element->SetColoringMode(2);
	const uint32 saturated = element->PhraseColour(&ordinary);
	EXPECT_LT((saturated >> 16) & 0xFF, 8u);
	EXPECT_LT((saturated >> 8) & 0xFF, 8u);
	EXPECT_GT(saturated & 0xFF, 0x80u);

	const uint32 base = 0xFF7F7FBB;
	PhraseEvent note = Note(0, 256, 60);
	uint32 outline = 0;
	auto harmony = [&](uint32 flags, uint8 harmonyClass) {
		note.fFlags = flags;
		note.fHarmonyClass = harmonyClass;
		return element->NoteColour(base, &ordinary, note, &outline);
	};
	element->SetColoringMode(1);
	EXPECT_EQ(harmony(kEventAbsoluteForm, kHarmonyChordTone), 0xFFF1AD63u);
	EXPECT_EQ(harmony(kEventChordForm, kHarmonyChordTone), 0xFF46AA64u);
	EXPECT_EQ(harmony(kEventScaleForm, kHarmonyScaleNote), 0xFF63AAF1u);
	EXPECT_EQ(harmony(kEventScaleForm, kHarmonyNeither), 0xFFF16363u);
	EXPECT_EQ(outline, 0xFF000000u);
	// A selected note of the phrase editor window: grey with its class colour as outline.
	element->SetEditMode(kPEModePhraseEditor);
	EXPECT_EQ(harmony(kEventChordForm | kEventSelected, kHarmonyChordTone), 0xFF808080u);
	EXPECT_EQ(outline, 0xFF46AA64u);

	// Velocity colouring in the window reads the level code.
	element->SetColoringMode(2);
	note.fFlags = kEventAbsoluteForm;
	note.fLevelCode = kAccentWeak;
	EXPECT_EQ(element->NoteColour(base, &ordinary, note, nullptr), BlendColor(base, 0xA3FFFFFF));
	note.fLevelCode = 127;
	EXPECT_EQ(element->NoteColour(base, &ordinary, note, nullptr), base);
	note.fFlags |= kEventSelected;
	EXPECT_EQ(element->NoteColour(base, &ordinary, note, &outline), 0xFF000000u);
	EXPECT_EQ(outline, base);

	// Generated notes and notes resolved by the fallback rule.
	auto window = MakeElement(kPEOptionsPhraseEditorWindow, kPEModePhraseEditor);
	note = Note(0, 256, 60);
	note.fFlags = kEventGenerated;
	EXPECT_EQ(window->NoteColour(base, &ordinary, note, nullptr), 0xFFBEBEBEu);
	note.fFlags = kEventResolvedBeyond;
	EXPECT_EQ(window->NoteColour(base, &ordinary, note, nullptr), 0xFFBFBFDDu);
}

TEST(PhraseEditorPhraseDrawTest, LaneBoxesAndGreyedTracks)
{
	const int32 top = 160 - 3 * 10;  // the row of key 62
	const int32 x = 6 + 103;         // inside the phrase's box, beside its note, off the grid
	for (int32 option : {0, 1}) {
		Track track(1, nullptr, nullptr, false);
		track.SetDisplayOption(option);
		track.AppendPhrase(MakePlacement(0, 1024, {{0, 64, 62}}).release());
		auto element = MakeElement(kPEOptionsSongLane, kPEModeSongPhrases);
		element->AddTrack(&track);
		Canvas canvas(200, 160, kUntouched);
		element->Draw(&canvas.bitmap);
		// The box shading blends 0x18000000 over white; option 1 draws no box.
		EXPECT_EQ(canvas.At(x, top + 5), option == 0 ? 0xFFE7E7E7u : kWhite) << option;
		// Greyed notes keep a light outline.
		EXPECT_EQ(canvas.At(10, top), option == 0 ? 0xFF000000u : 0xFFAAAAAAu) << option;
	}

	// A selected phrase still shows its notes, last, and no box where its track shows none: on
	// a greyed track and in the phrase-envelope modes.
	for (int32 envelopeMode : {0, 1}) {
		for (int32 option : {0, 1}) {
			Composition composition;
			composition.SetPhraseEnvelopeMode(envelopeMode);
			Track* track = composition.AddTrack(nullptr);
			track->SetDisplayOption(option);
			PlacedPhrase* placement =
				track->AppendPhrase(MakePlacement(0, 1024, {{0, 64, 62}}).release());
			placement->SetMark(1);
			auto element = MakeElement(kPEOptionsSongLane, kPEModeSongPhrases);
			element->AddTrack(track);
			Canvas canvas(200, 160, kUntouched);
			element->Draw(&canvas.bitmap);
			const bool boxed = option == 0 && envelopeMode == 0;
			EXPECT_EQ(canvas.At(x, top + 5) != kWhite, boxed) << option << " " << envelopeMode;
			EXPECT_NE(canvas.At(10, top), kWhite) << option << " " << envelopeMode;
		}
	}
}

TEST(PhraseEditorPhraseDrawTest, SingleRowNotesShowTheirAccentMarks)
{
	auto placement = MakePlacement(0, 1024,
		{{0, 64, 60, kEventAbsoluteForm, kAccentWeak},
			{256, 64, 60, kEventAbsoluteForm, kAccentMedium},
			{512, 64, 60, kEventAbsoluteForm, kAccentStrong},
			{768, 64, 60, kEventAbsoluteForm | kEventSelected, 0}});
	// The mark's centre is opaque: white, light grey, dark grey, or black for a selected note.
	auto centres = [&](PhraseEditorElement* element) {
		element->AddPhrase(placement.get());
		Canvas canvas(200, 160, kUntouched);
		element->Draw(&canvas.bitmap);
		std::vector<uint32> colours;
		for (int32 beat = 0; beat < 4; beat++) {
			float l, t, r, b;
			element->NoteRect(placement.get(), placement->GetRendered()->Events()[beat], &l, &t, &r,
				&b);
			colours.push_back(canvas.At((int32)l + 1, (int32)t + 9));
		}
		return colours;
	};
	auto rhythm = MakeElement(kPEOptionsRhythmEditor, kPEModeRhythm);
	// The first element made the shared pictures.
	ASSERT_NE(AccentMarkImage(kAccentMarkMedium), nullptr);
	// In the rhythm editor no note shows the selected mark.
	EXPECT_EQ(centres(rhythm.get()),
		(std::vector<uint32>{0xFFFFFFFF, 0xFFC4C4C4, 0xFF5A5A5A, 0xFF5A5A5A}));
	auto percussion = MakeElement(kPEOptionsSongLane | kPESingleRow, kPEModeSongNotes);
	EXPECT_EQ(centres(percussion.get()),
		(std::vector<uint32>{0xFFFFFFFF, 0xFFC4C4C4, 0xFF5A5A5A, 0xFF000000}));
}

TEST(PhraseEditorPhraseDrawTest, NoteTextsStayInsideTheirNotes)
{
	PinPhraseEditorTestFonts();
	auto render = [](bool texts) {
		auto element = MakeElement(kPEShadeBlackKeys, kPEModeDisplay);
		element->SetZoom(12);
		element->SetNoteRange(72, 60);
		element->SetShowParameters(texts);
		// Key 61 lies in a shaded row, so that a white letter outside the note would show.
		static auto placement =
			MakePlacement(0, 1024, {{256, 32, 61, kEventChordForm | kEventOffsetSemitones}});
		placement->GetRendered()->Events()[0].fIndex = 2;
		placement->GetRendered()->Events()[0].fOffset = -1;
		element->AddPhrase(placement.get());
		auto canvas = std::make_unique<Canvas>(200, 160, kUntouched);
		element->Draw(&canvas->bitmap);
		return canvas;
	};
	const auto plain = render(false);
	const auto texts = render(true);
	int32 changed = 0;
	for (int32 y = 0; y < 160; y++) {
		for (int32 x = 0; x < 200; x++) {
			if (plain->At(x, y) == texts->At(x, y))
				continue;
			changed++;
			// The note of 32 ticks spans x 32 to 36 in the row of 61 (y 136 to 148).
			EXPECT_GE(x, 32) << x << "," << y;
			EXPECT_LT(x, 36) << x << "," << y;
			EXPECT_GE(y, 136) << x << "," << y;
			EXPECT_LT(y, 148) << x << "," << y;
		}
	}
	EXPECT_GT(changed, 0);
}

TEST(PhraseEditorPhraseDrawTest, AudioOverviewStartsAtThePeakOfTheFirstShownTick)
{
	Phrase audio;
	const int32 frames = 96000;
	std::vector<float> samples((size_t)frames * 2, 0.0f);
	for (int32 i = 0; i < frames; i++)
		samples[(size_t)i * 2] = (float)i / frames;
	ASSERT_EQ(audio.SetAudioBuffer(samples.data(), frames), 0);
	ASSERT_GT(audio.OverviewCount(), 200);

	Track track(1, nullptr, nullptr, false);
	track.SetKind(kTrackKindAudio);
	track.SetColour(0xFF4080C0);
	PlacedPhrase* placement = track.AppendPhrase(new PlacedPhrase(&audio));
	placement->SetPosition(0);
	auto element =
		MakeElement((kPEOptionsSongLane & ~kPEResizeHandles) | kPEAudioLane, kPEModeSongPhrases);
	element->AddTrack(&track);
	element->SetTimeRange(512, 512 + 1024);
	Canvas canvas(200, 160, kUntouched);
	element->Draw(&canvas.bitmap);
	// 512 ticks at tempo 120 are one second: peak 128, at the lane's left edge.
	const float peak = audio.Overview()[128];
	const int32 h = (int32)std::floor(80 * peak + 0.5f);
	const uint32 colour = 0xFF34699D;
	EXPECT_EQ(canvas.At(0, 80 - h), colour);
	EXPECT_EQ(canvas.At(0, 80 + h - 2), colour);
	EXPECT_NE(canvas.At(0, 80 - h - 1), colour);
	EXPECT_NE(canvas.At(0, 80 + h - 1), colour);
	// The overview ends with the peaks, before the phrase's box does.
	int32 last = -1;
	for (int32 x = 0; x < 200; x++)
		last = canvas.At(x, 80) == colour ? x : last;
	EXPECT_GT(last, 10);
	EXPECT_LT((float)last, element->PhraseRect(placement).right - 1);
}

TEST(PhraseEditorPhraseDrawTest, NotesInsideTheClipLookAsNotesCutByIt)
{
	// Wholly inside the clip a note's rows are copied from an earlier note of its fill and
	// height; cut by the clip it goes through the gradient fill itself. Both give one picture.
	auto placement = MakePlacement(0, 1024,
		{{0, 256, 62}, {256, 256, 62, kEventAbsoluteForm | kEventSelected}, {512, 96, 70}});
	auto render = [&](PRect bounds) {
		auto element = MakeElement(0, kPEModePhraseEditor);
		element->SetZoom(14);
		element->SetNoteRange(70, 60);
		element->AddPhrase(placement.get());
		auto canvas = std::make_unique<Canvas>(200, 160, kUntouched);
		canvas->bitmap.SetBounds(bounds);
		element->Draw(&canvas->bitmap);
		return canvas;
	};
	const auto whole = render(PRect(0, 0, 200, 160));
	// Key 70's row begins at y 6: the clip takes its top row off, the other notes stay whole.
	const auto cut = render(PRect(0, 7, 200, 160));
	int32 inked = 0;
	for (int32 y = 7; y < 160; y++) {
		for (int32 x = 0; x < 200; x++) {
			ASSERT_EQ(cut->At(x, y), whole->At(x, y)) << x << "," << y;
			inked += whole->At(x, y) != kWhite && x >= 64 && y < 20 ? 1 : 0;
		}
	}
	EXPECT_GT(inked, 100);
}
