// What the piano roll's interaction tests share: a scripted pointer for the tracking loops, an
// editor that records history, settings and previews, a song lane's host that records what the
// lane tells it, and a small song with one track and a lane over it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/StubEditorServices.h"
#include "app/controls/MouseTracking.h"
#include "app/edits/EditorServices.h"
#include "app/phraseeditor/PhraseLaneHost.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "music/Chord.h"
#include "music/Scale.h"

#include "PhraseEditorTestSupport.h"

namespace interaction {

constexpr int32 kBeat = 256;

// The pointer as the tracking loops read it: one step per reading, in order; after the last step
// the pointer stays there with no button held. A step may run an action first (a window closing
// under the drag).
class ScriptedInput : public TrackingInput {
public:
	struct Step {
		PPoint point;
		uint32 buttons;
		std::function<void()> action;
	};

	ScriptedInput() { SetTrackingInput(this); }
	~ScriptedInput() override { SetTrackingInput(nullptr); }
	ScriptedInput(const ScriptedInput&) = delete;
	ScriptedInput& operator=(const ScriptedInput&) = delete;

	// The left button held at each point in turn, then released at the last one.
	ScriptedInput& Drag(std::initializer_list<PPoint> points)
	{
		for (PPoint p : points)
			steps.push_back({p, 1, nullptr});
		return *this;
	}
	ScriptedInput& Then(std::function<void()> action)
	{
		steps.push_back({steps.empty() ? PPoint() : steps.back().point, 1, std::move(action)});
		return *this;
	}

	void GetMouse(UIWindow*, PPoint* point, UIMouseButton* buttons) override
	{
		reads++;
		if (next < steps.size()) {
			Step& step = steps[next++];
			if (step.action)
				step.action();
			*point = step.point;
			*buttons = UIMouseButtonsOf(step.buttons);
			return;
		}
		*point = steps.empty() ? PPoint() : steps.back().point;
		*buttons = UIMouseButton::kNone;
	}
	UIModifier ModifierKeys() override { return modifiers; }
	void Pause(UIWindow*, int32 microseconds) override { paused += microseconds; }

	std::vector<Step> steps;
	size_t next = 0;
	int32 reads = 0;
	int64 paused = 0;
	UIModifier modifiers = UIModifier::kNone;
};

// The editor window as the element meets it.
class FakeEditor : public StubEditorServices {
public:
	struct Preview {
		int32 target;
		Track* track;
		int32 start;
		int32 length;
		int32 key;
		int32 velocity;
	};

	FakeEditor() { SetEditorServices(this); }
	~FakeEditor() override { SetEditorServices(nullptr); }
	FakeEditor(const FakeEditor&) = delete;
	FakeEditor& operator=(const FakeEditor&) = delete;

	PLocker* SongLock() override { return &lock; }
	Composition* CurrentComposition() override { return composition; }
	bool AddHistory(const char* text) override
	{
		history.push_back(text);
		historyLocked.push_back(lock.IsLocked());
		return true;
	}
	int32 IntSetting(const char* key, int32 fallback) override
	{
		auto found = settings.find(key);
		return found != settings.end() ? found->second : fallback;
	}
	void ShowErrorPopup(const char*) override {}
	void ShowStatusPopup(const char*) override {}
	void StopNotePreviews(int32 target, bool reset) override
	{
		stops.push_back(target * 2 + (reset ? 1 : 0));
	}
	void PreviewNote(int32 target, Track* track, int32 start, int32 length, int32 key,
		int32 velocity) override
	{
		previews.push_back({target, track, start, length, key, velocity});
	}

	PLocker lock{"songlock"};
	Composition* composition = nullptr;
	std::vector<std::string> history;
	std::vector<bool> historyLocked;
	std::map<std::string, int32> settings;
	std::vector<int32> stops;
	std::vector<Preview> previews;
};

// A song lane's song view and song editor.
class FakeLaneHost : public PhraseLaneHost {
public:
	struct Posted {
		uint32 what;
		int32 noteIndex;
		void* phrase;
		bool hasEditor;
	};

	void PostToSongEditor(const PMessage& message) override
	{
		Posted posted{message.what, -100, nullptr, false};
		(void)message.FindInt32("note_ix", &posted.noteIndex);
		(void)message.FindPointer("phrase", &posted.phrase);
		void* editor = nullptr;
		posted.hasEditor = message.FindPointer("editor", &editor) == P_OK && editor != nullptr;
		messages.push_back(posted);
	}
	void BroadcastPhraseSelection(PlacedPhrase* phrase, PhraseEditorElement*) override
	{
		broadcasts.push_back(phrase);
	}
	bool DeselectAllNotes(PhraseEditorElement*) override
	{
		deselections++;
		return false;
	}
	bool DeselectAllNotesInLanes(Track*) override
	{
		deselections++;
		return false;
	}
	void KeepLaneNoteRanges() override { keptRanges++; }
	void UpdateSongView() override { updates++; }
	bool InNoteMode() override { return noteMode; }
	void UpdateTimeDisplays(int32 tick) override { timeDisplays.push_back(tick); }

	int32 Count(uint32 what) const
	{
		int32 count = 0;
		for (const Posted& posted : messages)
			count += posted.what == what ? 1 : 0;
		return count;
	}

	std::vector<Posted> messages;
	std::vector<PlacedPhrase*> broadcasts;
	int32 deselections = 0;
	int32 keptRanges = 0;
	int32 updates = 0;
	bool noteMode = true;
	std::vector<int32> timeDisplays;
};

// Records the menus it is asked to show and answers with the item of a label (none: dismissed).
class ScriptedMenus : public PMenuPresenter {
public:
	ScriptedMenus() { SetMenuPresenter(this); }
	~ScriptedMenus() override { SetMenuPresenter(nullptr); }
	ScriptedMenus(const ScriptedMenus&) = delete;
	ScriptedMenus& operator=(const ScriptedMenus&) = delete;

	PMenuItem* Track(PMenu* menu, PPoint, PLooper*) override
	{
		opened++;
		shown.clear();
		for (int32 i = 0; i < menu->CountItems(); i++) {
			const PMenuItem* item = menu->ItemAt(i);
			std::string text = item->Label();
			if (!item->IsEnabled())
				text = "(" + text + ")";
			if (item->IsMarked())
				text += " *";
			shown.push_back(text);
		}
		if (answer.empty())
			return nullptr;
		const std::string path = answer;
		answer.clear();
		const size_t split = path.find('>');
		PMenu* from = menu;
		std::string label = path;
		if (split != std::string::npos) {
			PMenuItem* parent = menu->FindItem(path.substr(0, split).c_str());
			from = parent != nullptr ? parent->Submenu() : nullptr;
			label = path.substr(split + 1);
		}
		PMenuItem* item = from != nullptr ? from->FindItem(label.c_str()) : nullptr;
		return item != nullptr && item->IsEnabled() ? item : nullptr;
	}
	bool ItemFrame(const PMenu*, const PMenuItem*, PRect*) override { return false; }

	std::string answer;
	std::vector<std::string> shown;
	int32 opened = 0;
};

inline Chord ChordOf(std::vector<int16> keys, const char* name = "Chord")
{
	Chord chord;
	chord.Set(name, (int32)keys.size(), keys.data(), kKeyboardChord, kChordNoBass, true);
	chord.ClearOctave();
	return chord;
}

inline Scale CMajor()
{
	static const int16 kIntervals[7] = {0, 2, 4, 5, 7, 9, 11};
	return Scale("Ionian", 7, kIntervals);
}

// A song of one verse and one line of four bars (C, F, G, C: four beats each) in C major, one
// track, and a song lane over the first 16 beats: 8 pixels per 64 ticks (32 per beat), rows of
// 10 pixels from note 60 (bottom edge at y 160) to note 75.
class SongLaneTest : public testing::Test {
protected:
	void SetUp() override
	{
		editor.composition = &composition;
		StructureUnit* root = composition.RootUnit();
		root->fScale = CMajor();
		StructureUnit* verse = AddUnit(root, "Verse1", 0, nullptr);
		StructureUnit* line = AddUnit(verse, "Line1", 0, nullptr);
		const std::vector<std::vector<int16>> chords = {{60, 64, 67}, {65, 69, 72}, {67, 71, 74},
			{60, 64, 67}};
		for (size_t i = 0; i < chords.size(); i++) {
			const char name[2] = {(char)('A' + i), '\0'};
			Chord chord = ChordOf(chords[i]);
			bars.push_back(AddUnit(line, name, 4 * kBeat, &chord));
		}
		composition.InvalidateStructure();
		composition.UpdateStructure();
		track = new Track(-1, nullptr, &composition, false);
		ASSERT_EQ(composition.AppendTrack(track), 0);
		lane = MakeLane(kPEResizeHandles | kPEPhraseBoxes, kPEModeSongNotes);
	}

	static StructureUnit* AddUnit(StructureUnit* parent, const char* name, int32 length,
		const Chord* chord)
	{
		StructureUnit* unit = new StructureUnit;
		unit->SetName(name);
		unit->fLength = length;
		if (chord != nullptr)
			unit->fChord = *chord;
		parent->AppendChild(unit);
		return unit;
	}

	std::unique_ptr<PhraseEditorElement> MakeLane(uint32 options, int32 mode)
	{
		auto element = MakeElement(options, mode);
		element->ConfigureForHost(kPEHostSongLane);
		element->SetNoteRangeMargin(0);
		element->SetTimeRange(0, 16 * kBeat);
		element->SetBeatWidth(32);
		element->AddTrack(track);
		element->SetLaneHost(&host);
		return element;
	}

	// The rows of the fixture again: a drag's end fits the note range to the notes.
	void ResetView()
	{
		lane->SetNoteRange(75, 60);
		lane->SetZoom(10);
	}

	// A placement of the notes on the track (the track owns it), generated as the song renders.
	PlacedPhrase* Place(int32 position, int32 length, std::initializer_list<PhraseEvent> notes)
	{
		Phrase phrase;
		phrase.SetName("Phrase");
		phrase.SetLength(length);
		for (const PhraseEvent& note : notes)
			phrase.AddEvent(note);
		PlacedPhrase* placement = new PlacedPhrase(&phrase);
		EXPECT_NE(track->AddPhrase(placement, position), 0);
		Regenerate();
		return placement;
	}
	// Edit copies as note mode shows them, rendered copies as the other modes do.
	void Regenerate()
	{
		track->InvalidateAll();
		track->GeneratePhrases(0, kTrackRangeEnd);
		track->Render(0, kTrackRangeEnd, track->CurrentEventBuffer());
	}

	static PhraseEvent Note(int32 start, int32 length, uint32 flags, int32 index)
	{
		PhraseEvent note;
		note.fStart = start;
		note.fLength = length;
		note.fFlags = flags;
		note.fIndex = (int8)index;
		note.fKey = (int16)index;
		note.fLevel = 1.0f;
		note.fLevelCode = kAccentStrong;
		return note;
	}
	static PhraseEvent Absolute(int32 start, int32 length, int32 key)
	{
		return Note(start, length, kEventAbsoluteForm | kEventOffsetSemitones, key);
	}
	static PhraseEvent ChordTone(int32 start, int32 length, int32 index)
	{
		return Note(start, length, kEventChordForm | kEventOffsetSemitones, index);
	}

	// The lane's pixels: x of a song tick, y inside a note's row.
	static float X(int32 tick) { return (float)tick / 8.0f; }
	static float Y(int32 note) { return 160.0f - (float)(note - 60) * 10.0f - 5.0f; }
	static PPoint At(int32 tick, int32 note) { return PPoint(X(tick), Y(note)); }

	const PhraseEvent& EditNote(PlacedPhrase* placement, int32 index)
	{
		return placement->GetEditCopy()->Events()[index];
	}

	// Made first, gone last: the lane's press takes its lock.
	FakeEditor editor;
	Composition composition;
	Track* track = nullptr;
	std::vector<StructureUnit*> bars;
	FakeLaneHost host;
	std::unique_ptr<PhraseEditorElement> lane;
};

}  // namespace interaction
