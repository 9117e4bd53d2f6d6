// Drops on the song view: phrases added, replaced and filled in, variations on placements, chords
// and progressions on the master track, the refusals (no lane, a pointer that names no record),
// and the file a track's drag-out writes, in a folder of the program's own.
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PMessage.h"
#include "framework/TempFolder.h"
#include "generators/GeneratorServices.h"
#include "generators/VariationRegistry.h"
#include "music/ModificatorDB.h"
#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"
#include "platform/PlatFile.h"

#include "SongViewInteractionSupport.h"

using namespace songviewtest;

namespace {

constexpr uint32 kDropPhrase = FourCC('D', 'R', 'p', 'h');
constexpr uint32 kDropChord = FourCC('D', 'R', 'c', 'h');
constexpr uint32 kDropProgression = FourCC('D', 'R', 'p', 'r');
constexpr uint32 kDropVariation = FourCC('D', 'R', 'm', 'o');
constexpr float kTrackY = 60;

PMessage Drop(uint32 what, const char* field, const void* pointer, PPoint point)
{
	PMessage message(what);
	message.AddPointer(field, const_cast<void*>(pointer));
	message.AddPoint("drop_point", point);
	return message;
}

struct DropSong {
	DropSong()
	{
		track = song.composition->AddTrack(nullptr);
		track->SetName("Bass");
		song.Show();
		view = song.view.get();
	}

	SongFixture song{4};
	DropRecords records;
	Track* track = nullptr;
	SongView* view = nullptr;
};

}  // namespace

TEST(SongViewDropTest, APhraseLandsAtTheSnappedTickOrReplacesThePhraseUnderIt)
{
	DropSong s;
	const Phrase* phrase = s.records.AddPhrase("Walk", 4);
	PMessage add = Drop(kDropPhrase, "phrase", phrase, PPoint(XOfTick(*s.view, 500), kTrackY));
	EXPECT_TRUE(s.view->HandleDrop(&add));
	ASSERT_EQ(s.track->CountPhrases(), 1);
	EXPECT_EQ(s.track->PhraseAt(0)->GetPosition(), 512);
	EXPECT_STREQ(s.track->PhraseAt(0)->GetPhrase()->Name(), "Walk");

	const Phrase* other = s.records.AddPhrase("Run", 2);
	PMessage replace = Drop(kDropPhrase, "phrase", other, PPoint(XOfTick(*s.view, 700), kTrackY));
	EXPECT_TRUE(s.view->HandleDrop(&replace));
	ASSERT_EQ(s.track->CountPhrases(), 1);
	EXPECT_STREQ(s.track->PhraseAt(0)->GetPhrase()->Name(), "Run");
	EXPECT_EQ(s.song.editor.history,
		(std::vector<std::string>{"Phrase 'Walk' added to track 'Bass' @2.00",
			"Phrase changed to 'Run' in track 'Bass' @2.00"}));
	EXPECT_TRUE(s.song.editor.errors.empty());
}

// In the program the song player renders the changed track as soon as the drop's edit ends,
// before the view's later refresh: the lane must take the new phrase's keys all the same, or
// notes far from what the lane showed (a drum phrase on an empty lane) stay out of sight.
TEST(SongViewDropTest, ALaneTakesTheKeysOfAPhraseTheSongPlayerRenderedFirst)
{
	class RenderingEditor : public FakeEditor {
	public:
		bool AddHistory(const char* text) override
		{
			for (int32 i = 0; composition != nullptr && i < composition->CountTracks(); i++) {
				Track* track = composition->TrackAt(i);
				if (track->IsDirty())
					track->Render(INT32_MIN, INT32_MAX, nullptr);
			}
			return FakeEditor::AddHistory(text);
		}
	};
	PinSongViewTestFonts();
	RenderingEditor editor;
	TestHost host;
	DropRecords records;
	auto composition = std::make_unique<Composition>();
	composition->SetStructureLock(composition->RenderLocker());
	BuildStructure(composition.get(), 4);
	Track* track = composition->AddTrack(nullptr);
	editor.composition = composition.get();
	auto view = std::make_unique<SongView>();
	PlaceView(view.get(), PRect(0, 0, 640, 360));
	view->SetComposition(composition.get());

	Phrase* drums = records.AddPhrase("Kicks", 4);
	for (int32 i = 0; i < drums->CountEvents(); i++) {
		drums->GetEvent(i)->fKey = (int16)(30 + i);
		drums->GetEvent(i)->fIndex = (int8)(30 + i);
	}
	ASSERT_EQ(view->LaneRecordAt(2)->track, track);
	ASSERT_GT(view->LaneRecordAt(2)->editor->BottomNote(), 33);
	PMessage add = Drop(kDropPhrase, "phrase", drums, PPoint(XOfTick(*view, 500), kTrackY));
	EXPECT_TRUE(view->HandleDrop(&add));
	ASSERT_EQ(track->CountPhrases(), 1);
	const PhraseEditorElement* lane = view->LaneRecordAt(2)->editor;
	EXPECT_LE(lane->BottomNote(), 30);
	EXPECT_GE(lane->TopNote(), 33);
	view->SetComposition(nullptr);
	editor.composition = nullptr;
}

TEST(SongViewDropTest, HostileOrMisplacedDropsChangeNothingAndSayWhy)
{
	DropSong s;
	const Phrase* phrase = s.records.AddPhrase("Walk", 4);
	// A phrase that no record of the phrase database holds: a pointer from elsewhere.
	Phrase stranger;
	stranger.SetName("Stranger");
	struct Case {
		const char* name;
		PMessage message;
		const char* error;
	} cases[] = {
		{"foreign pointer",
			Drop(kDropPhrase, "phrase", &stranger, PPoint(XOfTick(*s.view, 500), kTrackY)),
			"Dropped item is not one of Melvanta's records."},
		{"below the lanes", Drop(kDropPhrase, "phrase", phrase, PPoint(XOfTick(*s.view, 500), 300)),
			"Not a drop target."},
		{"below the headers", Drop(kDropPhrase, "phrase", phrase, PPoint(40, 300)),
			"Not a drop target."},
	};
	for (Case& c : cases) {
		s.song.editor.errors.clear();
		EXPECT_TRUE(s.view->HandleDrop(&c.message)) << c.name;
		EXPECT_EQ(s.song.editor.errors, (std::vector<std::string>{c.error})) << c.name;
	}
	// Without a drop point the message is not a drop at all.
	PMessage pointless(kDropPhrase);
	pointless.AddPointer("phrase", const_cast<Phrase*>(phrase));
	EXPECT_FALSE(s.view->HandleDrop(&pointless));
	EXPECT_EQ(s.track->CountPhrases(), 0);
	EXPECT_TRUE(s.song.editor.history.empty());

	// An audio track takes no phrase, without a word.
	s.track->SetKind(kTrackKindAudio);
	s.view->Rebuild();
	s.song.editor.errors.clear();
	PMessage audio = Drop(kDropPhrase, "phrase", phrase, PPoint(XOfTick(*s.view, 500), kTrackY));
	EXPECT_TRUE(s.view->HandleDrop(&audio));
	EXPECT_EQ(s.track->CountPhrases(), 0);
	EXPECT_TRUE(s.song.editor.errors.empty());
}

// A phrase the track does not take says why on the status line and records no version: a
// morpher with nothing before it to morph from, on a track lane and through the group track.
TEST(SongViewDropTest, APhraseTheTrackRefusesSaysWhyOnTheStatusLine)
{
	DropSong s;
	Phrase* morpher = s.records.AddPhrase("Morph", 0);
	morpher->AddFlags(kPhraseMorpher);
	PMessage onLane = Drop(kDropPhrase, "phrase", morpher, PPoint(XOfTick(*s.view, 500), kTrackY));
	EXPECT_TRUE(s.view->HandleDrop(&onLane));
	EXPECT_EQ(s.track->CountPhrases(), 0);
	EXPECT_EQ(s.song.editor.status,
		"A Phrase Morpher needs a phrase before it on the track to morph from.");
	EXPECT_TRUE(s.song.editor.history.empty());
	EXPECT_TRUE(s.song.editor.errors.empty());

	// A phrase the track takes leaves the status line alone.
	s.song.editor.status.clear();
	const Phrase* phrase = s.records.AddPhrase("Walk", 4);
	PMessage taken = Drop(kDropPhrase, "phrase", phrase, PPoint(XOfTick(*s.view, 1500), kTrackY));
	EXPECT_TRUE(s.view->HandleDrop(&taken));
	EXPECT_EQ(s.track->CountPhrases(), 1);
	EXPECT_EQ(s.song.editor.status, "");
}

TEST(SongViewDropTest, APhraseOnATrackHeaderFillsTheLaneAndSelectsEveryCopy)
{
	DropSong s;
	const Phrase* phrase = s.records.AddPhrase("Pulse", 4);
	PMessage fill = Drop(kDropPhrase, "phrase", phrase, PPoint(60, kTrackY));
	EXPECT_TRUE(s.view->HandleDrop(&fill));
	ASSERT_EQ(s.track->CountPhrases(), 4);
	for (int32 i = 0; i < 4; i++) {
		EXPECT_EQ(s.track->PhraseAt(i)->GetPosition(), i * kBar);
		EXPECT_EQ(s.track->PhraseAt(i)->GetMark(), 1);
	}
	EXPECT_EQ(s.song.editor.history,
		(std::vector<std::string>{"Track filled with phrase 'Pulse' in 'Bass'"}));
}

// A variation dropped on a placement is added to it, as one version, and the placement is shown
// selected; a drop beside every placement changes nothing.
TEST(SongViewDropTest, AVariationOnAPlacementIsAddedToItAndSelectsIt)
{
	DropSong s;
	InstallGeneratorServices();
	TempFolder folder;
	ModificatorDB variations(folder.Path().c_str());
	variations.SetFlag(kDBNoAutoSave, true);
	RegisterBuiltinVariations(&variations);
	ASSERT_GT(variations.CountRecords(), 0);
	struct Installed {
		explicit Installed(ModificatorDB* database) { gModificatorDB = database; }
		~Installed() { gModificatorDB = nullptr; }
	} installed(&variations);
	const auto* variation = static_cast<const Modificator*>(variations.RecordAt(0)->fPayload);
	const Phrase* phrase = s.records.AddPhrase("Walk", 4);
	PMessage add = Drop(kDropPhrase, "phrase", phrase, PPoint(XOfTick(*s.view, 0), kTrackY));
	ASSERT_TRUE(s.view->HandleDrop(&add));
	ASSERT_EQ(s.track->CountPhrases(), 1);
	PlacedPhrase* placement = s.track->PhraseAt(0);
	placement->SetMark(0);

	PMessage beside =
		Drop(kDropVariation, "modificator", variation, PPoint(XOfTick(*s.view, 1536), kTrackY));
	EXPECT_TRUE(s.view->HandleDrop(&beside));
	EXPECT_EQ(placement->CountVariations(), 0);
	PMessage on =
		Drop(kDropVariation, "modificator", variation, PPoint(XOfTick(*s.view, 300), kTrackY));
	EXPECT_TRUE(s.view->HandleDrop(&on));
	ASSERT_EQ(placement->CountVariations(), 1);
	EXPECT_STREQ(placement->GetVariation(0)->GetName(), variation->GetName());
	EXPECT_NE(placement->GetMark(), 0);
	EXPECT_EQ(s.song.editor.history,
		(std::vector<std::string>{"Phrase 'Walk' added to track 'Bass' @0.00",
			std::string("Variation '") + variation->GetName()
				+ "' added to phrase in track 'Bass' @0.00"}));
}

TEST(SongViewDropTest, AChordChangesTheSectionsChordTypeAndKeepsItsRoot)
{
	DropSong s;
	Chord seventh = MakeChord(0, {0, 4, 7, 11}, "maj7");
	const Chord* dropped = s.records.AddChord(seventh, "maj7");
	// The second bar holds A minor.
	PMessage drop = Drop(kDropChord, "chord", dropped, PPoint(XOfTick(*s.view, 1100), 30));
	EXPECT_TRUE(s.view->HandleDrop(&drop));
	StructureUnit* fragment = s.song.composition->UnitAt(1100, 3);
	ASSERT_NE(fragment, nullptr);
	EXPECT_EQ(fragment->fChord.GetRoot(), 9);
	EXPECT_EQ(fragment->fChord.GetNoteCount(), 4);
	ASSERT_EQ(s.song.editor.history.size(), 1u);
	const std::string& text = s.song.editor.history[0];
	EXPECT_EQ(text.rfind("Chord set to '", 0), 0u) << text;
	EXPECT_NE(text.find("' in '/"), std::string::npos) << text;
	EXPECT_EQ(text.substr(text.size() - 9), "/Line1/B'") << text;
}

TEST(SongViewDropTest, AProgressionOnTheMasterHeaderLaysOutTheFirstLine)
{
	DropSong s;
	const ChordProgression* progression =
		s.records.AddProgression("Cadence", {ChordOfBar(2), ChordOfBar(3), ChordOfBar(0)});
	PMessage drop = Drop(kDropProgression, "chordprogression", progression, PPoint(60, 30));
	EXPECT_TRUE(s.view->HandleDrop(&drop));
	StructureUnit* line = s.song.composition->UnitAt(0, 2);
	ASSERT_NE(line, nullptr);
	EXPECT_EQ(line->CountChildren(), 3);
	EXPECT_EQ(s.song.editor.history,
		(std::vector<std::string>{"Progression 'Cadence' assigned to line"}));
	// The master track's cells name the new fragments only.
	SongViewLane* master = s.view->LaneRecordAt(1);
	for (int32 i = 0; i < master->cellCount; i++) {
		EXPECT_NE(s.song.composition->RootUnit()->FindDescendant(master->cells[i].unit), nullptr);
	}
}

TEST(SongViewDropTest, ThePhraseOfTheGroupTrackGoesToTheFirstArmedTrack)
{
	SongFixture song(4);
	DropRecords records;
	Track* first = song.composition->AddTrack(nullptr);
	Track* second = song.composition->AddTrack(nullptr);
	first->SetName("One");
	second->SetName("Two");
	song.composition->SetGroupTrackMode(1);
	song.Show();
	SongView* view = song.view.get();
	ASSERT_TRUE(view->HasGroupTrack());
	const Phrase* phrase = records.AddPhrase("Lick", 2);
	const SongViewLane* group = view->LaneRecordAt(2);
	ASSERT_EQ(group->kind, kLaneGroupTrack);
	const PPoint point(XOfTick(*view, 256), (float)(group->y + 40));
	PMessage drop = Drop(kDropPhrase, "phrase", phrase, point);
	EXPECT_TRUE(view->HandleDrop(&drop));
	EXPECT_EQ(song.editor.errors, (std::vector<std::string>{"Not a drop target."}));
	second->SetInputArmedFlag(true);
	EXPECT_TRUE(view->HandleDrop(&drop));
	EXPECT_EQ(first->CountPhrases(), 0);
	ASSERT_EQ(second->CountPhrases(), 1);
	EXPECT_EQ(second->PhraseAt(0)->GetPosition(), 256);
	EXPECT_EQ(song.editor.history,
		(std::vector<std::string>{"Phrase 'Lick' added to track 'Two' @1.00"}));
}

TEST(SongViewDropTest, TheDragOutFileNameIsBoundedAndSafe)
{
	char path[512];
	struct Case {
		const char* name;
		const char* path;
	} cases[] = {
		{"Bass", "/music/Melvanta-Bass.mid"},
		{"../a/b\\c", "/music/Melvanta-.._a_b_c.mid"},
		{"x\ny\x01z\x7F", "/music/Melvanta-x_y_z_.mid"},
		{"", "/music/Melvanta-Track.mid"},
		{"..", "/music/Melvanta-Track.mid"},
		{"Caf\xC3\xA9", "/music/Melvanta-Caf\xC3\xA9.mid"},
		{"bad\xC3 byte", "/music/Melvanta-bad_ byte.mid"},
	};
	for (const Case& c : cases) {
		ASSERT_TRUE(SongView::DragOutPath("/music", c.name, path, sizeof(path))) << c.name;
		EXPECT_STREQ(path, c.path) << c.name;
	}
	// Long names are cut, a two-byte character never in its middle.
	std::string longName(300, 'a');
	ASSERT_TRUE(SongView::DragOutPath("/m", longName.c_str(), path, sizeof(path)));
	EXPECT_EQ(strlen(path), strlen("/m/Melvanta-") + 113 + strlen(".mid"));
	std::string accents;
	for (int32 i = 0; i < 60; i++)
		accents += "\xC3\xA9";
	ASSERT_TRUE(SongView::DragOutPath("/m", accents.c_str(), path, sizeof(path)));
	EXPECT_EQ(strlen(path), strlen("/m/Melvanta-") + 112 + strlen(".mid"));
	EXPECT_FALSE(SongView::DragOutPath("/music", "Bass", path, 10));
	EXPECT_FALSE(SongView::DragOutPath(nullptr, "Bass", path, sizeof(path)));
}

TEST(SongViewDropTest, ATrackDraggedOutIsWrittenAndAFailedExportSaysWhy)
{
	TempFolder folder;
	SongFixture song(4);
	Track* track = AddTrackWithPhrases(song.composition.get(), 4);
	track->SetName("Keys/Left");
	song.Show();
	song.host.dragFolder = folder.Path();
	song.view->DragTrackOut(track);
	const std::string written = folder.ReadFile("Melvanta-Keys_Left.mid");
	ASSERT_GT(written.size(), 14u);
	EXPECT_EQ(written.substr(0, 4), "MThd");
	EXPECT_TRUE(song.editor.errors.empty());

	song.host.dragFolder = folder / "missing";
	song.view->DragTrackOut(track);
	ASSERT_EQ(song.editor.errors.size(), 1u);
	EXPECT_EQ(song.editor.errors[0].rfind("Could not write the MIDI file ", 0), 0u);
	EXPECT_TRUE(song.editor.history.empty());
}

TEST(SongViewDropTest, ATrackIsDraggedOutOfAFolderOfTheProgramsOwn)
{
	SongFixture song(4);
	Track* track = AddTrackWithPhrases(song.composition.get(), 4);
	track->SetName("Keys");
	song.Show();
	song.host.programsDragFolder = true;
	song.view->DragTrackOut(track);
	ASSERT_TRUE(song.editor.errors.empty()) << song.editor.errors[0];
	// A folder only this user may enter, made fresh by the program: nobody can have planted a
	// link at the file's name for the export to write through.
	const std::string folder = PlatPrivateFolder();
	ASSERT_FALSE(folder.empty());
	struct stat info;
	ASSERT_EQ(lstat(folder.c_str(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_EQ(info.st_mode & 0777, 0700u);
	EXPECT_EQ(info.st_uid, getuid());
	const std::string file = folder + "/Melvanta-Keys.mid";
	ASSERT_EQ(lstat(file.c_str(), &info), 0);
	EXPECT_TRUE(S_ISREG(info.st_mode));
	std::ifstream in(file, std::ios::binary);
	std::string head(4, '\0');
	in.read(head.data(), 4);
	EXPECT_EQ(head, "MThd");
	// A second drag writes the same name again; the program's end takes the folder away.
	song.view->DragTrackOut(track);
	EXPECT_TRUE(song.editor.errors.empty());
	PlatRemovePrivateFolder();
	EXPECT_NE(lstat(folder.c_str(), &info), 0);
}
