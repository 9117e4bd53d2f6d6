// The song view's mouse in the real program under the test X server, driven by XTest: a track
// muted and another made solo from their headers, a section split and glued again with double
// clicks on the master track, each with its version in the song's history, undo going back a
// step, drops from another program (a file the program cannot use, a path with a control
// character, a folder named like a MIDI file) refused with an error pop-up and no version, and a
// track's view-options menu hiding and showing its phrase names. Then phrases dragged a bar on,
// plain (moved), with Alt (copied) and with Shift and Alt (ghosted), and a phrase's end drawn in
// to the song's grid, each a version, the last undone. A view option changed from the menu is
// saved with the song and shown again when the saved song is opened. A phrase double-clicked
// opens on the phrase editor page, whose "Apply Changes" writes it back. In note editing a
// note is moved, another resized and divided, one drawn, and three taken by a rubber band
// moved together: the version that ends note editing holds them, the exported MIDI file
// (read with mido) sounds them, and undo gives back the song's bytes. Points of a track's
// phrase envelope are added, dragged and removed, kept by the next version. The screen after
// the section edits is written as song-view-editing.png.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include "app/AppDriver.h"
#include "app/ProgramHistory.h"
#include "app/shell/ProgramCommandRow.h"
#include "app/songview/SongViewServices.h"
#include "composition/History.h"
#include "framework/TempFolder.h"
#include "music/ChunkStream.h"
#include "music/RecordFile.h"
#include "phrases/Modificator.h"
#include "phrases/PlacedPhrase.h"
#include "platform/XdndTestSource.h"
#include "support/Wait.h"
#include "ui/core/UIDragData.h"

#include "SongViewProgramSupport.h"
#include "SongViewTestSupport.h"

using namespace songviewtest;

namespace {

// The least area of the error pop-up, in pixels of its red.
constexpr int32 kPopupPixels = 5000;
// The song view's fragment cells, as the screen shows them.
constexpr uint32 kFragment = SongViewServices::kDefaultFragmentColour & 0xFFFFFF;

// Eight bars and two tracks 40 pixels high; the first track's phrases every `every` bars.
bool WriteDefaultSong(const std::string& path, int32 every)
{
	FakeEditor editor;
	Composition composition;
	BuildStructure(&composition, 8);
	AddTrackWithPhrases(&composition, 8, 0, every)->SetHeight(40);
	AddTrackWithPhrases(&composition, 8)->SetHeight(40);
	return composition.Save(path.c_str()) == P_OK;
}

// The versions of the untitled song's history and the current one's name.
std::vector<std::string> Versions(const std::string& folder, std::string* current)
{
	return ProgramVersions(folder, current);
}

// The song as the history's current version holds it.
bool ReadCurrentVersion(const std::string& folder, Composition* composition)
{
	return ReadCurrentProgramVersion(folder, composition);
}

// Waits until the history holds `count` versions (any number when negative), the last with that
// name and the current one; the names as they were last read. The history writes a version's
// record before the header that makes it the current one, so a read between the two finds the
// version listed and the one before it current.
bool WaitForVersion(AppDriver& driver, const AppWindow& window, const std::string& folder,
	const std::string& name, std::vector<std::string>* names, int32 count = -1)
{
	return driver.WaitForPicture(
		window,
		[&](const ScreenPicture&) {
			std::string current;
			*names = Versions(folder, &current);
			return !names->empty() && names->back() == name && current == name
				&& (count < 0 || (int32)names->size() == count);
		},
		10000);
}

std::string Joined(const std::vector<std::string>& names)
{
	std::string text;
	for (const std::string& name : names)
		text += "'" + name + "' ";
	return text;
}

// The pixels of the error pop-up's red, which it shows at less than full opacity over the page:
// red well above green and blue, green and blue alike.
int32 CountPopupPixels(const ScreenPicture& picture)
{
	int32 count = 0;
	for (int32 y = 0; y < picture.height; y++)
		for (int32 x = 0; x < picture.width; x++) {
			const uint32 colour = picture.At(x, y);
			const int32 r = (int32)(colour >> 16), g = (int32)(colour >> 8 & 0xFF),
						b = (int32)(colour & 0xFF);
			count += r >= 0xB0 && r >= g + 32 && std::abs(g - b) <= 8 ? 1 : 0;
		}
	return count;
}

// Starts the editor on the default song (WriteDefaultSong) and finds its song view's first cell.
AppWindow StartOnSong(AppDriver& driver, int32 every, int32* cellX, int32* cellY,
	ScreenPicture* picture)
{
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder);
	if (!WriteDefaultSong(folder + "/default.mvCOMP", every))
		return AppWindow();
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	if (!window || !FindFirstCell(driver, window, cellX, cellY, picture))
		return AppWindow();
	return window;
}

// One bar of C3, G3, C4 and G4, a beat each, on a track tall enough to press each note.
bool WriteTallSong(const std::string& path)
{
	FakeEditor editor;
	Composition composition;
	BuildStructure(&composition, 8);
	Track* track = composition.AddTrack(nullptr);
	track->SetName("Track 1");
	track->SetHeight(160);
	return PlaceNotes(track, 0, kBar,
			   {{0, 256, 48}, {256, 256, 55}, {512, 256, 60}, {768, 256, 67}})
		!= nullptr
		&& composition.Save(path.c_str()) == P_OK;
}

// The sounding notes of a standard MIDI file, read with mido: "start:key" in the song's ticks
// (256 a beat), in time order.
std::string ExportedNotes(const std::string& path)
{
	return RunCommand("/usr/bin/python3 -c \"import mido, sys\n"
					  "song = mido.MidiFile(sys.argv[1])\n"
					  "notes = []\n"
					  "for track in song.tracks:\n"
					  "    now = 0\n"
					  "    for m in track:\n"
					  "        now += m.time\n"
					  "        if m.type == 'note_on' and m.velocity > 0:\n"
					  "            notes.append((now * 256 // song.ticks_per_beat, m.note))\n"
					  "print(' '.join('%d:%d' % n for n in sorted(notes)))\" "
		+ path);
}

// Starts the editor on the tall song (WriteTallSong), finds its song view's first cell and waits
// for the history's first version; a null window when any of that fails.
AppWindow StartOnTallSong(AppDriver& driver, int32* cellX, int32* cellY,
	std::vector<std::string>* names)
{
	const std::string folder = driver.UserFolder();
	std::filesystem::create_directories(folder);
	if (!WriteTallSong(folder + "/default.mvCOMP"))
		return AppWindow();
	AppWindow window = driver.StartEditor({}, "Untitled - Melvanta");
	if (!window || !FindFirstCell(driver, window, cellX, cellY, nullptr)
		|| !WaitForVersion(driver, window, folder, "Project created", names, 1))
		return AppWindow();
	return window;
}

}  // namespace

TEST(SongViewEditingProgramX11, HeadersAndSectionsAreEditedWithTheirVersionsAndForeignDropsRefused)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	const std::string folder = driver.UserFolder();
	ScreenPicture picture;
	int32 cellX = -1, cellY = -1;
	const AppWindow window = StartOnSong(driver, 1, &cellX, &cellY, &picture);
	ASSERT_TRUE(window) << driver.StandardError();
	const int32 left = cellX - (kSongViewHeaderWidth + kLaneIndent);
	const int32 top = cellY - kSongViewRulerHeight;
	const int32 firstTrack = top + 2 * kSongViewRulerHeight;
	std::vector<std::string> names;

	driver.Click(window, left + 10, firstTrack + 4);
	EXPECT_TRUE(WaitForVersion(driver, window, folder, "Track 'Track 1' muted", &names));
	// Solo is no state the song keeps: the press changes nothing of it and records nothing.
	driver.Click(window, left + 28, firstTrack + 40 + 4);
	EXPECT_TRUE(HoldsFor([&] { return Versions(folder, nullptr).size() == 2u; }, 500))
		<< Joined(Versions(folder, nullptr));

	// A double click in the first bar splits it half way; one on the bar's end glues the half
	// and the next bar. The first press of that double click grabs the boundary there and, let
	// go where it was, changes nothing: no version of its own.
	const int32 masterY = cellY + 8;
	driver.Click(window, cellX + 64, masterY);
	driver.Click(window, cellX + 64, masterY);
	EXPECT_TRUE(WaitForVersion(driver, window, folder, "Chord section split", &names));
	driver.Click(window, cellX + 128, masterY);
	driver.Click(window, cellX + 128, masterY);
	EXPECT_TRUE(WaitForVersion(driver, window, folder, "Chord sections glued", &names))
		<< Joined(names);
	const std::string beforeGlue = names.size() >= 2 ? names[names.size() - 2] : std::string();
	EXPECT_EQ(beforeGlue, "Chord section split") << Joined(names);
	(void)WaitForGreetingToGo(driver, window, &picture);
	EXPECT_TRUE(picture.WritePng(std::string(MELVANTA_BUILD_DIR) + "/song-view-editing.png"));

	// Undo goes back a step, to the version before the glue.
	driver.Key("z");
	std::string current;
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture&) {
			(void)Versions(folder, &current);
			return !beforeGlue.empty() && current == beforeGlue;
		},
		10000))
		<< current << ": " << Joined(Versions(folder, nullptr)) << driver.StandardError();

	// Drops from another program, of real entries in a folder of the test's own: each refused
	// with an error pop-up, no version.
	const size_t versions = Versions(folder, nullptr).size();
	TempFolder dropped;
	ASSERT_TRUE(dropped.IsValid());
	dropped.WriteFile("notes.txt", "not a song");
	dropped.WriteFile("bad\x01name.mid", "MThd");
	std::filesystem::create_directory(dropped / "folder.mid");
	picture = driver.Capture(window);
	const int32 before = CountPopupPixels(picture);
	XdndTestSource source(getenv("MELVANTA_TEST_DISPLAY"));
	ASSERT_TRUE(source.IsValid());
	for (const char* leaf : {"notes.txt", "bad\x01name.mid", "folder.mid"}) {
		const std::string uri = FileUriFromPath(dropped / leaf) + "\r\n";
		bool accepted = false;
		ASSERT_TRUE(
			source.DragAndDrop((Window)window.id, left + 300, firstTrack + 20, uri, &accepted))
			<< uri;
		EXPECT_TRUE(driver.WaitForPicture(
			window,
			[&](const ScreenPicture& p) { return CountPopupPixels(p) > before + kPopupPixels; },
			5000))
			<< uri << driver.StandardError();
		// The pop-up fades before the next drop.
		(void)driver.WaitForPicture(
			window,
			[&](const ScreenPicture& p) {
				return CountPopupPixels(p) <= before + kPopupPixels / 10;
			},
			8000);
	}
	EXPECT_EQ(Versions(folder, nullptr).size(), versions);

	// The eye under the first track's buttons opens its view options: hiding the phrase names
	// takes the names off its lane, showing them brings them back.
	// The pixels of the lane's top strip, where the names are, that differ from a picture.
	auto differing = [&](const ScreenPicture& p, const ScreenPicture& q) {
		int32 count = 0;
		for (int32 y = firstTrack; y < firstTrack + 14; y++)
			for (int32 x = cellX; x < cellX + 600; x++)
				count += p.At(x, y) != q.At(x, y) ? 1 : 0;
		return count;
	};
	// The last pop-up's fading rests over the lane for a while: the strip is taken once it
	// holds still.
	ScreenPicture shown;
	EXPECT_TRUE(
		driver.WaitForPicture(
			window, [&](const ScreenPicture& p) { return CountPopupPixels(p) <= before; }, 10000)
		&& driver.WaitForStill(window, ScreenArea{cellX, firstTrack, cellX + 600, firstTrack + 14},
			300, 10000, &shown));
	auto changed = [&](const ScreenPicture& p) { return differing(p, shown); };
	for (int32 downs : {4, 5}) {
		driver.Click(window, left + 10, firstTrack + 22);
		ASSERT_TRUE(driver.WaitForMenu());
		for (int32 i = 0; i < downs; i++)
			driver.Key("Down");
		driver.Key("Return");
		EXPECT_TRUE(driver.WaitForPicture(
			window,
			[&](const ScreenPicture& p) { return downs == 4 ? changed(p) > 40 : changed(p) == 0; },
			5000))
			<< downs << ": " << changed(driver.Capture(window));
	}
	// The driver ends the program: its work is in the history already.
}

TEST(SongViewEditingProgramX11, PhrasesAreMovedCopiedAndGhostedByDragAndUndone)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	const std::string folder = driver.UserFolder();
	// The first track's phrases on bars 1, 3, 5 and 7: each drag takes one a bar to the right.
	ScreenPicture picture;
	int32 cellX = -1, cellY = -1;
	const AppWindow window = StartOnSong(driver, 2, &cellX, &cellY, &picture);
	ASSERT_TRUE(window) << driver.StandardError();
	// The phrases' boxes hold their notes' pitches: the presses go where every box of the first
	// track is, 18 pixels into the lane.
	const int32 laneY = cellY + kSongViewRulerHeight + 18;
	// A bar at the view's first zoom.
	const int32 barWidth = 128;

	struct Case {
		const char* name;
		std::vector<const char*> keys;
		int32 from;  // bar
		int32 placements;
		bool ghost;  // the placement on the next bar is a ghost of the one on `from`
	} cases[] = {
		{"move", {}, 0, 4, false},
		{"copy", {"Alt_L"}, 2, 5, false},
		{"ghost", {"Shift_L", "Alt_L"}, 4, 6, true},
	};
	// Each drag adds one version to the one the new song starts with.
	std::vector<std::string> names;
	ASSERT_TRUE(WaitForVersion(driver, window, folder, "Project created", &names, 1))
		<< Joined(names);
	int32 versions = 1;
	for (const Case& c : cases) {
		const int32 x = cellX + c.from * barWidth + barWidth / 2;
		// A click in the lane above the boxes selects nothing: Shift would add the press to what
		// the last drag left selected.
		driver.Click(window, x, cellY + kSongViewRulerHeight + 4);
		// Past the double-click time, so that the drag's press is a press of its own.
		driver.WaitOutDoubleClick();
		driver.Drag(window, x, laneY, x + barWidth, laneY, 1000, c.keys);
		ASSERT_TRUE(WaitForVersion(driver, window, folder, "Phrases moved", &names, ++versions))
			<< c.name << ": " << Joined(names);
		Composition song;
		ASSERT_TRUE(ReadCurrentVersion(folder, &song)) << c.name;
		ASSERT_GE(song.CountTracks(), 1);
		Track* track = song.TrackAt(0);
		EXPECT_EQ(track->CountPhrases(), c.placements) << c.name;
		PlacedPhrase* left = nullptr;
		PlacedPhrase* right = nullptr;
		for (int32 i = 0; i < track->CountPhrases(); i++) {
			PlacedPhrase* placement = track->PhraseAt(i);
			if (placement->GetPosition() == c.from * kBar)
				left = placement;
			if (placement->GetPosition() == (c.from + 1) * kBar)
				right = placement;
		}
		ASSERT_NE(right, nullptr) << c.name;
		// A move leaves nothing behind; a copy and a ghost leave the original where it was.
		EXPECT_EQ(left != nullptr, c.placements > 4) << c.name;
		EXPECT_EQ(left != nullptr && right->GhostOriginal() == left, c.ghost) << c.name;
	}

	// The moved phrase's end, drawn in by 17 pixels, snaps to the song's grid of 64 ticks.
	const int32 end = cellX + 2 * barWidth - 3;
	driver.Click(window, end - 40, cellY + kSongViewRulerHeight + 4);
	driver.WaitOutDoubleClick();
	driver.Drag(window, end, laneY, end - 17, laneY, 1000);
	ASSERT_TRUE(WaitForVersion(driver, window, folder, "Phrase resized @4.00", &names))
		<< Joined(names);
	auto lengthOnBar = [](Composition* song, int32 bar) {
		Track* track = song->TrackAt(0);
		for (int32 i = 0; i < track->CountPhrases(); i++)
			if (track->PhraseAt(i)->GetPosition() == bar * kBar)
				return track->PhraseAt(i)->GetEffectiveLength();
		return -1;
	};
	{
		Composition song;
		ASSERT_TRUE(ReadCurrentVersion(folder, &song));
		EXPECT_EQ(lengthOnBar(&song, 1), kBar - 128);
	}

	// Undo gives the phrase its length back; the phrases stay as the drags left them.
	driver.Key("z");
	std::string current;
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture&) {
			const std::vector<std::string> all = Versions(folder, &current);
			return all.size() >= 2 && current == all[all.size() - 2];
		},
		10000))
		<< current;
	Composition song;
	ASSERT_TRUE(ReadCurrentVersion(folder, &song));
	EXPECT_EQ(song.TrackAt(0)->CountPhrases(), 6);
	EXPECT_EQ(lengthOnBar(&song, 1), kBar);
}

TEST(SongViewEditingProgramX11, ADoubleClickedPhraseOpensInThePhraseEditorAndIsAppliedBack)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	const std::string folder = driver.UserFolder();
	// The first track's phrases, all named "Riff", on bars 1, 3, 5 and 7.
	ScreenPicture picture;
	int32 cellX = -1, cellY = -1;
	const AppWindow window = StartOnSong(driver, 2, &cellX, &cellY, &picture);
	ASSERT_TRUE(window) << driver.StandardError();
	// A double click on the first phrase shows it on the phrase editor page.
	ASSERT_TRUE(OpenFirstPhraseInPhraseEditor(driver, window, cellX, cellY, &picture))
		<< driver.StandardError();
	(void)picture.WritePng(std::string(MELVANTA_BUILD_DIR) + "/song-view-phrase-opened.png");

	// "Apply Changes" writes it back under a new version of its name, which the history keeps
	// as a step of its own, and shows the song again.
	PressApplyToComposition(driver, window);
	ASSERT_TRUE(FindFirstCell(driver, window, &cellX, &cellY, &picture));
	std::vector<std::string> names;
	ASSERT_TRUE(WaitForVersion(driver, window, folder, "Phrase 'Riff v1' changed", &names, 2))
		<< Joined(names);
	// The next version of the song (the phrase on the third bar moved a bar on) holds it too.
	const int32 third = cellX + 2 * 128 + 64;
	driver.Click(window, third, cellY + kSongViewRulerHeight + 4);
	driver.WaitOutDoubleClick();
	driver.Drag(window, third, cellY + kSongViewRulerHeight + 18, third + 128,
		cellY + kSongViewRulerHeight + 18, 1000);
	ASSERT_TRUE(WaitForVersion(driver, window, folder, "Phrases moved", &names, 3))
		<< Joined(names);
	Composition song;
	ASSERT_TRUE(ReadCurrentVersion(folder, &song));
	ASSERT_GE(song.CountTracks(), 1);
	Track* track = song.TrackAt(0);
	ASSERT_EQ(track->CountPhrases(), 4);
	for (int32 i = 0; i < track->CountPhrases(); i++) {
		const PlacedPhrase* placement = track->PhraseAt(i);
		EXPECT_STREQ(placement->GetPhrase()->Name(),
			placement->GetPosition() == 0 ? "Riff v1" : "Riff")
			<< placement->GetPosition();
		EXPECT_EQ(placement->GetPhrase()->CountEvents(), 4) << placement->GetPosition();
	}
}

TEST(SongViewEditingProgramX11, NotesAreEditedInALaneExportedAndUndone)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	const std::string folder = driver.UserFolder();
	int32 cellX = -1, cellY = -1;
	std::vector<std::string> names;
	const AppWindow window = StartOnTallSong(driver, &cellX, &cellY, &names);
	ASSERT_TRUE(window) << Joined(names) << driver.StandardError();
	ScreenPicture picture;
	const std::string reader = folder + "/history-reader";
	// The first version's song, as the history stores it.
	auto currentData = [&] {
		std::filesystem::create_directories(reader);
		History history;
		history.SetBaseFolder(reader.c_str());
		history.Open((folder + "/Recovered.mvCOMP").c_str());
		uint8* data = nullptr;
		int32 size = 0;
		std::string bytes;
		if (history.LoadVersionData(history.CurrentVersionID(), &data, &size) == 0 && size > 0)
			bytes.assign(reinterpret_cast<const char*>(data), (size_t)size);
		history.Close();
		std::filesystem::remove_all(reader);
		return bytes;
	};
	const std::string created = currentData();
	ASSERT_FALSE(created.empty());

	// Note editing: the lane shows the four notes, found on the screen by their boxes.
	driver.Key("F2");
	std::vector<NoteBox> notes;
	auto findNotes = [&](size_t count) {
		return driver.WaitForPicture(
			window,
			[&](const ScreenPicture& p) {
				if (!FindFirstCell(driver, window, &cellX, &cellY, nullptr))
					return false;
				notes = FindNoteBoxes(p, cellX, cellY + 2 * kSongViewRulerHeight,
					cellX + 4 * 32 + 8, cellY + kSongViewRulerHeight + 160);
				return notes.size() == count;
			},
			10000, &picture);
	};
	ASSERT_TRUE(findNotes(4)) << notes.size() << " at " << cellX << "," << cellY
							  << picture.WritePng(std::string(MELVANTA_BUILD_DIR)
									 + "/song-view-notes-missing.png");
	// C3 dragged up two semitones.
	const int32 rowHeight = (notes[0].top - notes[1].top) / 7;
	ASSERT_GE(rowHeight, 3);
	driver.Drag(window, notes[0].left + 12, notes[0].top + 2, notes[0].left + 12,
		notes[0].top + 2 - 2 * rowHeight, 300);
	driver.WaitOutDoubleClick();
	// G3's end drawn out by a beat.
	ASSERT_TRUE(findNotes(4)) << notes.size();
	const int32 beat = notes[1].left - notes[0].left;
	driver.Drag(window, notes[1].right - 1, notes[1].top + 2, notes[1].right - 1 + beat,
		notes[1].top + 2, 300);
	driver.WaitOutDoubleClick();
	// A double click on the long G3's second beat divides it there.
	ASSERT_TRUE(findNotes(4)) << notes.size();
	ASSERT_GT(notes[1].right - notes[1].left, 2 * beat - 4);
	driver.Click(window, notes[1].left + beat, notes[1].top + 2);
	driver.Click(window, notes[1].left + beat, notes[1].top + 2);
	driver.WaitOutDoubleClick();
	// Ctrl on empty space draws a note on C4's row, its length drawn out to a beat.
	driver.Drag(window, notes[0].left + 3, notes[2].top + 2, notes[0].left + beat - 3,
		notes[2].top + 2, 300, {"Control_L"});
	driver.WaitOutDoubleClick();
	// A rubber band from past the phrase's end over its last two beats selects the notes
	// there (G3's second half, C4 and G4); dragging G4 two semitones up takes them all.
	const NoteBox g4 = notes[3];
	driver.Drag(window, notes[0].left + 4 * beat + 16, g4.top - 2 * rowHeight,
		notes[0].left + 2 * beat + 4, notes[1].top + 3 * rowHeight, 300);
	driver.WaitOutDoubleClick();
	driver.Drag(window, g4.left + 12, g4.top + 2, g4.left + 12, g4.top + 2 - 2 * rowHeight, 300);
	picture = driver.Capture(window);
	(void)picture.WritePng(std::string(MELVANTA_BUILD_DIR) + "/song-view-notes-edited.png");
	// Leaving note editing keeps the edits as one version.
	driver.Key("F1");
	ASSERT_TRUE(WaitForVersion(driver, window, folder, "Note editing finished", &names, 2))
		<< Joined(names);
	{
		Composition song;
		ASSERT_TRUE(ReadCurrentVersion(folder, &song));
		ASSERT_EQ(song.CountTracks(), 1);
		ASSERT_EQ(song.TrackAt(0)->CountPhrases(), 1);
		const Phrase* phrase = song.TrackAt(0)->PhraseAt(0)->GetPhrase();
		std::vector<std::vector<int32>> stored;
		for (int32 i = 0; i < phrase->CountEvents(); i++) {
			const PhraseEvent* note = phrase->GetEvent(i);
			stored.push_back({note->fStart, note->fLength, note->fKey});
		}
		std::sort(stored.begin(), stored.end());
		EXPECT_EQ(stored,
			(std::vector<std::vector<int32>>{{0, 256, 50}, {0, 256, 60}, {256, 256, 55},
				{512, 256, 57}, {512, 256, 62}, {768, 256, 69}}));
	}

	// The exported MIDI file holds the edited notes.
	const std::string midi = folder + "/Edited.mid";
	driver.Key("e");
	ASSERT_TRUE(AnswerPanel(driver, midi));
	ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(midi); }, 20000));
	EXPECT_EQ(ExportedNotes(midi), "0:50 0:60 256:55 512:57 512:62 768:69\n");

	// Undo gives the song back as it was, byte for byte.
	driver.Key("z");
	EXPECT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture&) { return currentData() == created; }, 10000));
}

TEST(SongViewEditingProgramX11, EnvelopePointsAreAddedDraggedAndRemoved)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	const std::string folder = driver.UserFolder();
	int32 cellX = -1, cellY = -1;
	std::vector<std::string> names;
	const AppWindow window = StartOnTallSong(driver, &cellX, &cellY, &names);
	ASSERT_TRUE(window) << Joined(names) << driver.StandardError();
	ScreenPicture picture;

	// The track's own envelope: 8 ticks a pixel at the view's first zoom. A double click adds
	// a point on the second beat and one on the seventh; the second is dragged a bar on and up,
	// and a double click on the first removes it.
	driver.Key("F4");
	ASSERT_TRUE(FindFirstCell(driver, window, &cellX, &cellY, &picture));
	const int32 y = cellY + kSongViewRulerHeight + 100;
	for (int32 x : {cellX + 32, cellX + 192}) {
		driver.Click(window, x, y);
		driver.Click(window, x, y);
		driver.WaitOutDoubleClick();
	}
	driver.Drag(window, cellX + 192, y, cellX + 320, y - 30, 300);
	driver.WaitOutDoubleClick();
	driver.Click(window, cellX + 32, y);
	driver.Click(window, cellX + 32, y);
	driver.WaitOutDoubleClick();
	(void)driver.Capture(window).WritePng(
		std::string(MELVANTA_BUILD_DIR) + "/song-view-envelope.png");

	// Envelope edits are no step of the history: the next one (the phrase moved a bar on, in
	// phrase editing) holds them.
	driver.Key("F1");
	ASSERT_TRUE(FindFirstCell(driver, window, &cellX, &cellY, &picture));
	const int32 x = cellX + 64;
	driver.Click(window, x, cellY + kSongViewRulerHeight + 4);
	driver.WaitOutDoubleClick();
	// The phrase's box spans its notes' rows.
	driver.Drag(window, x, y, x + 128, y, 1000);
	ASSERT_TRUE(WaitForVersion(driver, window, folder, "Phrases moved", &names, 2))
		<< Joined(names);
	Composition song;
	ASSERT_TRUE(ReadCurrentVersion(folder, &song));
	ASSERT_EQ(song.CountTracks(), 1);
	Track* track = song.TrackAt(0);
	EXPECT_TRUE(track->HasOwnPhraseEnvelope());
	// The envelope's first point at the song's start, and the dragged one: the one removed
	// and the one passed over are gone.
	const ParamEnvelope& envelope = track->PhraseEnvelope()->Envelope(0);
	ASSERT_EQ(envelope.fCount, 2);
	int32 first = -1, dragged = -1;
	float start = 0, end = 0;
	ASSERT_EQ(track->PhraseEnvelope()->GetEnvelopePoint(0, 0, &first, &start), P_OK);
	ASSERT_EQ(track->PhraseEnvelope()->GetEnvelopePoint(0, 1, &dragged, &end), P_OK);
	EXPECT_EQ(first, 0);
	EXPECT_NEAR(dragged, 2560, 8);
	// Values are note rows, 5 pixels a semitone here: added about F3 (53), dragged up 30
	// pixels to about B3 (59).
	EXPECT_NEAR(end, 59.0f, 2.0f);
}

// A press on a placement selects it: D deselects it as the view shows, and Delete, after the
// placement is pressed again, deletes it with its version.
TEST(SongViewEditingProgramX11, APressedPlacementIsDeselectedByDAndDeletedByDelete)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	const std::string folder = driver.UserFolder();
	int32 cellX = -1, cellY = -1;
	std::vector<std::string> names;
	const AppWindow window = StartOnTallSong(driver, &cellX, &cellY, &names);
	ASSERT_TRUE(window) << Joined(names) << driver.StandardError();
	driver.Key("F1");
	// The first start's greeting fades over the notes (slowly on a slow build); they are looked
	// for once it has gone.
	ScreenPicture picture;
	ASSERT_TRUE(WaitForGreetingToGo(driver, window, &picture));
	ASSERT_TRUE(FindFirstCell(driver, window, &cellX, &cellY, &picture));
	// A press on one of the placement's notes takes the placement (one between them draws a
	// band over the lane instead).
	const std::vector<NoteBox> notes =
		FindNoteBoxes(picture, cellX, cellY + kSongViewRulerHeight, cellX + 4 * 32, cellY + 200);
	ASSERT_EQ(notes.size(), 4u) << picture.WritePng(
		std::string(MELVANTA_BUILD_DIR) + "/song-view-notes.png");
	const int32 x = (notes[2].left + notes[2].right) / 2, y = notes[2].top + 2;
	// The placement, where its selection shows.
	const ScreenArea strip = {cellX, cellY + kSongViewRulerHeight, cellX + 4 * 32, cellY + 200};
	ScreenPicture plain;
	ASSERT_TRUE(driver.WaitForStill(window, strip, 300, 10000, &plain));
	driver.Click(window, x, y);
	driver.WaitOutDoubleClick();
	ScreenPicture selected;
	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return !strip.Same(p, plain); }, 5000, &selected))
		<< "the press showed no selection";
	driver.Key("d");
	ScreenPicture deselected;
	EXPECT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return strip.Same(p, plain); }, 5000, &deselected))
		<< "D left the selection shown"
		<< deselected.WritePng(std::string(MELVANTA_BUILD_DIR) + "/song-view-deselect.png");

	driver.Click(window, x, y);
	driver.WaitOutDoubleClick();
	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return !strip.Same(p, plain); }, 5000));
	driver.Key("Delete");
	ASSERT_TRUE(WaitForVersion(driver, window, folder, "Phrases deleted", &names, 2))
		<< Joined(names);
	Composition song;
	ASSERT_TRUE(ReadCurrentVersion(folder, &song));
	ASSERT_EQ(song.CountTracks(), 1);
	EXPECT_EQ(song.TrackAt(0)->CountPhrases(), 0);
}

TEST(SongViewEditingProgramX11, TheViewOptionsOutliveASaveAndAReopen)
{
	const std::string missing = AppDriver::MissingServices(false);
	if (!missing.empty())
		GTEST_SKIP() << missing;
	AppDriver driver;
	ASSERT_TRUE(driver.HasInputTurn());
	ScreenPicture picture;
	int32 cellX = -1, cellY = -1;
	AppWindow window = StartOnSong(driver, 1, &cellX, &cellY, &picture);
	ASSERT_TRUE(window) << driver.StandardError();
	const int32 left = cellX - (kSongViewHeaderWidth + kLaneIndent);
	const int32 firstTrack = cellY + kSongViewRulerHeight;
	// The pixels of the first lane's top strip, where the phrase names are, that differ from
	// the same strip of another picture, each placed by its own first cell.
	auto changed = [&](const ScreenPicture& p, int32 x0, int32 y0, const ScreenPicture& q) {
		int32 count = 0;
		for (int32 y = 0; y < 14; y++)
			for (int32 x = 0; x < 600; x++)
				count +=
					p.At(x0 + x, y0 + kSongViewRulerHeight + y) != q.At(cellX + x, firstTrack + y)
					? 1
					: 0;
		return count;
	};
	ScreenPicture shown;
	(void)WaitForGreetingToGo(driver, window, &shown);
	// The eye under the first track's buttons, as much of it as the window shows: its view
	// options hide the phrase names.
	driver.Click(window, std::max(left + 10, 2), firstTrack + 22);
	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return CountMenuPixels(p, shown) > 20000; }, 5000));
	for (int32 i = 0; i < 4; i++)
		driver.Key("Down");
	driver.Key("Return");
	ScreenPicture hidden;

	ASSERT_TRUE(driver.WaitForPicture(
		window, [&](const ScreenPicture& p) { return changed(p, cellX, cellY, shown) > 40; }, 5000,
		&hidden));

	// Saved under a name of its own, the program ends without asking.
	const std::string path = driver.Home() + "/Kept.mvCOMP";
	driver.Key("s", true);
	ASSERT_TRUE(AnswerPanel(driver, path));
	ASSERT_TRUE(WaitForFile(path));
	ASSERT_TRUE(driver.WaitForTitle(window, "Kept", 10000)) << driver.WindowTitle(window);
	{
		Composition saved;
		ASSERT_EQ(saved.Load(path.c_str()), P_OK);
		ASSERT_GE(saved.CountTracks(), 1);
		EXPECT_EQ(saved.TrackAt(0)->PhraseNames(), 0);
	}
	driver.RequestClose(window);
	ASSERT_TRUE(driver.WaitForExit(20000)) << driver.StandardError();
	EXPECT_EQ(driver.ExitStatus(), 0) << driver.StandardError();

	// Started again and the song opened with the command row's Open, the lane shows no names,
	// as it did when it was saved.
	window = driver.StartEditor({}, " - Melvanta");
	ASSERT_TRUE(window) << driver.StandardError();
	ASSERT_TRUE(OpenWithCommandRow(driver, window, path, "Kept")) << driver.WindowTitle(window);
	int32 againX = -1, againY = -1;
	ASSERT_TRUE(FindFirstCell(driver, window, &againX, &againY, &picture));
	EXPECT_TRUE(driver.WaitForPicture(
		window,
		[&](const ScreenPicture& p) {
			return changed(p, againX, againY, hidden) * 4 < changed(p, againX, againY, shown);
		},
		5000, &picture))
		<< changed(picture, againX, againY, hidden) << " pixels differ from the saved view, "
		<< changed(picture, againX, againY, shown) << " from the names shown";
}
