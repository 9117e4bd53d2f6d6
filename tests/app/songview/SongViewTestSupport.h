// What the song view tests and its benchmark share: an editor double with the song lock and the settings, a song
// of bars with chords, tracks and phrases built in code, and a view placed at a frame.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/StubEditorServices.h"
#include "app/songview/SongView.h"
#include "app/songview/SongViewServices.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "graphics/CanvasTestSupport.h"
#include "graphics/PNativeFont.h"
#include "phrases/MIDIController.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"

namespace songviewtest {

constexpr int32 kBeat = 256;
constexpr int32 kBar = 4 * kBeat;
// What no drawing has touched: the canvases start with it.
constexpr uint32 kUntouched = 0xFF123456;

// The editor window as the song view sees it: the song lock, the open composition, settings.
class FakeEditor : public StubEditorServices {
public:
	FakeEditor() { SetEditorServices(this); }
	~FakeEditor() override { SetEditorServices(nullptr); }

	PLocker* SongLock() override { return &songLock; }
	Composition* CurrentComposition() override { return composition; }
	int32 IntSetting(const char* key, int32 fallback) override
	{
		std::lock_guard<std::mutex> lock(fSettingsLock);
		auto found = fSettings.find(key);
		return found != fSettings.end() ? found->second : fallback;
	}
	void Set(const char* key, int32 value)
	{
		std::lock_guard<std::mutex> lock(fSettingsLock);
		fSettings[key] = value;
	}
	// The versions the view records and the errors it tells, in order.
	bool AddHistory(const char* text) override
	{
		std::lock_guard<std::mutex> lock(fSettingsLock);
		history.push_back(text);
		return true;
	}
	void ShowErrorPopup(const char* text) override
	{
		std::lock_guard<std::mutex> lock(fSettingsLock);
		errors.push_back(text);
	}
	void SetStatusText(int32, const char* text) override
	{
		std::lock_guard<std::mutex> lock(fSettingsLock);
		status = text != nullptr ? text : "";
	}
	Context* RootContext() override { return root; }

	PLocker songLock{"songlock"};
	Composition* composition = nullptr;
	Context* root = nullptr;
	std::vector<std::string> history;
	std::vector<std::string> errors;
	std::string status;

private:
	std::mutex fSettingsLock;
	std::map<std::string, int32> fSettings;
};

// Services of the song editor and the inspectors with values a test chooses.
class TestHost : public SongViewServices {
public:
	TestHost() { SetSongViewServices(this); }
	~TestHost() override { SetSongViewServices(nullptr); }

	StructureUnit* ShownUnit(Composition*) override { return shown; }
	void ResetShownUnit() override { shown = nullptr; }
	int32 TimeFormat(bool primary) override { return primary ? primaryFormat : 8; }
	bool TimelineRegion(int32* start, int32* end) override
	{
		*start = regionStart;
		*end = regionEnd;
		return regionSet;
	}
	bool ShowsInputNotes() override { return inputNotes; }
	const char* DragOutFolder() override
	{
		if (programsDragFolder)
			return SongViewServices::DragOutFolder();
		return dragFolder.empty() ? nullptr : dragFolder.c_str();
	}

	StructureUnit* shown = nullptr;
	std::string dragFolder;
	// The folder the program itself writes drag-outs to, in place of dragFolder.
	bool programsDragFolder = false;
	int32 primaryFormat = 0;
	bool regionSet = false;
	int32 regionStart = 0;
	int32 regionEnd = 0;
	bool inputNotes = false;
};

inline StructureUnit* AddUnit(StructureUnit* parent, const char* name, int32 length = 0)
{
	StructureUnit* unit = new StructureUnit;
	unit->SetName(name);
	unit->fLength = length;
	parent->AppendChild(unit);
	return unit;
}

inline Chord MakeChord(int32 root, std::initializer_list<int16> intervals, const char* alias)
{
	Chord chord;
	std::vector<int16> notes(intervals);
	chord.Set(alias[0] == '\0' ? "Major" : "Minor", (int32)notes.size(), notes.data(), 0, -1,
		false);
	chord.SetShortNames(alias);
	chord.SetRoot(root);
	return chord;
}

// C, Am, F, G over and over, one bar each.
inline Chord ChordOfBar(int32 bar)
{
	switch (bar % 4) {
		case 0:
			return MakeChord(0, {0, 4, 7}, "");
		case 1:
			return MakeChord(9, {0, 3, 7}, "m");
		case 2:
			return MakeChord(5, {0, 4, 7}, "");
		default:
			return MakeChord(7, {0, 4, 7}, "");
	}
}

// A verse of lines of four one-bar fragments, each with its chord, C major at the root, 4/4.
inline void BuildStructure(Composition* composition, int32 bars)
{
	PAutoLocker structure(composition->RenderLocker());
	StructureUnit* root = composition->RootUnit();
	root->fScale = Scale("Major", 0, nullptr);
	root->fBeatsPerBar = 4;
	root->fTempo = 120.0f;
	StructureUnit* verse = AddUnit(root, "Verse1");
	StructureUnit* line = nullptr;
	for (int32 bar = 0; bar < bars; bar++) {
		if (bar % 4 == 0) {
			std::string name = "Line" + std::to_string(bar / 4 + 1);
			line = AddUnit(verse, name.c_str());
		}
		char name[4] = {(char)('A' + bar % 4), '\0'};
		AddUnit(line, name, kBar)->fChord = ChordOfBar(bar);
	}
	composition->InvalidateStructure();
	composition->UpdateStructure();
}

// A phrase of absolute notes (start, length, key) placed at tick on the track.
inline PlacedPhrase* PlaceNotes(Track* track, int32 tick, int32 length,
	const std::vector<std::vector<int32>>& notes, const char* name = "Riff")
{
	Phrase phrase;
	phrase.SetName(name);
	phrase.SetLength(length);
	for (const auto& note : notes) {
		PhraseEvent event;
		event.fStart = note[0];
		event.fLength = note[1];
		event.fKey = (int16)note[2];
		event.fIndex = (int8)note[2];
		event.fFlags = kEventAbsoluteForm;
		// An explicit velocity.
		event.fLevelCode = 100;
		event.fLevel = 100.0f / 127.0f;
		phrase.AddEvent(event);
	}
	PlacedPhrase* placement = new PlacedPhrase(&phrase);
	if (track->AddPhrase(placement, tick) == 0) {
		delete placement;
		return nullptr;
	}
	return placement;
}

constexpr uint32 kTrackColours[] = {0xFF6FA8DC, 0xFF93C47D, 0xFFE06666, 0xFFF6B26B, 0xFF8E7CC3,
	0xFFC27BA0};

// A track whose bars each hold a short phrase: a broken chord of its bar.
inline Track* AddTrackWithPhrases(Composition* composition, int32 bars, int32 firstBar = 0,
	int32 every = 1)
{
	Track* track = composition->AddTrack(nullptr);
	const int32 index = composition->CountTracks() - 1;
	track->SetColour(kTrackColours[index % 6]);
	char name[32];
	snprintf(name, sizeof(name), "Track %d", (int)index + 1);
	track->SetName(name);
	for (int32 bar = firstBar; bar < bars; bar += every) {
		Chord chord = ChordOfBar(bar);
		const int32 root = 48 + 12 * (index % 2) + chord.GetRoot();
		(void)PlaceNotes(track, bar * kBar, kBar,
			{{0, 256, root}, {256, 256, root + chord.IntervalAt(1)},
				{512, 256, root + chord.IntervalAt(2)}, {768, 256, root + 12}});
	}
	return track;
}

// A controller lane shown below its track: a ramp of points one beat apart.
inline MIDIController* AddShownController(Track* track, int32 number, int32 points)
{
	MIDIController* lane = track->AddControllerLane(number, 0, nullptr, 0xB0, 1);
	lane->ClearPoints();
	for (int32 i = 0; i < points; i++)
		(void)lane->AddPoint(i * kBeat, (float)(i * 127 / std::max(1, points - 1)), 0, 0);
	lane->fDefinition.fFlags |= kParamRecordArmed;
	lane->fDefinition.fLaneHeight = 40;
	return lane;
}

inline void PlaceView(SongView* view, PRect frame)
{
	view->MoveTo(frame.LeftTop(), false);
	view->ResizeTo(frame.Width(), frame.Height(), false);
}

inline void PinSongViewTestFonts()
{
	PNativeFont::SetFaceFile("Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

// An editor, services and a composition of bars shown by a view of the frame.
struct SongFixture {
	explicit SongFixture(int32 bars = 8, PRect frame = PRect(0, 0, 640, 360))
	{
		PinSongViewTestFonts();
		composition = std::make_unique<Composition>();
		composition->SetStructureLock(composition->RenderLocker());
		BuildStructure(composition.get(), bars);
		editor.composition = composition.get();
		view = std::make_unique<SongView>();
		PlaceView(view.get(), frame);
	}
	~SongFixture()
	{
		view.reset();
		editor.composition = nullptr;
	}

	void Show() { view->SetComposition(composition.get()); }

	FakeEditor editor;
	TestHost host;
	std::unique_ptr<Composition> composition;
	std::unique_ptr<SongView> view;
};

}  // namespace songviewtest
