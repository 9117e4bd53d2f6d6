// Every command that changes the open song, run on a started editor as its window runs them:
// each records its version under its text (or, where the program keeps no version of it, marks
// the song changed; or records nothing when the song's file would not change), a quit then asks
// to save, undo gives back the song's bytes from before the command and redo those from after it.
// The cases of a table run one after the other on the song the ones before left.
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/EditorCodes.h"
#include "app/edits/ConversionCommands.h"
#include "app/edits/GeneratorCommands.h"
#include "app/edits/InspectorModel.h"
#include "app/edits/MasterTrackCommands.h"
#include "app/edits/PhraseClipboard.h"
#include "app/edits/PhrasePropertyCommands.h"
#include "app/edits/PlacementCommands.h"
#include "app/edits/ProcessorCommands.h"
#include "app/edits/SongHarmonyEdits.h"
#include "app/edits/StructureCommands.h"
#include "app/edits/StructureListCommands.h"
#include "app/edits/TimelineCommands.h"
#include "app/edits/TrackCommands.h"
#include "app/phraseeditor/PhraseEditorPanel.h"
#include "app/songview/SongViewServices.h"
#include "composition/PlayerEvents.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/LooperTestSupport.h"
#include "framework/PLocker.h"
#include "framework/PMessage.h"
#include "generators/PhraseDB.h"
#include "music/ArticulationDB.h"
#include "music/ChordDB.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"
#include "music/ChunkStream.h"
#include "music/InstrumentDB.h"
#include "music/ModificatorDB.h"
#include "music/ScaleDB.h"
#include "phrases/MIDIController.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "ui/controls/UITextControl.h"

#include "CompositionOverview.h"
#include "EditorCommands.h"
#include "ShellTestSupport.h"
#include "SoundFileBytes.h"

namespace {

constexpr uint32 kAudioFileChosen = FourCC('A', 'u', 'd', 'O');
constexpr int32 kDeleteKey = 127;
constexpr int32 kBar = 1024;

std::mutex sAlertsLock;
std::vector<std::string> sAlerts;

void RecordAlert(UIWindow* window)
{
	std::lock_guard<std::mutex> hold(sAlertsLock);
	sAlerts.push_back(window->Title());
}

enum Outcome {
	kVersion,  // a version with the case's text
	kMark,     // no version; the song is marked changed
	kNothing,  // the song's file would not change: nothing is recorded, nothing asked
};

struct EditCase {
	const char* name;
	Outcome outcome;
	std::string text;
	// Run on the window's looper with no lock held, as the window's handlers run the commands.
	std::function<void()> command;
	// The placements selected before the command (track index, placement index), none when
	// empty; the selection is no part of the song's file.
	std::vector<std::pair<int32, int32>> selection = {};
	// A change without a version that leaves placements to generate: they generate under its
	// edit, as a version's store does, since the song player's publish after it would
	// otherwise regenerate them while the song view draws them. The command is run inside a
	// read of the song, which keeps the player from hearing of it until the read ends, so that
	// what the player would generate is still there to be seen; only for commands that take
	// no window's lock after the song's.
	bool generatesUnderItsEdit = false;
};

class EditPathTest : public testing::Test {
protected:
	void SetUp() override
	{
		SetAlertShownHook(RecordAlert);
		ASSERT_TRUE(fProgram.Start());
		fEditor = fProgram.Editor();
		fWindow = fEditor->Window();
		ASSERT_NE(fWindow, nullptr);
		// The song: "Bass" with a riff of four notes in its first bar, and "Keys"; saved, so
		// that each case starts from a song with nothing to save.
		OnLooper([&] {
			ASSERT_TRUE(EditSong("Prepared", [&](Composition* song) {
				Track* bass = song->TrackAt(0);
				bass->SetName("Bass");
				bass->SetKind(kTrackKindNone);
				auto riff = FourNoteRiff("Riff");
				if (bass->AddPhrase(riff.get(), 0) != 0)
					(void)riff.release();
				song->AddTrack(nullptr)->SetName("Keys");
			}));
			ASSERT_EQ(fEditor->SaveAs(fProgram.Path("Edits.mvCOMP").c_str()), P_OK);
		});
	}

	void TearDown() override { SetAlertShownHook(nullptr); }

	void OnLooper(const std::function<void()>& work)
	{
		ASSERT_TRUE(RunOnLooper(fWindow, [&] { work(); }));
	}

	// The message handled as the window handles it, then what it posted in turn.
	void Send(PMessage* message)
	{
		OnLooper([&] { (void)EditorWindow::MessageReceived(fEditor, message); });
		Idle();
	}
	void Send(uint32 what)
	{
		PMessage message(what);
		Send(&message);
	}
	void Idle()
	{
		for (int32 i = 0; i < 3; i++) {
			PMessage reply;
			(void)fWindow->PostWhat(FourCC('i', 'd', 'l', 'e'), nullptr, &reply);
		}
	}

	// The composition as its file holds it once generated as the song player prepares it after
	// every change (a placement waiting to generate is flagged so in its bytes), its write time
	// blanked (the writes before and after a command may fall either side of a second's turn).
	std::string Bytes()
	{
		std::string bytes;
		if (!LockSongForTest(fEditor))
			return bytes;
		Composition* song = fEditor->CurrentComposition();
		ChunkStream stream;
		if (song != nullptr)
			(void)song->PrepareWindows();
		const bool written = song != nullptr && song->WriteChunks(&stream) == 0;
		const size_t time =
			written ? 12 + strlen(song->Name()) + 1 + strlen(song->Composer()) + 1 : 0;
		UnlockSongForTest(fEditor);
		if (!written)
			return bytes;
		bytes.assign((const char*)stream.Buffer(), (size_t)stream.Position());
		if (bytes.size() >= time + 24)
			bytes.replace(time, 24, 24, '\0');
		return bytes;
	}

	// What the commands are given, looked up under the song lock; they find it again.
	int32 TrackID(int32 index)
	{
		SongRead read;
		return read.IsLocked() && index < read.Song()->CountTracks()
			? read.Song()->TrackAt(index)->ID()
			: -1;
	}
	int32 TrackNamed(const char* name)
	{
		SongRead read;
		for (int32 i = 0; read.IsLocked() && i < read.Song()->CountTracks(); i++) {
			if (strcmp(read.Song()->TrackAt(i)->Name(), name) == 0)
				return read.Song()->TrackAt(i)->ID();
		}
		return -1;
	}
	PlacedPhrase* PlacementAt(int32 track, int32 index)
	{
		SongRead read;
		if (!read.IsLocked() || track >= read.Song()->CountTracks())
			return nullptr;
		return read.Song()->TrackAt(track)->PhraseAt(index);
	}
	// The track's lane of the entry's controller (a lane read back from a file is named by the
	// controller's preset, not by the menu entry it was added from).
	const MIDIController* LaneOf(int32 track, const ControllerEntry& entry)
	{
		SongRead read;
		for (int32 i = 0; read.IsLocked() && track < read.Song()->CountTracks()
			 && i < read.Song()->TrackAt(track)->CountControllerLanes();
			 i++) {
			const MIDIController* lane = read.Song()->TrackAt(track)->ControllerLaneAt(i);
			const bool controlChange = entry.number >= 0 && entry.number <= 127;
			if (controlChange
					? lane->GetControllerNumber() == entry.number
					: lane->GetControllerNumber() == -1 && lane->GetStatus() == entry.status)
				return lane;
		}
		return nullptr;
	}
	const Modificator* TrackVariationAt(int32 track, int32 index)
	{
		SongRead read;
		if (!read.IsLocked() || track >= read.Song()->CountTracks()
			|| index >= read.Song()->TrackAt(track)->CountEnvelopes())
			return nullptr;
		return read.Song()->TrackAt(track)->EnvelopeAt(index);
	}
	const Modificator* PhraseVariationAt(int32 track, int32 placement, int32 index)
	{
		PlacedPhrase* placed = PlacementAt(track, placement);
		SongRead read;
		return placed != nullptr ? placed->GetVariation(index) : nullptr;
	}
	// The unit at the path of child indices from the root.
	StructureUnit* Unit(std::initializer_list<int32> path)
	{
		SongRead read;
		StructureUnit* unit = read.IsLocked() ? read.Song()->RootUnit() : nullptr;
		for (int32 index : path)
			unit = unit != nullptr ? unit->ChildAt(index) : nullptr;
		return unit;
	}
	// The names of the tracks waiting to generate, comma-separated.
	std::string DirtyTracks()
	{
		std::string names;
		SongRead read;
		for (int32 i = 0; read.IsLocked() && i < read.Song()->CountTracks(); i++) {
			const Track* track = read.Song()->TrackAt(i);
			if (track->Kind() != kTrackKindAudio && track->IsDirty())
				names += (names.empty() ? "" : ", ") + std::string(track->Name());
		}
		return names;
	}
	Composition* Song()
	{
		SongRead read;
		return read.Song();
	}

	// Marks exactly the placements given, as a press in the song view does.
	void Select(const std::vector<std::pair<int32, int32>>& placements)
	{
		OnLooper([&] {
			ASSERT_TRUE(LockSongForTest(fEditor));
			Composition* song = fEditor->CurrentComposition();
			for (int32 t = 0; t < song->CountTracks(); t++) {
				for (int32 p = 0; p < song->TrackAt(t)->CountPhrases(); p++)
					song->TrackAt(t)->PhraseAt(p)->SetMark(0);
			}
			for (const auto& [track, index] : placements) {
				PlacedPhrase* placement =
					track < song->CountTracks() ? song->TrackAt(track)->PhraseAt(index) : nullptr;
				EXPECT_NE(placement, nullptr) << track << ", " << index;
				if (placement != nullptr)
					placement->SetMark(1);
			}
			UnlockSongForTest(fEditor);
		});
	}

	// The quit question is shown ("Cancel" answered): the program goes on.
	void ExpectQuitAsks()
	{
		{
			std::lock_guard<std::mutex> hold(sAlertsLock);
			sAlerts.clear();
		}
		PushAlertAnswer(2);
		ASSERT_FALSE(fProgram.Quit()) << "the quit did not ask";
		std::lock_guard<std::mutex> hold(sAlertsLock);
		EXPECT_EQ(sAlerts, std::vector<std::string>{"Composition Changed"});
	}

	void Run(const EditCase& edit)
	{
		OnLooper([&] { fEditor->SaveCommand(); });
		ASSERT_FALSE(fEditor->HasUnsavedChanges());
		if (!edit.selection.empty())
			Select(edit.selection);
		const std::string before = Bytes();
		ASSERT_FALSE(before.empty());
		const int32 versions = TheHistory().CountVersions();
		if (!edit.generatesUnderItsEdit)
			OnLooper(edit.command);
		else {
			OnLooper([&] {
				SongRead hold;
				edit.command();
				EXPECT_EQ(DirtyTracks(), "") << "left to generate outside the edit";
			});
		}
		Idle();
		const std::string after = Bytes();
		if (edit.outcome == kNothing) {
			EXPECT_EQ(TheHistory().CountVersions(), versions);
			EXPECT_TRUE(after == before) << "the song changed";
			EXPECT_FALSE(fEditor->HasUnsavedChanges());
			return;
		}
		ASSERT_FALSE(after == before) << "the command changed nothing";
		if (edit.outcome == kVersion) {
			EXPECT_EQ(TheHistory().CountVersions(), versions + 1);
			EXPECT_EQ(LastVersionText(), edit.text);
		} else
			EXPECT_EQ(TheHistory().CountVersions(), versions) << LastVersionText();
		EXPECT_TRUE(fEditor->HasUnsavedChanges());
		ASSERT_NO_FATAL_FAILURE(ExpectQuitAsks());
		Send(kHistoryUndo);
		EXPECT_TRUE(Bytes() == before) << "undo did not give back the song before";
		Send(kHistoryRedo);
		EXPECT_TRUE(Bytes() == after) << "redo did not give back the song after";
	}

	void Run(const std::vector<EditCase>& cases)
	{
		for (const EditCase& edit : cases) {
			SCOPED_TRACE(edit.name);
			Run(edit);
			if (HasFatalFailure())
				return;
		}
	}

	// The names of records the cases use.
	static const char* VariationName(int32 index)
	{
		DBRecord* record = gModificatorDB != nullptr ? gModificatorDB->RecordAt(index) : nullptr;
		return record != nullptr ? record->fName : "";
	}

	HeadlessProgram fProgram;
	EditorWindow* fEditor = nullptr;
	UIWindow* fWindow = nullptr;
	PhraseClipboard fClipboard;
};

}  // namespace

TEST_F(EditPathTest, TheTrackCommandsRecordTheirVersionsOrMarkTheSong)
{
	bool removed = false;
	int32 oldKind = 0;
	bool rerender = false;
	const DBRecord* piano = gInstrumentDB != nullptr ? gInstrumentDB->RecordAt(0) : nullptr;
	ASSERT_NE(piano, nullptr);
	const std::string pianoName = piano->fName;
	Run({
		{"add a MIDI track", kVersion, "Track 'Yamaha Grand Piano' added",
			[&] { (void)AddMidiTrack(nullptr); }},
		{"add an audio track", kVersion, "Track 'Audio' added", [&] { (void)AddAudioTrack(); }},
		{"rename a track", kVersion, "Track renamed to 'Lead'",
			[&] { EXPECT_TRUE(RenameTrack(TrackID(2), "Lead")); }},
		{"move a track up", kVersion, "Track 'Lead' moved up",
			[&] { EXPECT_TRUE(MoveTrack(TrackNamed("Lead"), true)); }},
		{"set a track's channel", kVersion, "Track channel changed to 5",
			[&] { EXPECT_TRUE(SetTrackChannel(TrackNamed("Lead"), 5)); }},
		{"set a track's kind", kVersion, "Instrument kind set to 'Percussion' in 'Lead'",
			[&] { EXPECT_TRUE(SetTrackHint(TrackNamed("Lead"), 1, &oldKind, &rerender)); }},
		{"set its percussion note", kVersion, "Percussion note set to 38",
			[&] { EXPECT_TRUE(SetPercussionNote(TrackNamed("Lead"), 38)); }},
		{"choose an instrument", kVersion, "Instrument '" + pianoName + "' selected",
			[&] {
				EXPECT_TRUE(
					ChooseInstrument(TrackNamed("Keys"), (const Instrument*)piano->fPayload));
			}},
		{"mute a track", kMark, "", [&] { EXPECT_TRUE(ToggleMute(TrackNamed("Keys"), nullptr)); }},
		{"colour a track", kMark, "", [&] { EXPECT_TRUE(SetTrackHue(TrackNamed("Keys"), 100)); }},
		// Solo is a way of listening: the song's file keeps the mutes of before it.
		{"solo a track (the other tracks are muted)", kNothing, "",
			[&] { EXPECT_TRUE(ToggleSolo(TrackNamed("Keys"), nullptr)); }},
		{"fill a track with the master track's chords", kVersion,
			"Track 'Keys' filled with master track chords",
			[&] { EXPECT_TRUE(FillTrackWithChords(TrackNamed("Keys"))); }},
		{"fill a track with metronome clicks", kVersion,
			"Track 'Metronome' filled with metronome clicks",
			[&] { EXPECT_TRUE(FillTrackWithClicks(TrackNamed("Lead"))); }},
		{"fill a track with the browser's phrase", kVersion, "Track filled with phrases",
			[&] { EXPECT_TRUE(FillTrackWithBrowserPhrase(TrackNamed("Bass"), kBar, 3 * kBar)); }},
		{"set the magnets of a track's phrases", kVersion, "Magnets set in track 'Bass'",
			[&] { EXPECT_TRUE(SetMagnetOfAllPhrases(TrackNamed("Bass"), 2)); }},
		{"remove a track", kVersion, "Track 'Audio' removed",
			[&] { (void)RemoveTrack(TrackNamed("Audio"), &removed); }},
	});
	EXPECT_TRUE(removed);
}

TEST_F(EditPathTest, TheControllerLaneAndVariationCommandsRecordTheirVersions)
{
	// The first two entries of the General MIDI set's Add menu.
	ASSERT_NE(gArticulationDB, nullptr);
	const int32 set = gArticulationDB->FindGeneralMIDISet();
	ASSERT_NE(set, -1);
	ControllerEntry entries[2] = {};
	for (int32 i = 0; i < 2; i++) {
		ControllerEntry& entry = entries[i];
		ASSERT_EQ(gArticulationDB->GetController(i, set, &entry.name, &entry.number,
					  &entry.defaultValue, &entry.status, &entry.byteCount),
			1);
	}
	const ControllerEntry& firstLane = entries[0];
	const ControllerEntry& secondLane = entries[1];
	const std::string first = VariationName(0);
	const std::string second = VariationName(1);
	ASSERT_FALSE(first.empty());
	ASSERT_FALSE(second.empty());
	const LaneTracks lane = {TrackID(0)};
	Run({
		{"take the controller set away", kVersion, "Controller set changed",
			[&] { EXPECT_TRUE(SetTrackControllerSet(TrackID(0), 0)); }},
		{"give it the General MIDI set", kVersion, "Controller set changed",
			[&] { EXPECT_TRUE(SetTrackControllerSet(TrackID(0), set)); }},
		{"add a controller lane", kVersion, "MIDI Controller added",
			[&] { EXPECT_TRUE(ToggleControllerLane(TrackID(0), firstLane, nullptr)); }},
		{"add a second lane", kVersion, "MIDI Controller added",
			[&] { EXPECT_TRUE(ToggleControllerLane(TrackID(0), secondLane, nullptr)); }},
		{"move a lane up", kVersion, "Controller moved up",
			[&] { EXPECT_TRUE(MoveControllerLane(TrackID(0), LaneOf(0, secondLane), true)); }},
		{"remove a lane", kVersion, "Controller removed",
			[&] { EXPECT_TRUE(RemoveControllerLane(TrackID(0), LaneOf(0, secondLane))); }},
		{"remove a lane by its menu entry", kVersion, "MIDI Controller removed",
			[&] { EXPECT_TRUE(ToggleControllerLane(TrackID(0), firstLane, nullptr)); }},
		{"add a track variation", kVersion, "Track variation '" + first + "' added",
			[&] { EXPECT_TRUE(AddTrackVariation(TrackID(0), first.c_str(), nullptr, nullptr)); }},
		{"add a second one", kVersion, "Track variation '" + second + "' added",
			[&] { EXPECT_TRUE(AddTrackVariation(TrackID(0), second.c_str(), nullptr, nullptr)); }},
		{"move a track variation down", kVersion, "Controller moved down",
			[&] { EXPECT_TRUE(MoveTrackVariation(TrackID(0), TrackVariationAt(0, 0), false)); }},
		{"remove a track variation", kVersion, "Controller removed",
			[&] { EXPECT_TRUE(RemoveTrackVariation(TrackID(0), TrackVariationAt(0, 0))); }},
		{"add a phrase variation", kVersion, "Phrase variation '" + first + "' added",
			[&] { EXPECT_TRUE(AddPhraseVariation(PlacementAt(0, 0), first.c_str(), nullptr)); }},
		{"add a second one", kVersion, "Phrase variation '" + second + "' added",
			[&] { EXPECT_TRUE(AddPhraseVariation(PlacementAt(0, 0), second.c_str(), nullptr)); }},
		{"move a phrase variation up", kVersion, "Variation moved up",
			[&] {
				EXPECT_TRUE(
					MovePhraseVariation(PlacementAt(0, 0), PhraseVariationAt(0, 0, 1), true));
			}},
		{"remove a phrase variation", kVersion, "Variation removed",
			[&] {
				EXPECT_TRUE(RemovePhraseVariation(PlacementAt(0, 0), PhraseVariationAt(0, 0, 0)));
			}},
		{"render the variations into the notes", kVersion, "Phrases rendered with variations",
			[&] { RenderLaneSelection(lane); }, {{0, 0}}},
	});
}

TEST_F(EditPathTest, ThePlacementCommandsRecordTheirVersions)
{
	const LaneTracks lane = {TrackID(0), TrackID(1)};
	int32 end = 0;
	std::unique_ptr<PlacedPhrase> working;
	const std::vector<std::pair<int32, int32>> riff = {{0, 0}};
	const std::vector<std::pair<int32, int32>> generator = {{1, 0}};
	Run({
		{"insert the browser's phrase", kVersion, "Phrase 'Chord Generator' added at 8.00",
			[&] { EXPECT_TRUE(InsertBrowserPhraseOnTrack(TrackID(1), 2 * kBar, lane, &end)); }},
		{"apply a working copy's parameters", kVersion, "Generator parameters applied @8.00",
			[&] {
				working = MakeWorkingCopy(PlacementAt(1, 0));
				ASSERT_NE(working, nullptr);
				(void)working->SetLength(2 * kBar);
				EXPECT_TRUE(ApplyWorkingCopy(working.get(), true, &end));
			},
			generator},
		{"copy a working copy to the phrase", kVersion, "Generator copied to phrase @8.00",
			[&] {
				(void)working->SetLength(kBar);
				EXPECT_TRUE(ApplyWorkingCopy(working.get(), false, &end));
			},
			generator},
		{"regenerate the selected generators (their seeds drawn anew)", kVersion,
			"Selected phrase generators regenerated", [&] { RegenerateSelectedGenerators(); },
			generator},
		{"regenerate them again (nothing kept in the file changes)", kNothing, "",
			[&] { RegenerateSelectedGenerators(); }, generator},
		{"set the first phrase's length", kVersion, "Phrase length changed",
			[&] { (void)SetFirstPhraseLength(2); }, riff},
		{"set the resize mode", kVersion, "Phrase resize mode changed",
			[&] { EXPECT_TRUE(SetSelectedResizeMode(1)); }, riff},
		{"set its resized length", kVersion, "Phrase resized",
			[&] { (void)SetFirstPhraseResizedLength(6); }, riff},
		{"set the magnet", kVersion, "Phrase magnet changed",
			[&] { EXPECT_TRUE(SetSelectedMagnet(1)); }, riff},
		{"set the transpose mode", kVersion, "Phrase transpose mode changed",
			[&] { EXPECT_TRUE(SetSelectedTransposeMode(1)); }, riff},
		{"transpose", kVersion, "*Phrase transposed", [&] { EXPECT_TRUE(TransposeSelected(3)); },
			riff},
		{"rename a placement", kVersion, "Phrase renamed to 'Hook'",
			[&] { EXPECT_TRUE(RenamePlacement(PlacementAt(0, 0), "Hook")); }},
		{"select an original (the selection is no part of the song)", kNothing, "",
			[&] { (void)SelectOriginal(PlacementAt(0, 0)); }},
		{"convert to relative notes", kVersion, "Phrases converted to relative",
			[&] { ConvertSelectionToRelative(0); }, riff},
		{"convert to absolute notes", kVersion, "Phrases converted to absolute",
			[&] { ConvertSelectionToAbsolute(); }, riff},
		{"cut a phrase in two", kVersion, "Phrases cut", [&] { DivideLaneSelectionAt(lane, 256); },
			riff},
		{"glue the two", kVersion, "Phrases joined", [&] { GlueLaneSelection(lane); },
			{{0, 0}, {0, 1}}},
		{"store in the browser (the song does not change)", kNothing, "",
			[&] { SaveLaneSelectionToBrowser(lane); }, riff},
		{"cut to the clipboard", kVersion, "Phrases cut",
			[&] { EXPECT_EQ(fClipboard.Take(true), 1); }, riff},
		{"paste", kVersion, "Phrases pasted",
			[&] { EXPECT_EQ(fClipboard.Paste(kBar, -1, &end), PhraseClipboard::kPasted); }},
		{"deselect (the selection is no part of the song)", kNothing, "",
			[&] { (void)MarkPlacements(lane, -1, false); }, riff},
		{"remove the selected placements", kVersion, "Phrases removed",
			[&] { RemoveSelectedPlacements(lane); }, riff},
		{"remove the placements in a range", kVersion, "All phrases removed",
			[&] { RemovePlacementsInRange(lane, 0, 4 * kBar, true); }},
	});
}

TEST_F(EditPathTest, TheStructureAndTimelineCommandsRecordTheirVersions)
{
	char report[256] = "";
	bool failed = false;
	int32 cursor = 0;
	int32 songEnd = 0;
	// Records of the databases, as the browsers drag them.
	const Scale* minorRecord = nullptr;
	for (int32 i = 0; i < gScaleDB->CountScales() && minorRecord == nullptr; i++) {
		if (strcmp(gScaleDB->ScaleAt(i)->GetName(), "Minor") == 0)
			minorRecord = gScaleDB->ScaleAt(i);
	}
	ASSERT_NE(minorRecord, nullptr);
	const Scale& minor = *minorRecord;
	Chord chord;
	ASSERT_EQ(gChordDB->GetChordByName("Minor", &chord), P_OK);
	const ChordProgression* progression = gChordProgressionDB->ProgressionAt(0);
	ASSERT_NE(progression, nullptr);
	const std::string progressionName = progression->GetName();
	const ChordProgression* other = gChordProgressionDB->ProgressionAt(1);
	ASSERT_NE(other, nullptr);
	const std::string otherName = other->GetName();
	const Phrase* stored = gPhraseDB->PhraseAt(0);
	ASSERT_NE(stored, nullptr);
	const std::string storedName = stored->Name();
	PMessage minorChord;
	minorChord.AddString("name", "Minor");
	// Verse 1 / Line 1 / the four sections AA to AD.
	auto section = [&](int32 index) { return Unit({0, 0, index}); };
	Run({
		{"name the chords by degrees", kVersion, "Chord naming changed",
			[&] { EXPECT_TRUE(SetChordNaming(1, report, sizeof(report), &failed)); }},
		{"name them absolutely again", kVersion, "Chord naming changed",
			[&] { EXPECT_TRUE(SetChordNaming(0, report, sizeof(report), &failed)); }},
		{"rename a section", kVersion, "Structural unit renamed to 'Intro'",
			[&] { EXPECT_TRUE(RenameUnit(section(0), "Intro")); }},
		{"set the composer", kVersion, "Composer set to 'Ann'", [&] { SetComposerName("Ann"); }},
		{"change a section's chord", kVersion, "Chord changed to C Minor @0.00",
			[&] { EXPECT_TRUE(ChangeUnitChord(section(0), &minorChord, nullptr)); }},
		{"change a section's scale", kVersion, "Scale changed to C Minor @4.00",
			[&] { EXPECT_TRUE(ChangeUnitScale(section(1), &minor, false)); }},
		{"override the scale", kVersion, "Fragment scale override changed",
			[&] { EXPECT_TRUE(SetScaleOverride(section(2), true)); }},
		{"drop the chord override", kVersion, "Fragment chord override changed",
			[&] { EXPECT_TRUE(SetChordOverride(section(2), false)); }},
		{"override the metre", kVersion, "Fragment signature override changed",
			[&] { EXPECT_TRUE(SetSignatureOverride(section(2), true)); }},
		{"override the tempo", kVersion, "Fragment tempo override changed",
			[&] { EXPECT_TRUE(SetTempoOverride(section(2), true)); }},
		{"set a tempo", kVersion, "Fragment tempo changed to 90",
			[&] { EXPECT_TRUE(SetUnitTempo(section(2), 90)); }},
		{"the same tempo again", kNothing, "", [&] { (void)SetUnitTempo(section(2), 90); }},
		{"a tempo out of range", kNothing, "",
			[&] { EXPECT_FALSE(SetUnitTempo(section(2), 5000)); }},
		{"set a metre", kVersion, "Fragment signature changed to 3",
			[&] { EXPECT_TRUE(SetUnitSignature(section(2), 3)); }},
		{"set a section's length", kVersion, "Fragment length set to 1536",
			[&] { EXPECT_EQ(SetUnitLengthBeats(section(3), 6), kUnitLengthChanged); }},
		{"the same length again", kNothing, "",
			[&] { EXPECT_EQ(SetUnitLengthBeats(section(3), 6), kUnitLengthUnchanged); }},
		{"reharmonize a section", kVersion, "Reharmonizing with C Minor",
			[&] { EXPECT_TRUE(ReharmonizeUnit(section(3), chord)); }},
		{"drop a scale on a line", kVersion, "Scale changed to C Minor @0.00",
			[&] {
				EXPECT_TRUE(DropScaleOnUnit(Unit({0, 0}), &minor));
			}},
		{"drop a progression on a line", kVersion,
			"Progression '" + progressionName + "' assigned to line",
			[&] {
				EXPECT_TRUE(DropProgressionOnUnit(Unit({0, 0}), progression));
			}},
		{"fill a line with a phrase", kVersion,
			"Line filled with phrase '" + storedName + "' in 'Keys'",
			[&] {
				EXPECT_EQ(FillUnitWithPhrase(Unit({0, 0}), stored, TrackID(1)), kUnitFilled);
			}},
		{"add a line", kVersion, "Verse/Line added",
			[&] {
				EXPECT_NE(AddUnitBeside(Unit({0, 0}), true), nullptr);
			}},
		{"delete a line", kVersion, "Verse/Line removed",
			[&] {
				EXPECT_TRUE(DeleteUnit(Unit({0, 1})));
			}},
		{"assign a progression by name", kVersion,
			"Progression '" + otherName + "' assigned to verse",
			[&] {
				EXPECT_TRUE(SongEditor::AssignProgression(Song(), otherName.c_str(), "Verse 1"));
			}},
		{"assign a progression to the timeline's region", kVersion,
			"Progression '" + progressionName + "' assigned to region",
			[&] {
				SongViewHost()->SetTimelineRange(true, kBar, 3 * kBar);
				PMessage drop(kProgressionOnRegion);
				drop.AddPointer("chordprogression", (void*)progression);
				(void)EditorWindow::MessageReceived(fEditor, &drop);
				SongViewHost()->SetTimelineRange(false, 0, 0);
			}},
		{"rebuild the structure", kVersion, "Structure rebuilt",
			[&] { SongEditor::RebuildUniformStructure(Song(), 2, 2); }},
		{"divide the phrases at a tick", kVersion, "Phrase(s) divided",
			[&] { EXPECT_TRUE(DividePhrasesAt(512)); }},
		{"divide them at a region", kVersion, "Phrase(s) divided at timeline range",
			[&] { EXPECT_TRUE(DividePhrasesAtRegion(128, 384)); }},
		{"insert a beat", kVersion, "One beat added to timeline",
			[&] { EXPECT_TRUE(InsertBeatsAt(kInsertOneBeat, 0, 0, &cursor)); }},
		{"insert a measure", kVersion, "One measure (4 beats) added to timeline",
			[&] { EXPECT_TRUE(InsertBeatsAt(kInsertMeasure, 0, 0, &cursor)); }},
		{"insert beats", kVersion, "3 beats added to timeline",
			[&] { EXPECT_TRUE(InsertBeatsAt(kInsertBeats, 0, 3, &cursor)); }},
		{"remove a region", kVersion, "Timeline range removed (destructive)",
			[&] { EXPECT_TRUE(RemoveTimelineRegion(0, kBar, &songEnd)); }},
	});
}

TEST_F(EditPathTest, TheWindowsOwnCommandsRecordTheirVersionsOrMarkTheSong)
{
	PhraseEditorPanel* panel = fEditor->PhraseEditor();
	ASSERT_NE(panel, nullptr);
	CompositionOverview* overview = fEditor->Overview();
	ASSERT_NE(overview, nullptr);
	int32 audioTrack = -1;
	const std::string wave = fProgram.Path("take.wav");
	{
		FILE* file = fopen(wave.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		const std::string bytes = soundfiles::SoundFileBytes(false, 16, 4800);
		(void)fwrite(bytes.data(), 1, bytes.size(), file);
		fclose(file);
	}
	auto typed = [&](UITextControl* field, uint32 what, const char* text) {
		field->SetText(text);
		PMessage entered(what);
		entered.AddBool("enterpressed", true);
		entered.AddPointer("element", field);
		(void)EditorWindow::MessageReceived(fEditor, &entered);
	};
	for (int32 i = 0; i < 2; i++)
		fEditor->VariationPool().AddItem(gModificatorDB->RecordAt(i)->fPayload);
	Run({
		{"rename the composition", kVersion, "Composition renamed to 'Etude'",
			[&] { typed(overview->TitleField(), kRenameComposition, "Etude"); }},
		{"set the composer", kVersion, "Composer set to 'Bo'",
			[&] { typed(overview->ComposerField(), kSetComposer, "Bo"); }},
		{"apply the phrase editor's phrase", kVersion, "Phrase 'Riff v1' changed",
			[&] {
				PlacedPhrase* placement = PlacementAt(0, 0);
				{
					UIHierarchyLocker tree(fWindow);
					SongRead read;
					panel->EditCompositionPhrase(placement, read.Song()->TrackAt(0), nullptr);
				}
				// A note more in the piano roll.
				Phrase* edited = panel->EditedPhrase()->GetEditCopy();
				PhraseEvent note = *edited->GetEvent(0);
				note.fStart = 128;
				note.fKey = 60;
				note.fIndex = 60;
				edited->AddEvent(note);
				PMessage apply(kPEApplyWhat);
				(void)EditorWindow::MessageReceived(fEditor, &apply);
			}},
		{"draw random variations", kMark, "", [&] { fEditor->ApplyRandomVariations(); }, {{0, 0}},
			true},
		// A phrase picked in the phrase browser while it follows the song replaces the selected
		// placements: those the song marks, whatever edits came since the selection.
		{"replace the selected placements by a picked phrase", kVersion,
			std::string("Selected phrases replaced by '") + gPhraseDB->PhraseAt(1)->Name() + "'",
			[&] {
				fEditor->RootContext()->PublishEvent("PhraseSelected", nullptr,
					const_cast<Phrase*>(gPhraseDB->PhraseAt(1)), 1, nullptr, false);
			},
			{{0, 0}}},
		{"delete the selected placements", kVersion, "Phrases deleted",
			[&] { fEditor->HandleKeyDown(UIKeyEvent(kDeleteKey, UIModifier::kNone)); }, {{0, 0}}},
		{"add an audio track", kVersion, "Track 'Audio' added",
			[&] { audioTrack = AddAudioTrack(); }},
		{"import an audio file", kMark, "",
			[&] {
				{
					SongRead read;
					fEditor->SetAudioImportTarget(read.Song()->FindTrackByID(audioTrack), kBar);
				}
				PMessage chosen(kAudioFileChosen);
				chosen.AddString("file", wave.c_str());
				(void)EditorWindow::MessageReceived(fEditor, &chosen);
			}},
		{"import a MIDI file", kVersion, "MIDI file imported",
			[&] {
				Composition* imported = new Composition();
				(void)imported->AddTrack(nullptr);
				PMessage message(kImportedComposition);
				message.AddPointer("song", imported);
				(void)EditorWindow::MessageReceived(fEditor, &message);
			}},
	});
	fEditor->VariationPool().MakeEmpty();
}

TEST_F(EditPathTest, ASavedChangeWithoutAVersionStaysWhenTheNextEditIsUndone)
{
	// The mute keeps no version of its own; the save makes the song as saved one.
	OnLooper([&] { EXPECT_TRUE(ToggleMute(TrackID(1), nullptr)); });
	OnLooper([&] { fEditor->SaveCommand(); });
	EXPECT_FALSE(fEditor->HasUnsavedChanges());
	const std::string saved = Bytes();
	OnLooper([&] { EXPECT_TRUE(RenameTrack(TrackID(1), "Organ")); });
	EXPECT_TRUE(fEditor->HasUnsavedChanges());
	Send(kHistoryUndo);
	EXPECT_TRUE(Bytes() == saved) << "the undo took the mute along";
	EXPECT_FALSE(fEditor->HasUnsavedChanges());
}

TEST_F(EditPathTest, AVersionHoldsTheRandomChoicesItsGeneratorsDrew)
{
	// A generator placed without generating: its random choices are drawn when it generates,
	// and kept in the song.
	Phrase generic;
	ASSERT_EQ(gPhraseDB->CopyPhraseByName("Generic Generator", &generic), P_OK);
	OnLooper([&] {
		ASSERT_TRUE(EditSong("Phrase added", [&](Composition* song) {
			auto placement = std::make_unique<PlacedPhrase>(&generic);
			if (song->TrackAt(1)->AddPhrase(placement.get(), kBar) != 0)
				(void)placement.release();
		}));
	});
	EXPECT_EQ(LastVersionText(), "Phrase added");
	// Generated as the song player prepares it: the song is still its newest version.
	(void)Bytes();
	SongRead read;
	ASSERT_TRUE(read.IsLocked());
	EXPECT_TRUE(TheHistory().MatchesCurrentVersion(read.Song()));
}

TEST_F(EditPathTest, UndoAndRedoAfterASoloLeaveTheMutesAsTheHeadersShow)
{
	using States = std::vector<std::pair<bool, bool>>;
	// Every track's (solo, muted), as the headers show them and the player plays them.
	auto states = [&] {
		States shown;
		SongRead read;
		for (int32 i = 0; read.IsLocked() && i < read.Song()->CountTracks(); i++)
			shown.emplace_back(read.Song()->TrackAt(i)->IsSolo(),
				read.Song()->TrackAt(i)->IsMuted());
		return shown;
	};
	const States none = {{false, false}, {false, false}};
	const States keysSolo = {{false, true}, {true, false}};
	ASSERT_EQ(states(), none);
	// Keys solo mutes Bass; two renames follow, versions made while the solo lasts.
	OnLooper([&] { EXPECT_TRUE(ToggleSolo(TrackNamed("Keys"), nullptr)); });
	EXPECT_EQ(states(), keysSolo);
	OnLooper([&] { EXPECT_TRUE(RenameTrack(TrackNamed("Keys"), "Organ")); });
	OnLooper([&] { EXPECT_TRUE(RenameTrack(TrackNamed("Organ"), "Piano")); });
	// Undone and done again, the song shows no solo, and no track is muted: the solo's mutes
	// went with it.
	Send(kHistoryUndo);
	EXPECT_EQ(TrackNamed("Organ"), TrackID(1));
	EXPECT_EQ(states(), none);
	Send(kHistoryRedo);
	EXPECT_EQ(TrackNamed("Piano"), TrackID(1));
	EXPECT_EQ(states(), none);
	// A solo now saves the mutes of before it, and gives them back when it ends.
	OnLooper([&] { EXPECT_TRUE(ToggleSolo(TrackID(1), nullptr)); });
	EXPECT_EQ(states(), keysSolo);
	OnLooper([&] { EXPECT_TRUE(ToggleSolo(TrackID(1), nullptr)); });
	EXPECT_EQ(states(), none);
}

// An undo and a redo keep, for every track the edit left alone, the render the player plays:
// only the renamed track is read and rendered anew.
TEST_F(EditPathTest, UndoAndRedoKeepTheRendersOfTheTracksTheEditLeftAlone)
{
	using Renders = std::vector<std::shared_ptr<const PlayerEvents>>;
	auto renders = [&] {
		Renders published;
		SongRead read;
		PAutoLocker renderLocker(read.Song()->RenderLocker());
		for (int32 i = 0; read.IsLocked() && i < read.Song()->CountTracks(); i++)
			published.push_back(read.Song()->TrackAt(i)->PublishPlayerEvents());
		return published;
	};
	const Renders before = renders();
	ASSERT_EQ(2u, before.size());
	OnLooper([&] { EXPECT_TRUE(RenameTrack(TrackNamed("Keys"), "Organ")); });
	const Renders renamed = renders();
	EXPECT_EQ(renamed[0], before[0]);
	for (const uint32 step : {kHistoryUndo, kHistoryRedo}) {
		SCOPED_TRACE(step == kHistoryUndo ? "undo" : "redo");
		Send(step);
		const Renders after = renders();
		ASSERT_EQ(2u, after.size());
		EXPECT_EQ(after[0], before[0]) << "the track left alone was rendered anew";
		EXPECT_NE(after[1], renamed[1]);
		EXPECT_NE(after[1], nullptr);
	}
	EXPECT_EQ(TrackNamed("Organ"), TrackID(1));
}
