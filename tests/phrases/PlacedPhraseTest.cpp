// Tests of placed phrases: copies, lengths, links, variations, generation, the edit copy and
// the order of one render pass.
#include "phrases/PlacedPhrase.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "music/VariableTable.h"
#include "phrases/Modificator.h"

#include "ModificatorTestSupport.h"
#include "PhraseTestSupport.h"
#include "PlacedPhraseTestSupport.h"

namespace {

// What the processors below saw, in call order.
std::vector<std::string> sCalls;
// Holds the pointer and not the contents, so tests can compare addresses to tell whose tag array
// reached the generator.
const uint32* sLastTags = nullptr;

// A generator that replaces the source's events by two chord notes.
int32 GenerateTwoNotes(Modificator* self, void* target, const uint32* tags, const uint32*)
{
	sCalls.push_back(self->GetName());
	sLastTags = tags;
	Phrase* source = ((PlacedPhrase*)target)->GetPhrase();
	// Emptying first keeps a rerun at two events; without it a second run would leave four and the
	// counts in the tests would drift.
	source->MakeEmpty();
	source->AddEvent(MakeEvent(0, 256, kEventChordForm | kEventGenerated, 0));
	source->AddEvent(MakeEvent(256, 256, kEventChordForm | kEventGenerated, 2));
	return 0;
}

int32 RecordCall(Modificator* self, void*, const uint32*, const uint32*)
{
	sCalls.push_back(self->GetName());
	return 0;
}

// A variation that doubles the level of every rendered note, to show what it ran on.
int32 LouderVariation(Modificator* self, void* target, const uint32*, const uint32*)
{
	// Reads the rendered copy and not the source, so the count in the log entry shows how many
	// notes existed at the moment the variation ran.
	Phrase* rendered = ((PlacedPhrase*)target)->GetRendered();
	sCalls.push_back(std::string(self->GetName()) + " " + std::to_string(rendered->CountEvents()));
	for (int32 i = 0; i < rendered->CountEvents(); i++)
		rendered->GetEvent(i)->fLevel *= 0.5f;
	return 0;
}

// Returns an owning raw pointer: the caller either hands it to a phrase through one of the Adopt
// calls or wraps it in a unique_ptr.
Modificator* NewProcessor(const char* name, ModificatorApplyFunc apply)
{
	Modificator* modificator = new Modificator;
	DefineModificator(modificator, name);
	DefineParam(modificator, "amount", 0.25f);
	modificator->fApply = apply;
	return modificator;
}

// The phrase starts without events and with the regenerate flag set, so the first Generate on a
// placement has to run the generator to get any notes.
std::unique_ptr<Phrase> GeneratorPhrase(uint32 extraFlags = 0, bool withRhythm = false)
{
	auto phrase = std::make_unique<Phrase>();
	phrase->SetName("Chord Generator");
	phrase->SetLength(1024);
	phrase->SetFlags(kPhraseGenerator | kPhraseRegenerate | extraFlags);
	phrase->AdoptGenerator(NewProcessor("Chord Generator", GenerateTwoNotes));
	if (withRhythm) {
		// The flag and the processor are set together, since the phrase announces its rhythm
		// generator by flag as well as holding it.
		phrase->AddFlags(kPhraseHasRhythmGenerator);
		phrase->AdoptRhythmGenerator(NewProcessor("Triplet Rhythm", RecordCall));
	}
	return phrase;
}

// Each span is a start and a length in ticks; a length of -1 makes an open note. No flags are set,
// so the result is an ordinary phrase and not a generator.
std::unique_ptr<Phrase> NotePhrase(int32 length, std::vector<std::pair<int32, int32>> spans)
{
	auto phrase = std::make_unique<Phrase>();
	phrase->SetName("Riff");
	phrase->SetLength(length);
	for (auto [start, eventLength] : spans)
		phrase->AddEvent(MakeEvent(start, eventLength));
	return phrase;
}

class PlacedPhraseTest : public testing::Test {
protected:
	// The log and the tag pointer are globals of the test binary, so whatever one test leaves
	// there would otherwise show up in the next.
	void SetUp() override
	{
		sCalls.clear();
		sLastTags = nullptr;
	}
};

// Changes flags and adds no notes, so the source must already hold events for its effect to be
// visible.
class DummyService : public PlacementGeneratorService {
public:
	void ApplyDummyGenerator(Modificator*, PlacedPhrase* placement) override
	{
		sCalls.push_back("Dummy");
		Phrase* source = placement->GetPhrase();
		// The flags are overwritten and not combined, which drops kEventGenerated.
		// GenerateOnATrack can therefore compare the whole flag word.
		for (int32 i = 0; i < source->CountEvents(); i++)
			source->GetEvent(i)->fFlags = kEventChordForm | kEventOffsetSemitones;
	}
};

// Reads event 0 without a check, so the rendered copy must hold at least one note. std::to_string
// prints a float with six decimals, hence "1.000000" in the expected log.
class RecordingMagnet : public PlacementMagnet {
public:
	void ApplyMagnet(PlacedPhrase* placement) override
	{
		sCalls.push_back("magnet " + std::to_string(placement->GetRendered()->CountEvents()) + " "
			+ std::to_string(placement->GetRendered()->GetEvent(0)->fLevel));
	}
};

TEST_F(PlacedPhraseTest, ANewPlacementHoldsThePhraseInSourceAndEditCopy)
{
	auto phrase = NotePhrase(1024, {{0, 256}, {512, 256}});
	PlacedPhrase placement(phrase.get());
	EXPECT_EQ(placement.GetPhrase()->CountEvents(), 2);
	EXPECT_EQ(placement.GetEditCopy()->CountEvents(), 2);
	// Construction fills the source and the edit copy but renders nothing; rendered notes appear
	// after Generate.
	EXPECT_EQ(placement.GetRendered()->CountEvents(), 0);
	EXPECT_EQ(placement.GetLength(), 1024);
	EXPECT_EQ(placement.GetTransposeMode(), kTransposePhrase);
	EXPECT_EQ(placement.GetRelativeMode(), kRelativeChordScaleOrSemitones);
	EXPECT_EQ(placement.GetLinkIndex(), -1);
	EXPECT_EQ(placement.GetLinkedOriginal(), nullptr);
	EXPECT_EQ(placement.CountSoundingSlots(), 10);

	PlacedPhrase empty;
	EXPECT_EQ(empty.GetLength(), 0);
	EXPECT_EQ(empty.GetPhrase()->CountEvents(), 0);
}

TEST_F(PlacedPhraseTest, CopiesKeepGhostLinksOnly)
{
	auto phrase = NotePhrase(1024, {{0, 256}});
	PlacedPhrase original(phrase.get());
	Modificator swing;
	DefineModificator(&swing, "Swing");
	DefineParam(&swing, "amount", 0.5f);

	PlacedPhrase ghost(phrase.get());
	ASSERT_TRUE(ghost.SetLinkedOriginal(&original, kLinkGhost));
	ghost.SetPosition(2048);
	ghost.SetTranspose(5, kTransposeNotes);
	ghost.SetLink3(7, 3);
	ghost.SetVariationTranspose(4);
	ghost.AddVariation(swing, -1);
	// Both placements are generated so that the ghost has a rendered note. Otherwise the check
	// that the copy has none, and the later one that assignment carries it over, would prove
	// nothing.
	original.Generate(nullptr, nullptr);
	ghost.Generate(nullptr, nullptr);

	PlacedPhrase ghostCopy(ghost);
	EXPECT_EQ(ghostCopy.GetLinkedOriginal(), &original);
	EXPECT_EQ(ghostCopy.GhostOriginal(), &original);
	EXPECT_EQ(ghostCopy.GetPosition(), 2048);
	EXPECT_EQ(ghostCopy.GetTranspose(), 5);
	EXPECT_EQ(ghostCopy.GetTransposeMode(), kTransposeNotes);
	EXPECT_EQ(ghostCopy.GetLink3(), 7);
	EXPECT_EQ(ghostCopy.GetLinkIndex(), 3);
	// The variation transpose of 4 and the rendered notes belong to a render pass, so the copy
	// constructor starts them at zero and empty.
	EXPECT_EQ(ghostCopy.GetVariationTranspose(), 0);
	EXPECT_EQ(ghostCopy.GetRendered()->CountEvents(), 0);
	ASSERT_EQ(ghostCopy.CountVariations(), 1);
	// Variations are cloned: the copy has its own object with the same name, and changing or
	// removing one leaves the other placement's list alone.
	EXPECT_NE(ghostCopy.GetVariation(0), ghost.GetVariation(0));
	EXPECT_STREQ(ghostCopy.GetVariation(0)->GetName(), "Swing");

	PlacedPhrase repeat(phrase.get());
	ASSERT_TRUE(repeat.SetLinkedOriginal(&original, kLinkRepeat));
	EXPECT_EQ(repeat.RepeatSource(), &original);
	EXPECT_EQ(repeat.GhostOriginal(), nullptr);
	// A repeat link is dropped by the copy, unlike the ghost link above.
	PlacedPhrase repeatCopy(repeat);
	EXPECT_EQ(repeatCopy.GetLinkedOriginal(), nullptr);

	// Assignment also takes the rendered copy and keeps its own edit copy.
	PlacedPhrase assigned;
	// The event at tick 5 is a marker. The ghost's edit copy also holds one event, but at tick 0,
	// so the start and not the count tells which edit copy survived the assignment.
	assigned.GetEditCopy()->AddEvent(MakeEvent(5, 5));
	assigned = ghost;
	EXPECT_EQ(assigned.GetRendered()->CountEvents(), 1);
	EXPECT_EQ(assigned.GetEditCopy()->CountEvents(), 1);
	EXPECT_EQ(assigned.GetEditCopy()->GetEvent(0)->fStart, 5);
	EXPECT_EQ(assigned.CountVariations(), 1);

	// An original assigned from its own ghost does not link to itself.
	original = ghost;
	// Taking over the ghost's link literally would point the original at itself, the one-element
	// cycle that SetLinkedOriginal also refuses.
	EXPECT_EQ(original.GetLinkedOriginal(), nullptr);
	EXPECT_EQ(original.GetEffectiveLength(), 1024);
}

TEST_F(PlacedPhraseTest, LinksNeverFormACycle)
{
	PlacedPhrase a;
	PlacedPhrase b;
	PlacedPhrase c;
	// Builds the chain c to b to a, so finding the root of c takes two steps.
	ASSERT_TRUE(b.SetLinkedOriginal(&a, kLinkGhost));
	ASSERT_TRUE(c.SetLinkedOriginal(&b, kLinkGhost));
	EXPECT_EQ(c.RootOriginal(), &a);
	// Accepting this would close the ring a, c, b, a, and a walk to the root would have no end.
	// The refused call returns false and leaves the link of a unset.
	EXPECT_FALSE(a.SetLinkedOriginal(&c, kLinkGhost));
	EXPECT_FALSE(a.SetLinkedOriginal(&a, kLinkGhost));
	EXPECT_EQ(a.GetLinkedOriginal(), nullptr);
	// A placement without a link has no root and gives null, not itself.
	EXPECT_EQ(a.RootOriginal(), nullptr);
}

TEST_F(PlacedPhraseTest, Lengths)
{
	auto phrase = NotePhrase(1024, {});
	PlacedPhrase placement(phrase.get());
	EXPECT_EQ(placement.GetEffectiveLength(), 1024);
	// The custom length is stored at once but has no effect in the default resize mode: the
	// effective length stays 1024 until the mode becomes kResizeRepeat, then turns 2048.
	placement.SetCustomLength(2048);
	EXPECT_EQ(placement.GetCustomLength(), 2048);
	EXPECT_EQ(placement.GetEffectiveLength(), 1024);
	placement.SetResizeMode(kResizeRepeat);
	EXPECT_EQ(placement.GetEffectiveLength(), 2048);
	// A custom length equal to the phrase's own 1024 is stored as 0, which stands for no custom
	// length. The negative value below ends as 0 too.
	placement.SetCustomLength(1024);
	EXPECT_EQ(placement.GetCustomLength(), 0);
	placement.SetCustomLength(-5);
	EXPECT_EQ(placement.GetCustomLength(), 0);

	// SetLength writes the source and the edit copy together, so that the two do not disagree
	// about where the phrase ends.
	EXPECT_EQ(placement.SetLength(768), 768);
	EXPECT_EQ(placement.GetPhrase()->Length(), 768);
	EXPECT_EQ(placement.GetEditCopy()->Length(), 768);

	PlacedPhrase ghost(phrase.get());
	ghost.SetCustomLength(4096);
	ASSERT_TRUE(ghost.SetLinkedOriginal(&placement, kLinkGhost));
	// The ghost reports its original's 768, not the 1024 of the phrase it was built from.
	EXPECT_EQ(ghost.GetEffectiveLength(), 768);

	// The phrase length wins over the placement's; an open phrase takes the placement's.
	PlacedPhrase open;
	open.SetPhrase(*NotePhrase(512, {}));
	EXPECT_EQ(open.GetLength(), 512);
	// A phrase of length 0 is open, so it receives the 512 left by the previous SetPhrase.
	open.SetPhrase(*NotePhrase(0, {}));
	EXPECT_EQ(open.GetPhrase()->Length(), 512);
}

TEST_F(PlacedPhraseTest, CustomLengthTellsTheTrackAndRegeneratesGenerators)
{
	FakeTrack track;
	auto phrase = GeneratorPhrase();
	PlacedPhrase placement(phrase.get());
	placement.SetTrack(&track);
	// The flag is cleared first, so that finding it set further down proves the resize put it
	// there.
	placement.GetPhrase()->ClearFlags(kPhraseRegenerate);
	// 1024 is already the phrase length, so nothing changes and the track is not asked to
	// validate.
	placement.SetCustomLength(1024);
	EXPECT_EQ(track.fValidations, 0);
	placement.SetCustomLength(1536);
	EXPECT_EQ(placement.GetCustomLength(), 1536);
	EXPECT_EQ(track.fValidations, 1);

	placement.SetResizeMode(kResizeRegenerate);
	// In regenerate mode the new length becomes the real phrase length: GetLength gives 2048, the
	// custom length falls back from 1536 to 0, and the generator is flagged to fill the new span.
	placement.SetCustomLength(2048);
	EXPECT_EQ(placement.GetCustomLength(), 0);
	EXPECT_EQ(placement.GetLength(), 2048);
	EXPECT_NE(placement.GetPhrase()->Flags() & kPhraseRegenerate, 0u);
	EXPECT_EQ(track.fValidations, 2);

	auto morpher = NotePhrase(1024, {});
	morpher->SetFlags(kPhraseMorpher);
	PlacedPhrase morphing(morpher.get());
	// A morpher phrase does not accept scaling; the setter turns the request into
	// kResizeRegenerate.
	morphing.SetResizeMode(kResizeScale);
	EXPECT_EQ(morphing.GetResizeMode(), kResizeRegenerate);
}

TEST_F(PlacedPhraseTest, GenerateRunsRhythmThenGenerator)
{
	auto phrase = GeneratorPhrase(0, true);
	PlacedPhrase placement(phrase.get());
	const uint32 tags[] = {1, 0};
	const uint32 values[] = {4, 0};
	placement.Generate(tags, values);
	EXPECT_EQ(sCalls, (std::vector<std::string>{"Triplet Rhythm", "Chord Generator"}));
	// Without a track the caller's own tag array is passed through to the generator, the same
	// pointer and not a copy.
	EXPECT_EQ(sLastTags, tags);
	EXPECT_EQ(placement.GetRendered()->CountEvents(), 2);
	// The rendered copy takes the notes but not the generator, which stays with the source.
	EXPECT_EQ(placement.GetRendered()->GetGenerator(), nullptr);
	// A run clears the regenerate flag, which is why the second Generate below calls nothing.
	EXPECT_EQ(placement.GetPhrase()->Flags() & kPhraseRegenerate, 0u);
	// The generated notes are in chord form and have not been resolved to keys yet, so the key
	// range is still the empty one.
	EXPECT_EQ(placement.GetHighestKey(), kEmptyRangeHighest);
	EXPECT_EQ(placement.GetLowestKey(), kEmptyRangeLowest);

	// Without the regenerate flags the generator does not run again.
	sCalls.clear();
	placement.Generate(tags, values);
	EXPECT_TRUE(sCalls.empty());

	auto always = GeneratorPhrase(kPhraseAlwaysRegenerate);
	PlacedPhrase every(always.get());
	every.Generate(nullptr, nullptr);
	every.Generate(nullptr, nullptr);
	// The log was empty before, so two entries mean one run for each of the two calls. The always
	// flag survives a run, unlike the plain regenerate flag.
	EXPECT_EQ(sCalls.size(), 2u);
	EXPECT_NE(every.GetPhrase()->Flags() & kPhraseAlwaysRegenerate, 0u);
}

TEST_F(PlacedPhraseTest, GenerateOnATrack)
{
	FakeTrack track;
	auto phrase = GeneratorPhrase();
	PlacedPhrase placement(phrase.get());
	placement.SetTrack(&track);
	// Null tags are fine here: with a track set, the context comes from BuildContextForPlacement,
	// and its tag array is the one the generator sees.
	placement.Generate(nullptr, nullptr);
	EXPECT_EQ(track.fContextCalls, 1);
	EXPECT_EQ(track.fContextPlacement, &placement);
	EXPECT_EQ(sLastTags, track.fTags);

	// Percussion tracks use the dummy generator instead.
	DummyService service;
	SetPlacementGeneratorService(&service);
	track.fKind = kTrackKindPercussion;
	sCalls.clear();
	// The first Generate cleared the flag, so it has to be set again. The two notes of that run
	// are still in the source for the dummy generator to re-flag.
	placement.GetPhrase()->AddFlags(kPhraseRegenerate);
	placement.Generate(nullptr, nullptr);
	EXPECT_EQ(sCalls, (std::vector<std::string>{"Dummy"}));
	EXPECT_EQ(placement.GetRendered()->GetEvent(0)->fFlags,
		(uint32)(kEventChordForm | kEventOffsetSemitones));
	// The service is registered globally but lives on this test's stack, so it must be
	// unregistered before the test returns.
	SetPlacementGeneratorService(nullptr);

	// A generator phrase that lost its generator keeps what it rendered.
	placement.GetPhrase()->AdoptGenerator(nullptr);
	placement.GetPhrase()->AddFlags(kPhraseRegenerate);
	// The source now has three notes. A rendered count that stays at 2 shows that the source was
	// not copied over.
	placement.GetPhrase()->AddEvent(MakeEvent(900, 10));
	placement.Generate(nullptr, nullptr);
	EXPECT_EQ(placement.GetRendered()->CountEvents(), 2);
}

TEST_F(PlacedPhraseTest, LinkedPlacementsTakeTheOriginalsNotes)
{
	auto phrase = NotePhrase(1024, {{0, 256}});
	phrase->GetEvent(0)->fLevel = 0.3f;
	PlacedPhrase original(phrase.get());
	original.SetPosition(4096);
	PlacedPhrase ghost;
	ghost.SetPosition(0);
	ASSERT_TRUE(ghost.SetLinkedOriginal(&original, kLinkGhost));
	// The original lies ahead and was not rendered yet: its source is used, and the original
	// is left as it is.
	ghost.Generate(nullptr, nullptr);
	ASSERT_EQ(ghost.GetRendered()->CountEvents(), 1);
	// The original's 0.3 does not carry over: the linked notes arrive at full level in both the
	// rendered copy and the ghost's source, while the original keeps its own value.
	EXPECT_EQ(ghost.GetRendered()->GetEvent(0)->fLevel, 1.0f);
	EXPECT_EQ(ghost.GetPhrase()->GetEvent(0)->fLevel, 1.0f);
	EXPECT_EQ(original.GetRendered()->CountEvents(), 0);
	EXPECT_EQ(original.GetPhrase()->GetEvent(0)->fLevel, 0.3f);

	ghost.BuildEditCopy(nullptr, nullptr);
	EXPECT_EQ(ghost.GetEditCopy()->CountEvents(), 1);

	// A line generator follows its original's source and regenerates itself.
	auto line = GeneratorPhrase(kPhraseLine);
	PlacedPhrase lineOriginal(line.get());
	PlacedPhrase lineGhost(line.get());
	ASSERT_TRUE(lineGhost.SetLinkedOriginal(&lineOriginal, kLinkRepeat));
	// An unlinked generator with this flag cleared would not run, so the call logged below is owed
	// to the link. The single entry also shows that the original was not generated along with it.
	lineGhost.GetPhrase()->ClearFlags(kPhraseRegenerate);
	sCalls.clear();
	lineGhost.Generate(nullptr, nullptr);
	EXPECT_EQ(sCalls, (std::vector<std::string>{"Chord Generator"}));
	EXPECT_EQ(lineGhost.GetRendered()->CountEvents(), 2);
}

TEST_F(PlacedPhraseTest, BuildEditCopyClosesOpenNotes)
{
	auto phrase = NotePhrase(1024, {{0, -1}, {300, 100}, {200, 50}, {800, -1}});
	PlacedPhrase placement(phrase.get());
	placement.BuildEditCopy(nullptr, nullptr);
	// An open note is closed at the next start in time, not in list order: the note at 0 ends at
	// 200 although 300 follows it in the list. The one at 800 has no later note and runs to the
	// phrase end, 1024 - 800 = 224. Closed notes keep their lengths, and the list order stays.
	EXPECT_EQ(Lengths(*placement.GetEditCopy()), (std::vector<int32>{200, 100, 50, 224}));
	// The source keeps its open notes.
	EXPECT_EQ(placement.GetPhrase()->GetEvent(0)->fLength, -1);

	auto generated = GeneratorPhrase();
	PlacedPhrase generator(generated.get());
	// The generator has not run yet, so building the edit copy runs it. The copy ends up as plain
	// notes, while the source keeps its generator.
	generator.BuildEditCopy(nullptr, nullptr);
	EXPECT_EQ(generator.GetEditCopy()->CountEvents(), 2);
	EXPECT_FALSE(generator.GetEditCopy()->IsGenerator());
	EXPECT_EQ(generator.GetEditCopy()->GetGenerator(), nullptr);
	EXPECT_NE(generator.GetPhrase()->GetGenerator(), nullptr);
}

TEST_F(PlacedPhraseTest, CommitEditedNotes)
{
	auto generated = GeneratorPhrase();
	PlacedPhrase placement(generated.get());
	placement.Generate(nullptr, nullptr);
	placement.ResetEditCopy();
	// Nothing was edited since the reset, so the commit returns false and the generator stays.
	EXPECT_FALSE(placement.CommitEditedNotes(false));
	EXPECT_NE(placement.GetPhrase()->GetGenerator(), nullptr);

	// One changed index is enough to count as an edit. The commit then turns the generator into an
	// ordinary phrase, renames source and edit copy, and returns true.
	placement.GetEditCopy()->GetEvent(1)->fIndex = 1;
	EXPECT_TRUE(placement.CommitEditedNotes(false));
	EXPECT_FALSE(placement.GetPhrase()->IsGenerator());
	EXPECT_EQ(placement.GetPhrase()->GetGenerator(), nullptr);
	EXPECT_STREQ(placement.GetPhrase()->Name(), "Edited");
	EXPECT_STREQ(placement.GetEditCopy()->Name(), "Edited");
	EXPECT_EQ(placement.GetPhrase()->GetEvent(1)->fIndex, 1);

	// An ordinary phrase is refitted to whole beats around its notes.
	auto riff = NotePhrase(1024, {{300, 400}});
	PlacedPhrase ordinary(riff.get());
	ordinary.SetPosition(1024);
	ordinary.BuildEditCopy(nullptr, nullptr);
	EXPECT_FALSE(ordinary.CommitEditedNotes(false));
	// The note spans 300 to 700. With beats of 256 ticks that widens to 256 and 768, so the length
	// is 512, the position moves to 1024 + 256 = 1280 and the note starts at 300 - 256 = 44. In
	// song time it stays put: 1280 + 44 equals 1024 + 300.
	EXPECT_EQ(ordinary.GetPosition(), 1280);
	EXPECT_EQ(ordinary.GetLength(), 512);
	EXPECT_EQ(Starts(*ordinary.GetPhrase()), (std::vector<int32>{44}));
}

TEST_F(PlacedPhraseTest, FitToEditedNotesKeepingThePosition)
{
	auto riff = NotePhrase(256, {{300, 400}});
	PlacedPhrase placement(riff.get());
	placement.SetPosition(1024);
	// With true, neither the position nor the note start moves, whereas the refit in
	// CommitEditedNotes shifts both. The constructor already filled the edit copy, so no
	// BuildEditCopy is needed.
	placement.FitToEditedNotes(true);
	EXPECT_EQ(placement.GetPosition(), 1024);
	EXPECT_EQ(placement.GetEditCopy()->Length(), 512);
	EXPECT_EQ(Starts(*placement.GetEditCopy()), (std::vector<int32>{300}));

	PlacedPhrase empty;
	empty.SetPosition(77);
	// Without notes there is no span to fit, so the position stays even though moving it is
	// allowed.
	empty.FitToEditedNotes(false);
	EXPECT_EQ(empty.GetPosition(), 77);
}

TEST_F(PlacedPhraseTest, DetachGenerator)
{
	auto second = GeneratorPhrase(kPhraseSecondPass | kPhraseMorpher);
	PlacedPhrase morphing(second.get());
	morphing.Generate(nullptr, nullptr);
	// This note goes into the rendered copy alone. Finding three notes in the source after the
	// detach shows that they were taken from the rendered copy.
	morphing.GetRendered()->AddEvent(MakeEvent(768, 10));
	morphing.DetachGenerator();
	EXPECT_FALSE(morphing.GetPhrase()->IsGenerator());
	EXPECT_EQ(morphing.GetPhrase()->Flags() & (kPhraseSecondPass | kPhraseMorpher), 0u);
	EXPECT_EQ(morphing.GetPhrase()->CountEvents(), 3);

	auto plain = GeneratorPhrase();
	PlacedPhrase generator(plain.get());
	generator.Generate(nullptr, nullptr);
	generator.DetachGenerator();
	EXPECT_EQ(generator.GetPhrase()->GetGenerator(), nullptr);
	EXPECT_EQ(generator.GetPhrase()->CountEvents(), 2);
}

TEST_F(PlacedPhraseTest, VariationList)
{
	PlacedPhrase placement;
	Modificator a;
	Modificator b;
	Modificator c;
	DefineModificator(&a, "A");
	DefineModificator(&b, "B");
	DefineModificator(&c, "C");
	// An index of -1 appends, and so does 7, which is past the end. The list is then A, C, and
	// inserting B at 1 gives ABC.
	placement.AddVariation(a, -1);
	placement.AddVariation(c, 7);
	Modificator* clone = placement.AddVariation(b, 1);
	// The list stores a clone, so the caller's object is not found in it and may be a local
	// variable.
	EXPECT_NE(clone, &b);
	EXPECT_EQ(placement.IndexOfVariation(clone), 1);
	EXPECT_EQ(placement.IndexOfVariation(&b), -1);

	auto names = [&] {
		std::string text;
		for (int32 i = 0; i < placement.CountVariations(); i++)
			text += placement.GetVariation(i)->GetName();
		return text;
	};
	EXPECT_EQ(names(), "ABC");
	// Moving the last entry down or the first one up does nothing; the list does not wrap around.
	placement.MoveVariationDown(2);
	placement.MoveVariationUp(0);
	EXPECT_EQ(names(), "ABC");
	placement.MoveVariationDown(0);
	EXPECT_EQ(names(), "BAC");
	placement.MoveVariationUp(2);
	EXPECT_EQ(names(), "BCA");
	// An index past the end is ignored, so only the second call removes something: C from BCA.
	placement.RemoveVariation(5);
	placement.RemoveVariation(1);
	EXPECT_EQ(names(), "BA");
	EXPECT_EQ(placement.GetVariation(2), nullptr);
	placement.ClearVariations();
	EXPECT_EQ(placement.CountVariations(), 0);
}

TEST_F(PlacedPhraseTest, ARenderPassRunsMagnetBeforeVariationsAndLengthLast)
{
	auto phrase = GeneratorPhrase();
	PlacedPhrase placement(phrase.get());
	std::unique_ptr<Modificator> louder(NewProcessor("Louder", LouderVariation));
	std::unique_ptr<Modificator> list(NewProcessor("Track List", RecordCall));
	// A variation that targets a list is skipped when a single placement is rendered, so "Track
	// List" is missing from the log below.
	list->fFlags = kModificatorTargetIsList;
	placement.AddVariation(*louder, -1);
	placement.AddVariation(*list, -1);
	// The source is 1024 long, so repeating it up to 2048 doubles the two notes to four.
	placement.SetResizeMode(kResizeRepeat);
	placement.SetCustomLength(2048);
	placement.SetVariationTranspose(9);
	RecordingMagnet magnet;

	placement.PrepareRender(nullptr, nullptr, &magnet);
	// "Louder 2" while the result has four notes shows that the variation ran before the repeat.
	// The magnet is passed in but not called, because the magnet mode was left at its default.
	EXPECT_EQ(sCalls, (std::vector<std::string>{"Chord Generator", "Louder 2"}));
	// The pass resets the variation transpose, so the 9 set above does not carry into the next
	// one.
	EXPECT_EQ(placement.GetVariationTranspose(), 0);
	EXPECT_EQ(placement.GetRendered()->CountEvents(), 4);

	// With the magnet on it sees the generated notes before any variation touched them.
	auto again = GeneratorPhrase();
	PlacedPhrase magnetic(again.get());
	magnetic.AddVariation(*louder, -1);
	magnetic.SetMagnetMode(1);
	sCalls.clear();
	magnetic.PrepareRender(nullptr, nullptr, &magnet);
	// The level is still 1.000000 when the magnet reads it; had the variation run first, it would
	// have been changed.
	EXPECT_EQ(sCalls,
		(std::vector<std::string>{"Chord Generator", "magnet 2 1.000000", "Louder 2"}));
}

TEST_F(PlacedPhraseTest, TransposeSetter)
{
	FakeTrack track;
	PlacedPhrase placement;
	placement.SetTrack(&track);
	// An amount of 200 leaves the transpose at 0 and a mode of -1 leaves the mode as it was, yet
	// the track is still invalidated once.
	placement.SetTranspose(200, -1);
	EXPECT_EQ(placement.GetTranspose(), 0);
	EXPECT_EQ(placement.GetTransposeMode(), kTransposePhrase);
	EXPECT_EQ(track.fInvalidations, 1);
	placement.SetTranspose(-5, 1);
	EXPECT_EQ(placement.GetTranspose(), -5);
	EXPECT_EQ(placement.GetTransposeMode(), 1);

	auto line = GeneratorPhrase(kPhraseLine);
	// Three points give the pitch line a start, a middle and an end to check: a transpose of 3
	// must turn 60 into 63 and 64 into 67.
	line->GetGenerator()->SetParamPoints(0, 60.0f, 62.0f, 64.0f);
	PlacedPhrase moving(line.get());
	moving.GetPhrase()->ClearFlags(kPhraseRegenerate);
	moving.SetTranspose(3, kTransposePhrase);
	EXPECT_EQ(moving.GetTranspose(), 3);
	// The shift is already in the generator's pitch line, so the mode is switched off to keep the
	// 3 from being applied a second time to the notes.
	EXPECT_EQ(moving.GetTransposeMode(), kTransposeOff);
	EXPECT_NE(moving.GetPhrase()->Flags() & kPhraseRegenerate, 0u);
	const ParamEnvelope& pitch = moving.GetPhrase()->GetGenerator()->Envelope(0);
	ASSERT_EQ(pitch.fCount, 3);
	EXPECT_EQ(pitch.fPoints[0].fValue, 63.0f);
	EXPECT_EQ(pitch.fPoints[2].fValue, 67.0f);
}

TEST_F(PlacedPhraseTest, KeyRanges)
{
	PlacedPhrase placement;
	// The notes go straight into the rendered copy, so no Generate is needed before resolving.
	placement.GetRendered()->AddEvent(MakeEvent(0, 10, kEventSemitoneForm, 50));
	placement.GetRendered()->AddEvent(MakeEvent(0, 10, kEventSemitoneForm, 70));
	placement.ResetKeyRange();
	Chord chord = ChordOfKeys({60});
	Scale scale = MajorScale();
	// The range 0 to 100 covers both notes. They are in semitone form and resolve to 50 and 70,
	// which then make up the key range.
	placement.ResolveNotes(0, 100, &chord, &scale, false, false, false);
	int16 lowest = kNoKeyRecorded;
	int16 highest = kNoKeyRecorded;
	// kNoKeyRecorded marks a bound as unset, so the placement's range is taken as it is. After
	// that the bounds can only widen: 55 to 60 becomes 50 to 70, while 40 to 90 stays.
	placement.ExtendKeyRange(&lowest, &highest);
	EXPECT_EQ(lowest, 50);
	EXPECT_EQ(highest, 70);
	lowest = 55;
	highest = 60;
	placement.ExtendKeyRange(&lowest, &highest);
	EXPECT_EQ(lowest, 50);
	EXPECT_EQ(highest, 70);
	lowest = 40;
	highest = 90;
	placement.ExtendKeyRange(&lowest, &highest);
	EXPECT_EQ(lowest, 40);
	EXPECT_EQ(highest, 90);

	// 60 and 72 both occur twice, and the reported index is that of the first occurrence.
	const int16 keys[] = {64, 60, 72, 60, 72};
	int32 index = -1;
	EXPECT_EQ(LowestKey(5, keys, &index), 60);
	EXPECT_EQ(index, 1);
	EXPECT_EQ(HighestKey(5, keys, &index), 72);
	EXPECT_EQ(index, 2);
	// With no keys the results are 1000 and -1000, outside the range of real keys, so any key
	// compared with them wins. The index is set to 0, and a null index pointer is accepted.
	EXPECT_EQ(LowestKey(0, keys, &index), 1000);
	EXPECT_EQ(index, 0);
	EXPECT_EQ(HighestKey(0, keys, nullptr), -1000);
}

TEST_F(PlacedPhraseTest, NameLengthVariablesAndEventMarks)
{
	auto riff = NotePhrase(1000, {{0, 10}});
	riff->GetEvent(0)->fLinkWord = 4;
	riff->GetEvent(0)->fConnectionWords[1] = 9;
	PlacedPhrase placement(riff.get());
	VariableTable table;
	placement.WriteNameLength(&table);
	EXPECT_STREQ(table.Lookup("name"), "Riff");
	// The length is written in whole beats, rounded down: 1000 / 256 is about 3.9 and gives "3".
	EXPECT_STREQ(table.Lookup("length"), "3");

	placement.Generate(nullptr, nullptr);
	// Rendering comes first so that the marks also exist in the rendered copy. The reset then sets
	// the link word to -1 and the connection words to 0 in the source and the edit copy, while the
	// rendered note keeps its 4.
	placement.ResetEventMarks();
	EXPECT_EQ(placement.GetPhrase()->GetEvent(0)->fLinkWord, -1);
	EXPECT_EQ(placement.GetEditCopy()->GetEvent(0)->fConnectionWords[1], 0);
	EXPECT_EQ(placement.GetRendered()->GetEvent(0)->fLinkWord, 4);
}

}  // namespace
