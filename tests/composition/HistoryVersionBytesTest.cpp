// A version written from the tracks' kept bytes is the version a write of the whole song gives:
// after every kind of edit, each version data file holds, byte for byte, what the composition
// writes as a whole at that moment (but for the write's time stamp).
#include "composition/History.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/PlayerEvents.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "music/ChunkStream.h"
#include "music/RecordFile.h"
#include "phrases/MIDIController.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TrackEvent.h"

#include "CompositionTestSupport.h"

namespace {

using compositiontest::kBeat;

constexpr int32 kStampSize = 24;
// The notes of each track's riff in the large song.
constexpr int32 kLargeRiffNotes = 40000;

// The write's time stamp follows the chunk's head, the file version and two texts.
void BlankStamp(std::string* plain)
{
	size_t at = 12;
	for (int32 text = 0; text < 2 && at < plain->size(); text++)
		at = plain->find('\0', at) + 1;
	if (at + kStampSize <= plain->size())
		plain->replace(at, kStampSize, kStampSize, '\0');
}

std::string Plain(std::string bytes)
{
	if (bytes.size() > 4 && (bytes[4] & 0x80) != 0)
		RecordFile::Scramble(bytes.data(), (int32)bytes.size());
	BlankStamp(&bytes);
	return bytes;
}

PlacedPhrase* AddPlacement(Track* track, int32 tick, int16 key)
{
	Phrase phrase;
	phrase.SetName("riff");
	phrase.SetLength(4 * kBeat);
	for (int32 n = 0; n < 4; n++) {
		PhraseEvent event;
		event.fStart = n * kBeat;
		event.fLength = kBeat / 2;
		event.fKey = (int16)(key + n);
		event.fIndex = (int8)(key + n);
		event.fFlags = kEventAbsoluteForm;
		event.fLevel = 0.8f;
		phrase.AddEvent(event);
	}
	PlacedPhrase* placement = new PlacedPhrase(&phrase);
	if (track->AddPhrase(placement, tick) != 0)
		return placement;
	delete placement;
	return nullptr;
}

// Three tracks of placements, one with a controller lane, one on a plug-in with a state.
void BuildSong(Composition* song, compositiontest::FakeCompositionHost* host)
{
	compositiontest::BuildSong(song);
	for (int32 t = 0; t < 3; t++) {
		Track* track = song->AddTrack(nullptr);
		char name[16];
		snprintf(name, sizeof(name), "Track %d", (int)t);
		track->SetName(name);
		for (int32 i = 0; i < 4; i++)
			(void)AddPlacement(track, i * 4 * kBeat, (int16)(48 + 5 * t + i));
	}
	MIDIController* lane = song->TrackAt(0)->AddControllerLane(7, 100, "Volume", 0xB0, 3);
	for (int32 tick = 0; tick < 16 * kBeat; tick += kBeat)
		(void)lane->AddPoint(tick, (float)(40 + tick / kBeat), 0, 0);
	Instrument* record = song->TrackAt(2)->GetInstrumentRecord();
	record->fKind = kInstrumentKindVST;
	record->fVstInstance = host->AddInstance("Synth.so", song, -1, "first state");
}

class HistoryVersionBytesTest : public compositiontest::FolderTest {
protected:
	void SetUp() override
	{
		FolderTest::SetUp();
		fSongPath = PathOf("song.mvCOMP");
		fHistory.SetBaseFolder(fFolder.string().c_str());
		fHistory.Open(fSongPath.c_str());
		fSong = std::make_unique<Composition>();
		BuildSong(fSong.get(), &fHost);
	}

	void TearDown() override
	{
		fHistory.Close();
		for (int32 i = 0; fSong != nullptr && i < fSong->CountTracks(); i++)
			fSong->TrackAt(i)->GetInstrumentRecord()->fVstInstance = nullptr;
		FolderTest::TearDown();
	}

	// Stores the song as the editor does at an edit's end and compares the version's file with
	// a write of the whole song made right after.
	void StoreAndCompare(const char* edit, bool withStates = true)
	{
		if (!withStates)
			fSong->ClearIncludePluginStates();
		bool stored = false;
		ASSERT_EQ(0, fHistory.StoreComposition(edit, fSong.get(), true, &stored)) << edit;
		ASSERT_TRUE(stored) << edit << ": the edit changed the song";
		fHistory.Flush(false);
		fHistory.WaitForWrites();
		if (!withStates)
			fSong->ClearIncludePluginStates();
		ChunkStream whole;
		ASSERT_EQ(0, fSong->WriteChunks(&whole));
		const std::string expected((const char*)whole.Buffer(), (size_t)whole.Position());
		const std::string file = compositiontest::ReadFile(
			fSongPath + ".history/" + std::to_string(fHistory.CurrentVersionID()));
		ASSERT_EQ(expected.size(), file.size()) << edit;
		EXPECT_NE(file[4] & 0x80, 0) << edit << ": the file holds the bytes scrambled";
		EXPECT_TRUE(Plain(file) == Plain(expected)) << edit;
	}

	compositiontest::FakeCompositionHost fHost;
	History fHistory;
	std::string fSongPath;
	std::unique_ptr<Composition> fSong;
};

TEST_F(HistoryVersionBytesTest, EveryVersionFileIsTheWholeSongsWrite)
{
	StoreAndCompare("Project created");
	struct Case {
		const char* edit;
		std::function<void(Composition*, compositiontest::FakeCompositionHost*)> apply;
	};
	const Case cases[] = {
		{"a track added",
			[](Composition* song, auto*) { song->AddTrack(nullptr)->SetName("New"); }},
		{"a placement added",
			[](Composition* song, auto*) { (void)AddPlacement(song->TrackAt(1), 16 * kBeat, 60); }},
		{"a placement moved",
			[](Composition* song, auto*) { song->TrackAt(1)->PhraseAt(0)->SetPosition(kBeat); }},
		{"a phrase's notes edited",
			[](Composition* song, auto*) {
				// As the phrase editor does: the notes change, the track is invalidated.
				Track* track = song->TrackAt(0);
				PlacedPhrase* placement = track->PhraseAt(2);
				PhraseEvent* note = placement->GetPhrase()->GetEvent(1);
				note->fKey = (int16)(note->fKey + 3);
				track->Invalidate(placement->GetPosition(),
					placement->GetPosition() + placement->GetLength());
			}},
		{"a placement removed",
			[](Composition* song, auto*) {
				Track* track = song->TrackAt(1);
				(void)track->RemovePhrase(track->PhraseAt(3), true, true);
			}},
		{"a lane point added",
			[](Composition* song, auto*) {
				Track* track = song->TrackAt(0);
				(void)track->ControllerLaneAt(0)->AddPoint(5 * kBeat + 7, 99.0f, 0, 0);
				track->InvalidateAll();
			}},
		{"a track envelope added",
			[](Composition* song, auto*) {
				Modificator* envelope = new Modificator();
				envelope->SetName("Swell");
				song->TrackAt(2)->InsertEnvelope(envelope, 0);
			}},
		{"the tempo changed",
			[](Composition* song, auto*) {
				song->RootUnit()->fTempo = 120.0f;
				song->InvalidateTempoMap();
			}},
		{"a chord changed",
			[](Composition* song, auto*) {
				static const int16 kMinor[3] = {0, 3, 7};
				StructureUnit* unit = song->UnitAt(0);
				unit->fChord.Set("Minor", 3, kMinor, kKeyboardChord, -1);
				song->InvalidateRange(0, kSongEndTick);
			}},
		{"a unit added",
			[](Composition* song, auto*) {
				compositiontest::AddUnit(song->RootUnit()->ChildAt(1), "Line2")->fLength =
					8 * kBeat;
				song->InvalidateStructure();
				song->UpdateStructure();
			}},
		{"a track renamed and muted",
			[](Composition* song, auto*) {
				song->TrackAt(1)->SetName("Renamed");
				song->TrackAt(1)->SetMuted(true);
			}},
		{"an instrument changed",
			[](Composition* song, compositiontest::FakeCompositionHost* host) {
				// The first track now plays a plug-in: the others' numbers for theirs move.
				Instrument* record = song->TrackAt(0)->GetInstrumentRecord();
				record->fKind = kInstrumentKindVST;
				record->fVstInstance = host->AddInstance("Pad.so", song, -1, "pad");
				song->TrackAt(0)->SetMidiChannel(3);
			}},
		{"a plug-in's state changed",
			[](Composition* song, compositiontest::FakeCompositionHost* host) {
				VstInstance* instance = song->TrackAt(2)->GetInstrumentRecord()->fVstInstance;
				host->Info(instance).state = "second state";
			}},
		{"a track removed",
			[](Composition* song, auto*) { delete song->RemoveTrackByID(song->TrackAt(1)->ID()); }},
	};
	for (const Case& c : cases) {
		c.apply(fSong.get(), &fHost);
		StoreAndCompare(c.edit);
	}

	// Without plug-in states, as the setting may ask.
	fSong->TrackAt(0)->SetName("Stateless");
	StoreAndCompare("a version without plug-in states", false);

	// Undo reads the version before into a new song, which replaces the open one; the next
	// edit's version starts a branch from the song as read.
	auto undone = std::make_unique<Composition>();
	ASSERT_EQ(0, fHistory.Undo(undone.get()));
	for (int32 i = 0; i < fSong->CountTracks(); i++)
		fSong->TrackAt(i)->GetInstrumentRecord()->fVstInstance = nullptr;
	fSong = std::move(undone);
	(void)AddPlacement(fSong->TrackAt(0), 20 * kBeat, 50);
	StoreAndCompare("an edit after an undo");
	fSong->TrackAt(1)->PhraseAt(1)->SetPosition(5 * kBeat);
	StoreAndCompare("a second edit after the undo");
}

// On tracks without copies, a version copies the chunks of the placements that are as the last
// version wrote them and writes the others anew: the version is still the whole song's write,
// whichever way the track learnt of a change.
TEST_F(HistoryVersionBytesTest, PlacementsUnchangedSinceTheLastVersionAreCopiedAsWritten)
{
	for (int32 i = 0; i < fSong->CountTracks(); i++)
		fSong->TrackAt(i)->GetInstrumentRecord()->fVstInstance = nullptr;
	fSong = std::make_unique<Composition>();
	StructureUnit* line =
		compositiontest::AddUnit(compositiontest::AddUnit(fSong->RootUnit(), "Verse1"), "Line1");
	compositiontest::AddUnit(line, "A", 64 * kBeat);
	fSong->InvalidateStructure();
	fSong->UpdateStructure();
	for (int32 t = 0; t < 2; t++) {
		Track* track = fSong->AddTrack(nullptr);
		for (int32 i = 0; i < 8; i++)
			ASSERT_NE(AddPlacement(track, i * 8 * kBeat, (int16)(50 + 7 * t + i)), nullptr);
	}
	StoreAndCompare("Project created");

	struct Case {
		const char* edit;
		std::function<void(Track*)> apply;
	};
	const Case cases[] = {
		{"a placement added between two others",
			[](Track* track) { (void)AddPlacement(track, 12 * kBeat, 62); }},
		{"a placement moved past another",
			[](Track* track) { track->PhraseAt(1)->SetPosition(20 * kBeat); }},
		{"a placement removed",
			[](Track* track) { (void)track->RemovePhrase(track->PhraseAt(4), true, true); }},
		{"a phrase renamed, its placement told",
			[](Track* track) {
				PlacedPhrase* placement = track->PhraseAt(3);
				placement->GetPhrase()->SetName("renamed riff");
				placement->StoredChanged();
			}},
		{"a note lengthened, the track told without its placement",
			[](Track* track) {
				PhraseEvent* note = track->PhraseAt(2)->GetPhrase()->GetEvent(0);
				note->fLength += kBeat / 4;
				track->MarkContentChanged();
			}},
		{"a note moved, its span invalidated",
			[](Track* track) {
				PlacedPhrase* placement = track->PhraseAt(5);
				placement->GetPhrase()->GetEvent(1)->fStart += kBeat / 2;
				track->Invalidate(placement->GetPosition(),
					placement->GetPosition() + placement->GetLength());
			}},
		{"a second placement added, then the first again",
			[](Track* track) {
				(void)AddPlacement(track, 44 * kBeat, 70);
				(void)AddPlacement(track, 2 * kBeat, 71);
			}},
	};
	for (const Case& c : cases) {
		for (int32 t = 0; t < fSong->CountTracks(); t++) {
			c.apply(fSong->TrackAt(t));
			StoreAndCompare(c.edit);
		}
	}
}

TEST_F(HistoryVersionBytesTest, AnEditThatChangedNothingAddsNoVersion)
{
	StoreAndCompare("Project created");
	const int32 versions = fHistory.CountVersions();
	// Invalidated and regenerated, but the same notes: the same bytes.
	fSong->TrackAt(0)->InvalidateAll();
	bool stored = true;
	ASSERT_EQ(0, fHistory.StoreComposition("nothing", fSong.get(), true, &stored));
	EXPECT_FALSE(stored);
	EXPECT_EQ(versions, fHistory.CountVersions());
	EXPECT_TRUE(fHistory.MatchesCurrentVersion(fSong.get()));
	fSong->TrackAt(0)->PhraseAt(0)->SetPosition(3 * kBeat);
	EXPECT_FALSE(fHistory.MatchesCurrentVersion(fSong.get()));
}

// A history opened again is prepared for the song as it was opened: unchanged, a store adds
// nothing and the next edit's version is the whole song's write; changed since its version (an
// edit without one), the next store still adds a version, whatever the preparation kept.
TEST_F(HistoryVersionBytesTest, APreparedHistoryStoresWhatTheSongIsAfterItsOpening)
{
	StoreAndCompare("Project created");
	for (const bool changed : {false, true}) {
		SCOPED_TRACE(changed ? "changed since its version" : "as its version");
		fHistory.Close();
		fHistory.Open(fSongPath.c_str());
		const int32 versions = fHistory.CountVersions();
		if (changed)
			fSong->TrackAt(1)->PhraseAt(0)->SetPosition(2 * kBeat);
		fHistory.PrepareStores(fSong.get());
		EXPECT_EQ(versions, fHistory.CountVersions());
		bool stored = !changed;
		ASSERT_EQ(0, fHistory.StoreComposition("again", fSong.get(), true, &stored));
		EXPECT_EQ(stored, changed);
		fSong->TrackAt(0)->PhraseAt(1)->SetPosition(5 * kBeat + (changed ? kBeat : 0));
		StoreAndCompare("an edit after the opening");
	}
}

// Written on the history's own thread, each version's file holds its own bytes, also where its
// buffer is one the writer was done with, larger than the version and holding an older one.
TEST_F(HistoryVersionBytesTest, VersionsWrittenBehindTheEditsHoldOnlyTheirOwnBytes)
{
	fHistory.SetWritesInBackground(true);
	ASSERT_TRUE(fHistory.WritesInBackground());
	StoreAndCompare("Project created");
	for (int32 i = 0; i < 3; i++)
		(void)AddPlacement(fSong->TrackAt(1), (16 + 4 * i) * kBeat, (int16)(60 + i));
	StoreAndCompare("placements added");
	delete fSong->RemoveTrackByID(fSong->TrackAt(0)->ID());
	StoreAndCompare("a track removed");
	fSong->TrackAt(0)->PhraseAt(0)->SetPosition(kBeat);
	StoreAndCompare("a placement moved");
	(void)fSong->TrackAt(0)->RemovePhrase(fSong->TrackAt(0)->PhraseAt(1), true, true);
	StoreAndCompare("a placement removed");
}

// The player's events of the track, as it publishes them.
std::shared_ptr<const PlayerEvents> Published(Composition* song, Track* track)
{
	PAutoLocker renderLocker(song->RenderLocker());
	return track->PublishPlayerEvents();
}

std::string ChunkOf(Track* track)
{
	ChunkStream stream;
	EXPECT_EQ(0, track->WriteChunk(&stream));
	return std::string((const char*)stream.Buffer(), (size_t)stream.Position());
}

std::string WriteOf(Composition* song)
{
	ChunkStream stream;
	EXPECT_EQ(0, song->WriteChunks(&stream));
	return Plain(std::string((const char*)stream.Buffer(), (size_t)stream.Position()));
}

// A song opened with a history that holds no version yet: the preparation writes it once and
// keeps its bytes for both streams the stores take turns with. The first store is still the
// song's first version, though nothing changed, each one after it is the whole song's write, and
// a move back reads the version before.
TEST_F(HistoryVersionBytesTest, AHistoryWithoutVersionsIsPreparedForTheFirstEdits)
{
	fHistory.SetWritesInBackground(true);
	ASSERT_EQ(0, fHistory.CountVersions());
	fHistory.PrepareStores(fSong.get());
	bool stored = false;
	ASSERT_EQ(0, fHistory.StoreComposition("Composition opened", fSong.get(), true, &stored));
	EXPECT_TRUE(stored) << "the song as opened is its history's first version";
	EXPECT_EQ(1, fHistory.CountVersions());
	fSong->TrackAt(0)->PhraseAt(1)->SetPosition(5 * kBeat);
	StoreAndCompare("a placement moved");
	(void)AddPlacement(fSong->TrackAt(2), 16 * kBeat, 70);
	StoreAndCompare("a placement added");
	const std::string added = WriteOf(fSong.get());
	fSong->TrackAt(1)->SetName("Renamed");
	StoreAndCompare("a track renamed");
	uint8* data = nullptr;
	int32 size = 0;
	ASSERT_EQ(0, fHistory.StepBack(&data, &size));
	ASSERT_NE(data, nullptr);
	EXPECT_TRUE(Plain(std::string((const char*)data, (size_t)size)) == added);
}

// An undo reads the version before into a new song that takes over, from the open one, every
// track the version holds as it is: those keep their renders and leave the open song; the
// others are read anew. The song as taken writes the version's bytes.
TEST_F(HistoryVersionBytesTest, AnUndoTakesOverTheTracksTheVersionHoldsAsTheyAre)
{
	Track* kept = fSong->TrackAt(0);
	const std::shared_ptr<const PlayerEvents> keptEvents = Published(fSong.get(), kept);
	StoreAndCompare("Project created");
	const std::string before = WriteOf(fSong.get());
	const std::string keptBytes = ChunkOf(kept);
	fSong->TrackAt(1)->PhraseAt(0)->SetPosition(kBeat);
	StoreAndCompare("a placement moved");

	// As the editor does, the plug-in's instance is lent to the song read.
	PList lent;
	(void)fSong->DetachVstInstances(&lent);
	auto undone = std::make_unique<Composition>();
	undone->SetDetachedInstances(&lent);
	undone->SetTrackDonor(fSong.get());
	ASSERT_EQ(0, fHistory.Undo(undone.get()));
	undone->SetTrackDonor(nullptr);
	undone->SetDetachedInstances(nullptr);
	EXPECT_EQ(0, lent.CountItems());
	// The moved placement's track is read anew, and so is the plug-in's.
	EXPECT_EQ(1, undone->CountTakenTracks());
	ASSERT_EQ(3, undone->CountTracks());
	EXPECT_EQ(kept, undone->TrackAt(0));
	EXPECT_EQ(undone.get(), kept->Composition());
	EXPECT_EQ(2, fSong->CountTracks());
	EXPECT_EQ(nullptr, fSong->FindTrackByID(kept->ID()));
	EXPECT_EQ(keptEvents, Published(undone.get(), kept));
	EXPECT_EQ(0, undone->TrackAt(1)->PhraseAt(0)->GetPosition());
	// A track taken over writes the version's bytes; one read anew, what a read of the version
	// with nothing to take gives.
	uint8* data = nullptr;
	int32 size = 0;
	ASSERT_EQ(0, fHistory.LoadVersionData(fHistory.CurrentVersionID(), &data, &size));
	const std::string version((const char*)data, (size_t)size);
	EXPECT_TRUE(Plain(version) == before);
	Composition read;
	ChunkStream stream((const uint8*)version.data(), (int32)version.size());
	ASSERT_EQ(0, read.ReadChunks(&stream));
	EXPECT_TRUE(ChunkOf(kept) == keptBytes);
	EXPECT_TRUE(ChunkOf(undone->TrackAt(1)) == ChunkOf(read.TrackAt(1)));
	for (int32 i = 0; i < fSong->CountTracks(); i++)
		fSong->TrackAt(i)->GetInstrumentRecord()->fVstInstance = nullptr;
	fSong = std::move(undone);
	// The next edit's version is the whole song's write, kept bytes and all.
	fSong->TrackAt(0)->SetName("After the undo");
	StoreAndCompare("an edit after an undo that took tracks over");
}

// The player's events of a track, each as its kind, tick, key and value.
std::vector<std::tuple<int, int32, int, uint32>> EventsOf(const PlayerEvents* events)
{
	std::vector<std::tuple<int, int32, int, uint32>> list;
	for (int32 i = 0; events != nullptr && i < events->Events().CountEvents(); i++) {
		const TrackEvent* event = events->Events().EventAt(i);
		list.emplace_back(event->fKind, event->fTick, event->fKey, event->fValue);
	}
	return list;
}

// The bytes a read of the song's bytes writes: a placement without a length of its own writes
// none when read, its phrase's once rendered.
std::string Reread(const std::string& plain)
{
	Composition read;
	ChunkStream stream((const uint8*)plain.data(), (int32)plain.size());
	EXPECT_EQ(0, read.ReadChunks(&stream));
	return WriteOf(&read);
}

// An undo or a redo of an edit of a few placements reads only those: the track, and the
// placements before and after the ones the edit changed, stay as they were, with their renders.
// What the song then writes and plays is what a read of the version gives. A track with linked
// copies, or one whose lanes changed too, is read anew.
TEST_F(HistoryVersionBytesTest, AnUndoAndARedoReadOnlyThePlacementsTheVersionsDifferIn)
{
	// Without the plug-in, which a read lends to the song read (see above).
	fHost.Info(fSong->TrackAt(2)->GetInstrumentRecord()->fVstInstance).owner = nullptr;
	fSong->TrackAt(2)->GetInstrumentRecord()->fVstInstance = nullptr;
	delete fSong->RemoveTrackByID(fSong->TrackAt(2)->ID());
	// A section played once, after the ones the structure repeats, for a long track of its own.
	StructureUnit* last = compositiontest::AddUnit(fSong->RootUnit(), "Verse3");
	compositiontest::AddUnit(compositiontest::AddUnit(last, "Line1"), "A", 48 * kBeat);
	fSong->InvalidateStructure();
	fSong->UpdateStructure();
	const int32 start = last->fStart;
	Track* track = fSong->AddTrack(nullptr);
	track->SetName("Long");
	for (int32 i = 0; i < 12; i++)
		ASSERT_NE(nullptr, AddPlacement(track, start + i * 4 * kBeat, (int16)(60 + i)));
	(void)track->AddControllerLane(10, 64, "Pan", 0xB0, 3);
	const int32 id = track->ID();
	{
		// The song as a read gives it, as a user's is (a note made here plays as the same note
		// read back, though not at the same velocity).
		const std::string plain = WriteOf(fSong.get());
		fSong = std::make_unique<Composition>();
		ChunkStream stream((const uint8*)plain.data(), (int32)plain.size());
		ASSERT_EQ(0, fSong->ReadChunks(&stream));
	}
	MIDIController* lane = fSong->FindTrackByID(id)->ControllerLaneAt(0);
	StoreAndCompare("Project created");

	auto editNotes = [](Track* t, int32 index) {
		PlacedPhrase* placement = t->PhraseAt(index);
		PhraseEvent* note = placement->GetPhrase()->GetEvent(2);
		note->fKey = (int16)(note->fKey + 5);
		t->Invalidate(placement->GetPosition(), placement->GetPosition() + placement->GetLength());
	};
	struct Case {
		const char* edit;
		std::function<void(Track*)> apply;
		bool patched;
	};
	const Case cases[] = {
		{"a placement removed", [](Track* t) { (void)t->RemovePhrase(t->PhraseAt(5), true, true); },
			true},
		{"a placement added", [start](Track* t) { (void)AddPlacement(t, start + 22 * kBeat, 70); },
			true},
		{"a phrase's notes edited", [&](Track* t) { editNotes(t, 6); }, true},
		{"two placements apart edited",
			[&](Track* t) {
				editNotes(t, 1);
				editNotes(t, 9);
			},
			true},
		{"two neighbours removed",
			[](Track* t) {
				(void)t->RemovePhrase(t->PhraseAt(4), true, true);
				(void)t->RemovePhrase(t->PhraseAt(4), true, true);
			},
			true},
		{"a placement in a repeated section",
			[](Track* t) { (void)AddPlacement(t, 4 * kBeat, 72); }, false},
		{"a placement and a lane point",
			[&](Track* t) {
				editNotes(t, 3);
				(void)lane->AddPoint(2 * kBeat, 30.0f, 0, 0);
				t->InvalidateAll();
			},
			false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.edit);
		Track* edited = fSong->FindTrackByID(id);
		ASSERT_NE(nullptr, edited);
		const std::string before = WriteOf(fSong.get());
		c.apply(edited);
		StoreAndCompare(c.edit);
		const std::string after = WriteOf(fSong.get());
		for (const bool back : {true, false}) {
			SCOPED_TRACE(back ? "undo" : "redo");
			Track* open = fSong->FindTrackByID(id);
			const int32 count = open->CountPhrases();
			PlacedPhrase* second = open->PhraseAt(1);
			PlacedPhrase* penultimate = open->PhraseAt(count - 2);
			auto moved = std::make_unique<Composition>();
			moved->SetTrackDonor(fSong.get());
			ASSERT_EQ(0, back ? fHistory.Undo(moved.get()) : fHistory.Redo(moved.get()));
			moved->SetTrackDonor(nullptr);
			EXPECT_EQ(c.patched ? 1 : 0, moved->CountPatchedTracks());
			Track* now = moved->FindTrackByID(id);
			ASSERT_NE(nullptr, now);
			if (c.patched) {
				EXPECT_EQ(open, now);
				EXPECT_EQ(moved.get(), now->Composition());
				EXPECT_EQ(nullptr, fSong->FindTrackByID(id));
				EXPECT_TRUE(now->HasPhrase(second) || now->HasPhrase(penultimate));
			}
			EXPECT_TRUE(Reread(WriteOf(moved.get())) == Reread(back ? before : after));

			// The render is a read's of the version, whatever stayed.
			uint8* data = nullptr;
			int32 size = 0;
			ASSERT_EQ(0, fHistory.LoadVersionData(fHistory.CurrentVersionID(), &data, &size));
			const std::string version = Plain(std::string((const char*)data, (size_t)size));
			Composition read;
			ChunkStream stream((const uint8*)version.data(), (int32)version.size());
			ASSERT_EQ(0, read.ReadChunks(&stream));
			const auto expected = EventsOf(Published(&read, read.FindTrackByID(id)).get());
			EXPECT_FALSE(expected.empty());
			EXPECT_TRUE(EventsOf(Published(moved.get(), now).get()) == expected);
			fSong = std::move(moved);
		}
		lane = fSong->FindTrackByID(id)->ControllerLaneAt(0);
	}
	// The next edit's version is the whole song's write.
	(void)AddPlacement(fSong->FindTrackByID(id), start + 30 * kBeat, 52);
	StoreAndCompare("an edit after the patched reads");
}

// Nothing is taken over where a track's render reads what differs (the structure, the phrase
// envelope) or where its mutes are a solo's, not its own.
TEST_F(HistoryVersionBytesTest, AnUndoTakesNoTrackWhereWhatTheirRendersReadDiffers)
{
	struct Case {
		const char* edit;
		std::function<void(Composition*)> apply;
		// After the version: a change of the open song that is not the version's.
		std::function<void(Composition*)> after;
	};
	const Case cases[] = {
		{"the tempo changed",
			[](Composition* song) {
				song->RootUnit()->fTempo = 132.0f;
				song->InvalidateTempoMap();
			},
			nullptr},
		{"the phrase envelope changed",
			[](Composition* song) {
				song->GlobalPhraseEnvelope()->SetParamConstant(0, 0.25f);
				song->TrackAt(0)->InvalidateAll();
			},
			nullptr},
		{"a track solo",
			[](Composition* song) { song->TrackAt(1)->PhraseAt(0)->SetPosition(3 * kBeat); },
			[](Composition* song) { song->TrackAt(0)->SetSolo(true, nullptr); }},
	};
	StoreAndCompare("Project created");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.edit);
		c.apply(fSong.get());
		StoreAndCompare(c.edit);
		if (c.after)
			c.after(fSong.get());
		auto undone = std::make_unique<Composition>();
		undone->SetTrackDonor(fSong.get());
		ASSERT_EQ(0, fHistory.Undo(undone.get()));
		undone->SetTrackDonor(nullptr);
		EXPECT_EQ(0, undone->CountTakenTracks());
		EXPECT_EQ(3, fSong->CountTracks());
		for (int32 i = 0; i < fSong->CountTracks(); i++)
			fSong->TrackAt(i)->GetInstrumentRecord()->fVstInstance = nullptr;
		fSong = std::move(undone);
	}
}

// A read that fails after tracks were taken leaves them with the song they came from.
TEST_F(HistoryVersionBytesTest, AFailedReadLeavesTheTracksItWouldTakeWithTheirSong)
{
	StoreAndCompare("Project created");
	ChunkStream stream;
	ASSERT_EQ(0, fSong->WriteChunks(&stream));
	std::string bytes((const char*)stream.Buffer(), (size_t)stream.Position());
	// The plug-in state's chunk, after the tracks, given a version no reader knows.
	const size_t tag = bytes.rfind("vsti");
	ASSERT_NE(std::string::npos, tag);
	bytes[tag + 4] = 99;
	const Track* first = fSong->TrackAt(0);
	auto reader = std::make_unique<Composition>();
	reader->SetTrackDonor(fSong.get());
	ChunkStream damaged((const uint8*)bytes.data(), (int32)bytes.size());
	EXPECT_NE(0, reader->ReadChunks(&damaged));
	EXPECT_EQ(0, reader->CountTakenTracks());
	reader.reset();
	ASSERT_EQ(3, fSong->CountTracks());
	EXPECT_EQ(first, fSong->TrackAt(0));
	EXPECT_EQ(fSong.get(), fSong->TrackAt(0)->Composition());
	EXPECT_EQ(2, fSong->TrackAt(0)->PhraseAt(2)->GetPosition() / (4 * kBeat));
}

}  // namespace

// A move to the version before the last or back to the last reads the bytes their stores kept,
// not their files: with the files gone an undo, a redo and an undo again give each version's
// bytes, and the next edit stores the whole song's write. A version a later store of the same
// drag replaced gives the later bytes.
TEST_F(HistoryVersionBytesTest, AMoveNextToTheLastVersionReadsTheBytesItsStoreKept)
{
	fHistory.SetWritesInBackground(true);
	StoreAndCompare("Project created");
	const std::string first = WriteOf(fSong.get());
	const int32 firstID = fHistory.CurrentVersionID();
	fSong->TrackAt(0)->SetName("Renamed");
	StoreAndCompare("a track renamed");
	const std::string second = WriteOf(fSong.get());
	const int32 secondID = fHistory.CurrentVersionID();
	for (int32 id : {firstID, secondID})
		ASSERT_TRUE(std::filesystem::remove(fSongPath + ".history/" + std::to_string(id)));
	const auto step = [&](bool back) {
		uint8* data = nullptr;
		int32 size = 0;
		EXPECT_EQ(0, back ? fHistory.StepBack(&data, &size) : fHistory.StepForward(&data, &size));
		return data == nullptr ? std::string()
							   : Plain(std::string((const char*)data, (size_t)size));
	};
	EXPECT_TRUE(step(true) == first);
	EXPECT_TRUE(step(false) == second);
	EXPECT_TRUE(step(true) == first);
	fSong->TrackAt(1)->SetName("Branched");
	StoreAndCompare("an edit after an undo");

	fSong->TrackAt(2)->SetName("Level 1");
	StoreAndCompare("*Level");
	const int32 dragID = fHistory.CurrentVersionID();
	fSong->TrackAt(2)->SetName("Level 2");
	StoreAndCompare("*Level");
	ASSERT_EQ(dragID, fHistory.CurrentVersionID()) << "the second store replaced the first";
	const std::string dragged = WriteOf(fSong.get());
	(void)step(true);
	EXPECT_TRUE(step(false) == dragged);
}

// A revert reads its version's file ahead, from the page's selection: the move takes the bytes
// read, and a read ahead of a history that was closed meanwhile is not the next one's version of
// the same ID.
TEST_F(HistoryVersionBytesTest, AVersionReadAheadIsTheOneAMoveReadsAndNoOtherHistorys)
{
	fHistory.SetWritesInBackground(true);
	const auto storeRenamed = [&](History* history, const char* name) {
		fSong->TrackAt(0)->SetName(name);
		bool stored = false;
		EXPECT_EQ(0, history->StoreComposition(name, fSong.get(), true, &stored)) << name;
		EXPECT_TRUE(stored) << name;
		history->Flush(false);
		history->WaitForWrites();
		return history->CurrentVersionID();
	};
	const auto move = [&](int32 id) {
		uint8* data = nullptr;
		int32 size = 0;
		EXPECT_EQ(0, fHistory.SelectVersion(id, &data, &size)) << id;
		return data == nullptr ? std::string()
							   : Plain(std::string((const char*)data, (size_t)size));
	};
	const int32 firstID = storeRenamed(&fHistory, "First");
	const std::string first = WriteOf(fSong.get());
	const int32 secondID = storeRenamed(&fHistory, "Second");
	const std::string second = WriteOf(fSong.get());
	for (const char* name : {"Third", "Fourth", "Fifth"})
		(void)storeRenamed(&fHistory, name);

	fHistory.ReadAhead(firstID);
	EXPECT_TRUE(move(firstID) == first);
	// A read ahead given up for another version's leaves that one read as its file holds it.
	fHistory.ReadAhead(firstID);
	fHistory.ReadAhead(secondID);
	EXPECT_TRUE(move(secondID) == second);
	// Back and forth: each read ahead goes into the buffer the move before it gave up, while
	// the bytes of that move stay as they were read.
	for (int32 round = 0; round < 3; round++) {
		fHistory.ReadAhead(firstID);
		uint8* data = nullptr;
		int32 size = 0;
		ASSERT_EQ(0, fHistory.SelectVersion(firstID, &data, &size));
		const std::string moved((const char*)data, (size_t)size);
		fHistory.ReadAhead(secondID);
		EXPECT_TRUE(Plain(moved) == first) << round;
		EXPECT_TRUE(std::string((const char*)data, (size_t)size) == moved) << round;
		EXPECT_TRUE(move(secondID) == second) << round;
	}

	fHistory.ReadAhead(firstID);
	fHistory.Close();
	fHistory.Open(PathOf("other.mvCOMP").c_str());
	const int32 otherID = storeRenamed(&fHistory, "Other first");
	const std::string other = WriteOf(fSong.get());
	for (const char* name : {"Other second", "Other third", "Other fourth"})
		(void)storeRenamed(&fHistory, name);
	ASSERT_EQ(firstID, otherID) << "the histories number their versions alike";
	EXPECT_TRUE(move(otherID) == other);
}

// The first store after a move compares the song with the version's bytes the move read, still
// at hand, and reads no file for it; once another read took their place, it reads the file.
TEST_F(HistoryVersionBytesTest, TheFirstStoreAfterAMoveComparesWithTheBytesTheMoveRead)
{
	// A song without the plug-in: the fake host's instances name their song by its address,
	// which a song made later may have again. Then the song as a read of it gives it, which a
	// read of its versions gives again.
	Instrument* record = fSong->TrackAt(2)->GetInstrumentRecord();
	fHost.Info(record->fVstInstance).owner = nullptr;
	record->fKind = kInstrumentKindMIDI;
	record->fVstInstance = nullptr;
	{
		const std::string bytes = WriteOf(fSong.get());
		auto read = std::make_unique<Composition>();
		ChunkStream stream((const uint8*)bytes.data(), (int32)bytes.size());
		ASSERT_EQ(0, read->ReadChunks(&stream));
		for (int32 i = 0; i < fSong->CountTracks(); i++)
			fSong->TrackAt(i)->GetInstrumentRecord()->fVstInstance = nullptr;
		fSong = std::move(read);
	}
	fHistory.SetWritesInBackground(true);
	StoreAndCompare("Project created");
	std::vector<int32> ids{fHistory.CurrentVersionID()};
	for (const char* name : {"Second", "Third", "Fourth"}) {
		fSong->TrackAt(0)->SetName(name);
		StoreAndCompare(name);
		ids.push_back(fHistory.CurrentVersionID());
	}
	const int32 firstID = ids[0], secondID = ids[1], thirdID = ids[2];
	// As the editor does, into a song of its own that takes over the tracks that stay.
	const auto goTo = [&](int32 id) {
		auto moved = std::make_unique<Composition>();
		moved->SetTrackDonor(fSong.get());
		const status_t status = fHistory.GoToVersion(id, moved.get());
		moved->SetTrackDonor(nullptr);
		fSong = std::move(moved);
		return status;
	};
	const auto storeUnchanged = [&] {
		bool stored = true;
		EXPECT_EQ(0, fHistory.StoreComposition("nothing", fSong.get(), true, &stored));
		return stored;
	};

	// Another version read after the move (one the history keeps no stream of) leaves the read
	// buffer holding its bytes.
	ASSERT_EQ(0, goTo(firstID));
	EXPECT_EQ(fSong->TrackAt(0)->Name(), std::string("Track 0"));
	uint8* data = nullptr;
	int32 size = 0;
	ASSERT_EQ(0, fHistory.LoadVersionData(secondID, &data, &size));
	EXPECT_FALSE(storeUnchanged());

	// Without the version's file, only the bytes the move read say the song is unchanged.
	ASSERT_EQ(0, goTo(thirdID));
	ASSERT_EQ(0, goTo(firstID));
	ASSERT_TRUE(std::filesystem::remove(fSongPath + ".history/" + std::to_string(firstID)));
	const int32 versions = fHistory.CountVersions();
	EXPECT_FALSE(storeUnchanged());
	EXPECT_EQ(versions, fHistory.CountVersions());
	fSong->TrackAt(1)->SetName("After the move");
	StoreAndCompare("an edit after a move");
	EXPECT_EQ(versions + 1, fHistory.CountVersions());
}

// Note editing's edits are temporary versions; the version that ends them is compared with the
// bytes of the version they began from, which the history kept: no file is read for it. Left
// as it was, the song adds no version; left changed, the version is the whole song's write.
TEST_F(HistoryVersionBytesTest, TheStoreEndingTemporaryVersionsComparesWithTheBytesTheyBeganFrom)
{
	StoreAndCompare("Project created");
	const int32 versions = fHistory.CountVersions();
	const auto storeTemporary = [&](const char* name) {
		fHistory.BeginTemporaryVersions();
		for (const char* temporary : {"Temporary", "Temporary again"}) {
			fSong->TrackAt(0)->SetName(temporary);
			bool stored = false;
			ASSERT_EQ(0, fHistory.StoreComposition(temporary, fSong.get(), true, &stored));
			EXPECT_TRUE(stored) << temporary;
		}
		fSong->TrackAt(0)->SetName(name);
		fHistory.EndTemporaryVersions();
	};

	const int32 began = fHistory.CurrentVersionID();
	storeTemporary("Track 0");
	EXPECT_EQ(began, fHistory.CurrentVersionID());
	EXPECT_EQ(versions, fHistory.CountVersions());
	// Without the version's file, only the kept bytes say the song is as it was.
	ASSERT_TRUE(std::filesystem::remove(fSongPath + ".history/" + std::to_string(began)));
	bool stored = true;
	ASSERT_EQ(0, fHistory.StoreComposition("Note editing finished", fSong.get(), true, &stored));
	EXPECT_FALSE(stored);
	EXPECT_EQ(versions, fHistory.CountVersions());

	storeTemporary("Renamed in note editing");
	StoreAndCompare("Note editing finished");
	EXPECT_EQ(versions + 1, fHistory.CountVersions());
	fSong->TrackAt(1)->SetName("After note editing");
	StoreAndCompare("an edit after note editing");
}

// Note editing's stores take turns with a third stream while the one they began from is kept:
// made ready from the song, and kept from one note editing to the next, it holds the tracks
// where the stores find them in place. Each temporary version keeps only what differs from the
// version they began from, or from the song as it was when note editing began where every track
// changed then. Every one of them reads back as the whole song's write, and an undo
// reads it; so does the version that ends them, also after an edit between two
// note editings moved the tracks after the one it changed; and an untitled song's temporary
// versions reach their files whole when it is saved meanwhile.
TEST_F(HistoryVersionBytesTest, TemporaryVersionsReadBackAsTheWholeSongsWrite)
{
	const auto whole = [&](Composition* song) {
		ChunkStream stream;
		EXPECT_EQ(0, song->WriteChunks(&stream));
		return Plain(std::string((const char*)stream.Buffer(), (size_t)stream.Position()));
	};
	// every: each track changed as note editing begins, as where the edit copies it builds are
	// not those the song was stored with.
	const auto noteEditing = [&](int32 track, bool saved, bool every = false) {
		fHistory.BeginTemporaryVersions();
		for (int32 t = 0; every && t < fSong->CountTracks(); t++)
			(void)AddPlacement(fSong->TrackAt(t), 40 * kBeat, (int16)(70 + t));
		for (History::TemporaryStore which : {History::TemporaryStore::kSpare,
				 History::TemporaryStore::kThird, History::TemporaryStore::kDeltaBase})
			fHistory.ReadyTemporaryStore(fSong.get(), which);
		std::vector<std::pair<int32, std::string>> versions;
		// The placements on the track at each version.
		std::vector<int32> placed;
		for (int32 n = 0; n < 4; n++) {
			const std::string edit = "Notes moved " + std::to_string(n);
			(void)AddPlacement(fSong->TrackAt(track), (16 + 4 * n) * kBeat, (int16)(60 + n));
			bool stored = false;
			ASSERT_EQ(0, fHistory.StoreComposition(edit.c_str(), fSong.get(), true, &stored));
			ASSERT_TRUE(stored) << edit;
			versions.emplace_back(fHistory.CurrentVersionID(), whole(fSong.get()));
			placed.push_back(fSong->TrackAt(track)->CountPhrases());
		}
		for (const auto& [id, expected] : versions) {
			uint8* data = nullptr;
			int32 size = 0;
			ASSERT_EQ(0, fHistory.LoadVersionData(id, &data, &size)) << id;
			EXPECT_TRUE(Plain(std::string((const char*)data, (size_t)size)) == expected) << id;
		}
		for (int32 back = 2; back >= 1; back--) {
			Composition undone;
			ASSERT_EQ(0, fHistory.Undo(&undone));
			EXPECT_EQ(versions[(size_t)back].first, fHistory.CurrentVersionID());
			EXPECT_EQ(placed[(size_t)back], undone.TrackAt(track)->CountPhrases()) << back;
			for (int32 i = 0; i < undone.CountTracks(); i++)
				undone.TrackAt(i)->GetInstrumentRecord()->fVstInstance = nullptr;
		}
		if (saved) {
			fHistory.SetPath(fSongPath.c_str());
			for (const auto& [id, expected] : versions) {
				const std::string file =
					compositiontest::ReadFile(fSongPath + ".history/" + std::to_string(id));
				EXPECT_TRUE(file.size() > 4 && (file[4] & 0x80) != 0) << id << ": scrambled";
				EXPECT_TRUE(Plain(file) == expected) << id;
			}
		}
		fHistory.EndTemporaryVersions();
	};

	StoreAndCompare("Project created");
	noteEditing(0, false, true);
	StoreAndCompare("Note editing finished");
	(void)AddPlacement(fSong->TrackAt(1), 32 * kBeat, 50);
	StoreAndCompare("Phrases pasted");
	noteEditing(2, false);
	StoreAndCompare("Note editing finished again");
	noteEditing(1, false);
	StoreAndCompare("Note editing finished a third time");

	// Untitled: its versions are held in memory until it is saved.
	fHistory.Close();
	std::filesystem::remove_all(fSongPath + ".history");
	fHistory.Open(nullptr);
	bool stored = false;
	ASSERT_EQ(0, fHistory.StoreComposition("Project created", fSong.get(), true, &stored));
	noteEditing(0, true);
}

// A large song's streams for note editing's stores are made ready a slice at a call, with
// stores between two calls: every temporary version still reads back as the whole song's write,
// and so does the version that ends them.
TEST_F(HistoryVersionBytesTest, ALargeSongsTemporaryStoresAreMadeReadyOverSeveralCalls)
{
	using Store = History::TemporaryStore;
	const auto whole = [&] {
		ChunkStream stream;
		EXPECT_EQ(0, fSong->WriteChunks(&stream));
		return Plain(std::string((const char*)stream.Buffer(), (size_t)stream.Position()));
	};
	// A long riff on each track at the tick.
	const auto placeRiffs = [&](int32 tick) {
		for (int32 t = 0; t < fSong->CountTracks(); t++) {
			Phrase riff;
			riff.SetName("long riff");
			riff.SetLength(4 * kBeat);
			for (int32 n = 0; n < kLargeRiffNotes; n++) {
				PhraseEvent event;
				event.fStart = n % (4 * kBeat);
				event.fLength = 8;
				event.fKey = (int16)(40 + n % 40);
				event.fIndex = (int8)(40 + n % 40);
				event.fFlags = kEventAbsoluteForm;
				event.fLevel = 0.5f;
				riff.AddEvent(event);
			}
			auto placement = std::make_unique<PlacedPhrase>(&riff);
			ASSERT_NE(0, fSong->TrackAt(t)->AddPhrase(placement.get(), tick));
			(void)placement.release();
		}
	};
	StoreAndCompare("Project created");
	const int32 created = fHistory.CurrentVersionID();
	const std::string createdBytes = whole();
	// Several times what a call makes resident.
	placeRiffs(30 * kBeat);
	ASSERT_GT(whole().size(), (size_t)(9 << 19));
	StoreAndCompare("Riffs placed");
	std::vector<std::pair<int32, std::string>> versions;
	int32 edits = 0;
	const auto store = [&] {
		const std::string name = "Notes moved " + std::to_string(edits++);
		fSong->TrackAt(1)->SetName(name.c_str());
		bool stored = false;
		ASSERT_EQ(0, fHistory.StoreComposition(name.c_str(), fSong.get(), true, &stored));
		ASSERT_TRUE(stored) << name;
		versions.emplace_back(fHistory.CurrentVersionID(), whole());
	};
	// The calls a store takes until it is ready; storeAt: the call after which a version is
	// stored, 0 for none.
	const auto ready = [&](Store which, int32 storeAt) {
		int32 calls = 1;
		while (!fHistory.ReadyTemporaryStore(fSong.get(), which) && calls < 1000) {
			if (calls++ == storeAt)
				store();
		}
		return calls;
	};
	const auto readBack = [&] {
		for (const auto& [id, expected] : versions) {
			uint8* data = nullptr;
			int32 size = 0;
			ASSERT_EQ(0, fHistory.LoadVersionData(id, &data, &size)) << id;
			EXPECT_TRUE(Plain(std::string((const char*)data, (size_t)size)) == expected) << id;
		}
	};
	// Every track changed as note editing begins: the base is made, over several calls.
	const auto changeEveryTrack = [&](const char* name) {
		for (int32 t = 0; t < fSong->CountTracks(); t++)
			fSong->TrackAt(t)->SetName((name + std::to_string(t)).c_str());
	};
	// The song grows past the streams' room as note editing begins: the spare, which holds the
	// version before the last, is made ready from nothing, and that version is read as stored.
	fHistory.BeginTemporaryVersions();
	changeEveryTrack("Begun ");
	placeRiffs(20 * kBeat);
	versions.emplace_back(created, createdBytes);
	EXPECT_FALSE(fHistory.ReadyTemporaryStore(fSong.get(), Store::kSpare));
	readBack();
	EXPECT_GT(ready(Store::kSpare, 0), 2);
	EXPECT_GT(ready(Store::kThird, 0), 2);
	EXPECT_GT(ready(Store::kDeltaBase, 0), 2);
	store();
	store();
	readBack();
	fHistory.EndTemporaryVersions();
	StoreAndCompare("Note editing finished");

	// Stores between the calls, while the spare and then the third are made ready.
	versions.clear();
	fHistory.BeginTemporaryVersions();
	changeEveryTrack("Begun again ");
	(void)ready(Store::kSpare, 2);
	(void)ready(Store::kThird, 2);
	(void)ready(Store::kDeltaBase, 2);
	store();
	EXPECT_GE(versions.size(), 2u);
	readBack();
	fHistory.EndTemporaryVersions();
	StoreAndCompare("Note editing finished again");
}

// The edit copies note editing shows are stored with their placements. Built again as they
// were (again in a session, or in a song opened again), or committed while they hold what their
// placements play, they leave each track's kept bytes current and its render clean (the repeat
// of the first verse holds copies, whose chunks hold no edit copy); a copy changed by hand is
// committed on its own track alone.
TEST_F(HistoryVersionBytesTest, EditCopiesBuiltOrCommittedAsTheyWereKeepTheTracksBytes)
{
	// Without the plug-in, as the song is read again below.
	Instrument* record = fSong->TrackAt(2)->GetInstrumentRecord();
	fHost.Info(record->fVstInstance).owner = nullptr;
	record->fKind = kInstrumentKindMIDI;
	record->fVstInstance = nullptr;
	const auto buildAll = [&] {
		for (int32 t = 0; t < fSong->CountTracks(); t++)
			fSong->TrackAt(t)->GeneratePhrases(0, kTrackRangeEnd);
	};
	const auto commitAll = [&] {
		for (int32 t = 0; t < fSong->CountTracks(); t++)
			fSong->TrackAt(t)->CommitPhraseEdits();
	};
	const auto unchanged = [&](int32 except) {
		std::string changed;
		for (int32 t = 0; t < fSong->CountTracks(); t++) {
			const Track* track = fSong->TrackAt(t);
			if (t != except && !track->HoldsCurrentImage())
				changed += " " + std::to_string(t) + " (bytes)";
			if (t != except && track->IsDirty())
				changed += " " + std::to_string(t) + " (render)";
		}
		return changed;
	};

	// As at an edit's end, what is dirty generates before the store.
	(void)fSong->GeneratePending();
	StoreAndCompare("Project created");
	// The first build resolves every copy, and the first commit gives the placements the keys
	// resolved.
	buildAll();
	commitAll();
	(void)fSong->GeneratePending();
	bool stored = false;
	ASSERT_EQ(0, fHistory.StoreComposition("copies built", fSong.get(), true, &stored));
	buildAll();
	EXPECT_EQ("", unchanged(-1)) << "built again";
	commitAll();
	EXPECT_EQ("", unchanged(-1)) << "committed as they were";

	{
		const std::string bytes = WriteOf(fSong.get());
		auto read = std::make_unique<Composition>();
		ChunkStream stream((const uint8*)bytes.data(), (int32)bytes.size());
		ASSERT_EQ(0, read->ReadChunks(&stream));
		fSong = std::move(read);
	}
	(void)fSong->GeneratePending();
	fHistory.PrepareStores(fSong.get());
	buildAll();
	EXPECT_EQ("", unchanged(-1)) << "built in the song opened again";

	PhraseEvent* note = fSong->TrackAt(1)->PhraseAt(2)->GetEditCopy()->GetEvent(0);
	note->fIndex = (int8)(note->fIndex + 2);
	commitAll();
	EXPECT_TRUE(fSong->TrackAt(1)->IsDirty());
	EXPECT_EQ("", unchanged(1)) << "one note of track 1 moved";
	(void)fSong->GeneratePending();
	StoreAndCompare("a note moved in its edit copy");
	EXPECT_EQ(note->fIndex, fSong->TrackAt(1)->PhraseAt(2)->GetPhrase()->GetEvent(0)->fIndex);
}
