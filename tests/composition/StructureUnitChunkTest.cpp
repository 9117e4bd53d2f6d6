// The "frag" chunk: round trips, references, older versions and damaged data.
#include "composition/StructureUnit.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "composition/SongStructure.h"
#include "music/ChunkStream.h"

#include "StructureTestSupport.h"

using namespace structuretest;

namespace {

// Writes a "frag" chunk by hand: version, name, parent name, then the given words.
std::vector<uint8> HandMadeChunk(int32 version, const char* name, const std::vector<int32>& words)
{
	ChunkStream stream;
	// The last two arguments are a payload and its size; with nullptr and 0 the content follows
	// through the Write calls. EndChunk later needs the position where the chunk began, which is 0
	// because the stream holds nothing else.
	stream.BeginChunk("frag", nullptr, 0);
	stream.WriteInt32(version);
	stream.WriteString(name);
	stream.WriteString("");
	for (int32 word : words)
		stream.WriteInt32(word);
	stream.EndChunk(0);
	return std::vector<uint8>(stream.Buffer(), stream.Buffer() + stream.Position());
}

int32 FloatBits(float value)
{
	int32 bits;
	// Takes over the bit pattern, not the value: a cast to int32 would turn 97.5f into 97. memcpy
	// does this without breaking the aliasing rules.
	memcpy(&bits, &value, sizeof(bits));
	return bits;
}

}  // namespace

TEST(StructureUnitChunk, RoundTripKeepsFieldsAndRealChildren)
{
	RecordingStructure structure;
	StructureUnit* root = structure.RootUnit();
	// One line with fragments of 1024 and 512 ticks. The verse itself is made with length 0, so
	// the 1536 expected after reading come from the layout in UpdateStructure.
	StructureUnit* verse = AddVerse(root, "Verse1", {{1024, 512}});
	verse->fTempo = 97.5f;
	verse->fBeatsPerBar = 3;
	verse->fChordNaming = 2;
	verse->fScale = Scale("Major", 0, nullptr);
	verse->fScale.SetRoot(7);
	StructureUnit* fragment = verse->ChildAt(0)->ChildAt(1);
	fragment->fChord.SetFromNoteList("Minor", 0, 3, 7);
	fragment->fChord.SetRoot(9);
	root->fVoiceLeadingMode = 1;
	verse->Duplicate();
	// The duplicate must hold its mirrored line in memory before writing, as asserted below.
	// Without it, the later check that a reference is stored childless would prove nothing.
	structure.UpdateStructure();
	ASSERT_EQ(root->ChildAt(1)->CountChildren(), 1);

	ChunkStream out;
	ASSERT_EQ(root->WriteChunk(&out), P_OK);

	ChunkStream in(out.Buffer(), out.Position());
	StructureUnit read;
	ASSERT_EQ(read.ReadChunk(&in), P_OK);
	// The reader has to consume exactly what the writer produced, or a chunk following the tree
	// would be read from the wrong place.
	EXPECT_EQ(in.Position(), out.Position());
	read.SetOwnerAndDepth(nullptr, 0);

	EXPECT_STREQ(read.Name(), "Composition");
	EXPECT_EQ(read.fVoiceLeadingMode, 1);
	// The root made by the structure carries 0, while a fresh StructureUnit has -1, so 0 shows
	// that the value came out of the chunk.
	EXPECT_EQ(read.fChordNaming, 0);
	ASSERT_EQ(ChildNames(&read), "Verse1 ./Verse1");
	StructureUnit* readVerse = read.ChildAt(0);
	EXPECT_STREQ(readVerse->fStoredParentName, "Composition");
	EXPECT_FLOAT_EQ(readVerse->fTempo, 97.5f);
	EXPECT_EQ(readVerse->fBeatsPerBar, 3);
	EXPECT_EQ(readVerse->fChordNaming, 2);
	EXPECT_EQ(readVerse->fLength, 1536);
	EXPECT_STREQ(readVerse->fScale.GetName(), "Major");
	EXPECT_EQ(readVerse->fScale.GetRoot(), 7);
	EXPECT_EQ(ChildNames(readVerse->ChildAt(0)), "A B");
	const StructureUnit* readFragment = readVerse->ChildAt(0)->ChildAt(1);
	EXPECT_STREQ(readFragment->fChord.GetName(), "Minor");
	EXPECT_EQ(readFragment->fChord.GetRoot(), 9);
	EXPECT_EQ(readFragment->fDepth, kUnitDepthFragment);
	EXPECT_FALSE(readVerse->ChildAt(0)->ChildAt(0)->fChord.Exists());

	// A reference is stored without fields or children.
	const StructureUnit* readRepeat = read.ChildAt(1);
	EXPECT_EQ(readRepeat->Children(), nullptr);
	EXPECT_EQ(readRepeat->fLength, 0);
}

TEST(StructureUnitChunk, ReferenceChunkStopsAfterTheParentName)
{
	RecordingStructure structure;
	StructureUnit* repeat = AddUnit(structure.RootUnit(), "./Verse1", 2048);
	// Tempo and length differ from the defaults so that their loss shows after reading. A single
	// field word behind the parent name would already push the position past 36.
	repeat->fTempo = 80.0f;
	ChunkStream out;
	repeat->WriteChunk(&out);
	// Header, version, "./Verse1", "Composition", aligned.
	EXPECT_EQ(out.Position(), 36);

	ChunkStream in(out.Buffer(), out.Position());
	StructureUnit read;
	ASSERT_EQ(read.ReadChunk(&in), P_OK);
	EXPECT_STREQ(read.Name(), "./Verse1");
	EXPECT_STREQ(read.fStoredParentName, "Composition");
	EXPECT_FLOAT_EQ(read.fTempo, 0.0f);
	EXPECT_EQ(read.fLength, 0);
}

TEST(StructureUnitChunk, OldWholeNumberTempoAndNewFloatReadAlike)
{
	struct Case {
		int32 version;
		int32 tempoWord;
		// The words after the tempo: beats per bar and length in all three versions, chord naming
		// from version 2 on, then voice leading mode and four more words in version 3.
		std::vector<int32> rest;
	};
	const Case cases[] = {
		{1, 96, {4, 1024}},
		{2, 96, {4, 1024, 3}},
		{3, FloatBits(96.0f), {4, 1024, 3, 1, 0, 0, 0, 0}},
	};
	for (const Case& c : cases) {
		std::vector<int32> words = {c.tempoWord};
		words.insert(words.end(), c.rest.begin(), c.rest.end());
		std::vector<uint8> bytes = HandMadeChunk(c.version, "A", words);
		ChunkStream in(bytes.data(), (int32)bytes.size());
		StructureUnit read;
		ASSERT_EQ(read.ReadChunk(&in), P_OK) << c.version;
		EXPECT_FLOAT_EQ(read.fTempo, 96.0f) << c.version;
		EXPECT_EQ(read.fBeatsPerBar, 4);
		EXPECT_EQ(read.fLength, 1024);
		// A field that the version lacks keeps the default -1, meaning "not set", instead of
		// turning into 0, which is a notation of its own.
		EXPECT_EQ(read.fChordNaming, c.version >= 2 ? 3 : -1);
		EXPECT_EQ(read.fVoiceLeadingMode, c.version >= 3 ? 1 : -1);
	}
}

TEST(StructureUnitChunk, WrongTagVersionOrChildFails)
{
	std::vector<uint8> badVersion = HandMadeChunk(4, "A", {0, 4, 1024});
	ChunkStream first(badVersion.data(), (int32)badVersion.size());
	StructureUnit a;
	EXPECT_EQ(a.ReadChunk(&first), P_ERROR);

	ChunkStream other;
	other.BeginChunk("trak", nullptr, 0);
	// This version is accepted in a "frag" chunk, so the tag alone has to cause the failure.
	other.WriteInt32(3);
	other.EndChunk(0);
	ChunkStream second(other.Buffer(), other.Position());
	StructureUnit b;
	EXPECT_EQ(b.ReadChunk(&second), P_ERROR);

	// A parent whose child chunk carries a bad version fails as a whole.
	ChunkStream nested;
	nested.BeginChunk("frag", nullptr, 0);
	nested.WriteInt32(3);
	nested.WriteString("Verse1");
	nested.WriteString("");
	for (int32 word : {FloatBits(0.0f), 0, 0, -1, 0, 0, 0, 0, 0})
		nested.WriteInt32(word);
	// The child's start is noted before BeginChunk moves the position, since EndChunk needs it.
	// The inner chunk is closed first so that the size of the outer one covers it.
	int32 child = nested.Position();
	nested.BeginChunk("frag", nullptr, 0);
	nested.WriteInt32(9);
	nested.EndChunk(child);
	nested.EndChunk(0);
	ChunkStream third(nested.Buffer(), nested.Position());
	StructureUnit c;
	EXPECT_EQ(c.ReadChunk(&third), P_ERROR);

	ChunkStream empty(nullptr, 0);
	StructureUnit d;
	EXPECT_EQ(d.ReadChunk(&empty), P_ERROR);
}

TEST(StructureUnitChunk, TruncatedAndUnknownContentIsSkipped)
{
	// A chunk cut inside its fields reads what is there.
	std::vector<uint8> bytes =
		HandMadeChunk(3, "A", {FloatBits(100.0f), 4, 1024, 0, 0, 0, 0, 0, 0});
	bytes.resize(bytes.size() - 12);
	// Puts the shortened size into the lowest byte of the header so that header and buffer agree,
	// which works while the chunk is below 256 bytes. The 12 bytes were cut from the tail; tempo,
	// beats per bar and length stand in front and survive.
	bytes[0] = (uint8)bytes.size();
	ChunkStream cut(bytes.data(), (int32)bytes.size());
	StructureUnit read;
	EXPECT_EQ(read.ReadChunk(&cut), P_OK);
	EXPECT_EQ(read.fLength, 1024);

	// An unknown sub-chunk ends the children and the reader moves past the whole chunk.
	ChunkStream out;
	out.BeginChunk("frag", nullptr, 0);
	out.WriteInt32(3);
	out.WriteString("Verse1");
	out.WriteString("");
	for (int32 word : {FloatBits(0.0f), 0, 0, -1, 0, 0, 0, 0, 0})
		out.WriteInt32(word);
	// The child behind this sub-chunk has a known tag and version, yet it must not be read: after
	// an unknown tag the reader gives up on further children.
	out.BeginChunk("zzzz", "abcd", 4);
	int32 child = out.Position();
	out.BeginChunk("frag", nullptr, 0);
	out.WriteInt32(3);
	out.WriteString("Line1");
	out.EndChunk(child);
	out.EndChunk(0);
	int32 end = out.Position();
	out.BeginChunk("next", nullptr, 0);
	out.EndChunk(end);
	ChunkStream in(out.Buffer(), out.Position());
	StructureUnit verse;
	ASSERT_EQ(verse.ReadChunk(&in), P_OK);
	EXPECT_EQ(verse.Children(), nullptr);
	EXPECT_EQ(in.Position(), end);
}

namespace {

// Nested "frag" chunks, each holding the next, followed by a chunk that must stay readable.
std::vector<uint8> NestedChunks(int32 levels, int32* nextChunk)
{
	ChunkStream out;
	std::vector<int32> starts;
	for (int32 i = 0; i < levels; i++) {
		// Each chunk is opened inside the one before and stays open, so its start has to be kept
		// until the closing loop.
		starts.push_back(out.Position());
		out.BeginChunk("frag", nullptr, 0);
		out.WriteInt32(3);
		out.WriteString("X");
		out.WriteString("");
		for (int32 word : {FloatBits(0.0f), 0, 1024, -1, 0, 0, 0, 0, 0})
			out.WriteInt32(word);
	}
	for (int32 i = (int32)starts.size() - 1; i >= 0; i--)
		out.EndChunk(starts[i]);
	*nextChunk = out.Position();
	out.BeginChunk("next", nullptr, 0);
	out.EndChunk(*nextChunk);
	return std::vector<uint8>(out.Buffer(), out.Buffer() + out.Position());
}

}  // namespace

TEST(StructureUnitChunk, NestingBelowTheFragmentsIsRefused)
{
	// Root, verse, line and fragment are read; one level more, or far more, is a damaged file.
	const struct {
		// Counts the outermost chunk too, so 4 levels reach from the root down to the fragments.
		int32 levels;
		status_t result;
	} cases[] = {{4, P_OK}, {5, P_ERROR}, {200, P_ERROR}};
	for (const auto& c : cases) {
		int32 next = 0;
		std::vector<uint8> bytes = NestedChunks(c.levels, &next);
		ChunkStream in(bytes.data(), (int32)bytes.size());
		StructureUnit read;
		EXPECT_EQ(read.ReadChunk(&in), c.result) << c.levels;
		// The reader ends behind the whole chunk either way.
		EXPECT_EQ(in.Position(), next) << c.levels;
	}
}

TEST(StructureUnitChunk, WriterStopsAtTheFragmentLevel)
{
	// A unit hung below a fragment is left out; the fragment keeps its laid-out length.
	RecordingStructure structure;
	StructureUnit* root = structure.RootUnit();
	StructureUnit* verse = AddVerse(root, "Verse1", {{1024}});
	StructureUnit* fragment = verse->ChildAt(0)->ChildAt(0);
	AddUnit(fragment, "Deeper", 512);
	// The layout takes the fragment's length from its child: 1024 becomes 512.
	structure.UpdateStructure();
	ASSERT_EQ(fragment->fLength, 512);

	ChunkStream out;
	ASSERT_EQ(root->WriteChunk(&out), P_OK);
	ChunkStream in(out.Buffer(), out.Position());
	StructureUnit read;
	ASSERT_EQ(read.ReadChunk(&in), P_OK);
	const StructureUnit* readFragment = read.ChildAt(0)->ChildAt(0)->ChildAt(0);
	EXPECT_EQ(readFragment->Children(), nullptr);
	EXPECT_EQ(readFragment->fLength, 512);
}
