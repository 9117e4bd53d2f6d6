// What the song editor's tests share: an editor double that records the history texts, and a
// song view over a composition of bars built in code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/controls/MouseTracking.h"
#include "app/songview/SongViewTestSupport.h"

namespace songeditortest {

using songviewtest::kBar;
using songviewtest::kBeat;

// The pointer of the tracking loops, step by step: each reading returns the current step, each
// pause moves to the next; the last step is held. Installed for its lifetime.
class ScriptedInput : public TrackingInput {
public:
	struct Step {
		PPoint point;
		uint32 buttons;
		uint32 modifiers;
	};

	explicit ScriptedInput(std::vector<Step> steps) : fSteps(std::move(steps))
	{
		SetTrackingInput(this);
	}
	~ScriptedInput() override { SetTrackingInput(nullptr); }

	void GetMouse(UIWindow*, PPoint* point, UIMouseButton* buttons) override
	{
		*point = fSteps[fIndex].point;
		*buttons = UIMouseButtonsOf(fSteps[fIndex].buttons);
	}
	UIModifier ModifierKeys() override { return UIModifiersOf(fSteps[fIndex].modifiers); }
	void Pause(UIWindow*, int32) override
	{
		if (fIndex + 1 < fSteps.size())
			fIndex++;
	}

private:
	std::vector<Step> fSteps;
	size_t fIndex = 0;
};

// The editor as the note operations see it; every history step is kept.
class RecordingEditor : public songviewtest::FakeEditor {
public:
	bool AddHistory(const char* text) override
	{
		history.push_back(text);
		return true;
	}
	void SetStatusText(int32 level, const char* text) override
	{
		status.push_back(std::to_string(level) + " " + text);
	}

	std::vector<std::string> history;
	std::vector<std::string> status;
};

struct SongEditorFixture {
	explicit SongEditorFixture(int32 bars = 8)
	{
		songviewtest::PinSongViewTestFonts();
		composition = std::make_unique<Composition>();
		composition->SetStructureLock(composition->RenderLocker());
		songviewtest::BuildStructure(composition.get(), bars);
		editor.composition = composition.get();
		view = std::make_unique<SongView>();
		songviewtest::PlaceView(view.get(), PRect(0, 0, 640, 360));
	}
	~SongEditorFixture()
	{
		view.reset();
		editor.composition = nullptr;
	}

	// The placement's notes as the lane editors edit them, the given ones selected.
	static void SelectNotes(PlacedPhrase* placement, std::initializer_list<int32> selected)
	{
		Phrase* copy = placement->GetEditCopy();
		copy->CopyFrom(*placement->GetPhrase());
		for (int32 index : selected)
			copy->GetEvent(index)->fFlags |= kEventSelected;
	}

	RecordingEditor editor;
	songviewtest::TestHost host;
	std::unique_ptr<Composition> composition;
	std::unique_ptr<SongView> view;
};

}  // namespace songeditortest
