// What the song view's mouse and drop tests share: the scripted pointer of the tracking loops,
// databases of the test's own whose records a drop may name, a menu that picks an item by its
// label, and the window points of the standard view (640 x 360 at the window's origin).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/phraseeditor/PhraseEditorInteractionSupport.h"
#include "framework/PMenu.h"
#include "framework/PStringUtils.h"
#include "framework/TempFolder.h"
#include "generators/PhraseDB.h"
#include "music/ChordDB.h"
#include "music/ChordProgression.h"
#include "music/ChordProgressionDB.h"

#include "SongViewTestSupport.h"

namespace songviewtest {

using interaction::ScriptedInput;

// The lanes' time axis starts here; a tick lies TicksToPixels(tick) right of it.
constexpr float kAxisX = kSongViewHeaderWidth + kLaneIndent;

inline float XOfTick(const SongView& view, int32 tick)
{
	return kAxisX + (float)view.TicksToPixels(tick);
}

// Holds the left button at the point for as many readings as the hold test makes, so that a
// phrase drag or resize starts.
inline void HoldAt(ScriptedInput& input, PPoint point)
{
	for (int32 i = 0; i < 50; i++)
		input.steps.push_back({point, 1, nullptr});
}

// Databases installed as the global ones, each holding the records a test adds; their payloads
// are what drags carry.
class DropRecords {
public:
	DropRecords()
	{
		fFolder.WriteFile("Phrases.mvPHRS", "");
		fFolder.WriteFile("Chords.mvCHRD", "");
		fFolder.WriteFile("Progressions.mvCHPR", "");
		phrases = std::make_unique<PhraseDB>((fFolder / "Phrases.mvPHRS").c_str());
		chords = std::make_unique<ChordDB>((fFolder / "Chords.mvCHRD").c_str());
		progressions =
			std::make_unique<ChordProgressionDB>((fFolder / "Progressions.mvCHPR").c_str());
		for (Database* database :
			std::initializer_list<Database*>{phrases.get(), chords.get(), progressions.get()})
			database->SetFlag(kDBNoAutoSave, true);
		gPhraseDB = phrases.get();
		gChordDB = chords.get();
		gChordProgressionDB = progressions.get();
	}
	~DropRecords()
	{
		gPhraseDB = nullptr;
		gChordDB = nullptr;
		gChordProgressionDB = nullptr;
	}

	// A phrase of one note per beat, length beats long.
	Phrase* AddPhrase(const char* name, int32 beats)
	{
		Phrase* phrase = new Phrase;
		phrase->SetName(name);
		phrase->SetLength(beats * kBeat);
		for (int32 i = 0; i < beats; i++) {
			PhraseEvent event;
			event.fStart = i * kBeat;
			event.fLength = kBeat;
			event.fKey = (int16)(60 + i);
			event.fIndex = (int8)(60 + i);
			event.fFlags = kEventAbsoluteForm;
			event.fLevelCode = 100;
			event.fLevel = 100.0f / 127.0f;
			phrase->AddEvent(event);
		}
		Add(phrases.get(), name, phrase);
		return phrase;
	}
	Chord* AddChord(const Chord& chord, const char* name)
	{
		Chord* copy = new Chord(chord);
		Add(chords.get(), name, copy);
		return copy;
	}
	ChordProgression* AddProgression(const char* name, const std::vector<Chord>& chordList)
	{
		ChordProgression* progression = new ChordProgression;
		progression->SetName(name);
		for (const Chord& chord : chordList)
			progression->AddChord(chord);
		Add(progressions.get(), name, progression);
		return progression;
	}

	std::unique_ptr<PhraseDB> phrases;
	std::unique_ptr<ChordDB> chords;
	std::unique_ptr<ChordProgressionDB> progressions;

private:
	static void Add(Database* database, const char* name, void* payload)
	{
		DBRecord* record = new DBRecord;
		StrCopy(record->fName, name, sizeof(record->fName));
		record->fPayload = payload;
		database->AddRecord(record);
	}

	TempFolder fFolder;
};

// Menus opened during a test choose the item with this label (none: closed without a choice),
// and remember what they showed.
class PickingMenus : public PMenuPresenter {
public:
	PickingMenus() { SetMenuPresenter(this); }
	~PickingMenus() override { SetMenuPresenter(nullptr); }

	PMenuItem* Track(PMenu* menu, PPoint, PLooper*) override
	{
		shown.clear();
		checked.clear();
		PMenuItem* found = nullptr;
		for (int32 i = 0; i < menu->CountItems(); i++) {
			PMenuItem* item = menu->ItemAt(i);
			if (item->IsSeparator()) {
				shown.push_back("---");
				continue;
			}
			shown.push_back(item->Label());
			if (item->IsMarked())
				checked.push_back(item->Label());
			if (pick == item->Label())
				found = item;
		}
		opened++;
		return found;
	}
	bool ItemFrame(const PMenu*, const PMenuItem*, PRect*) override { return false; }

	std::string pick;
	std::vector<std::string> shown;
	std::vector<std::string> checked;
	int32 opened = 0;
};

}  // namespace songviewtest
