// What the inspector panel tests share: the editor services with a composition and a history of
// their own, the built-in generators, a placement of a generator phrase, and the inspector that
// receives the rows' messages on the window's looper.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/StubEditorServices.h"
#include "app/edits/EditorServices.h"
#include "composition/Composition.h"
#include "composition/History.h"
#include "framework/PHandler.h"
#include "framework/PList.h"
#include "framework/PLocker.h"
#include "framework/PMessage.h"
#include "framework/PPreferenceFile.h"
#include "framework/TempFolder.h"
#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "music/DatabaseRegistry.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "playback/AudioRenderer.h"
#include "ui/core/UIElement.h"

namespace inspectortest {

// The editor as the panels see it: every undo step goes into a memory-only history whose clock
// the test sets, so that the merging of "*" steps within two seconds is seen as it is.
class TestEditor : public StubEditorServices {
public:
	TestEditor() : composition(new Composition)
	{
		history.SetBaseFolder(folder.Path().c_str());
		history.SetTimeSource(&TestEditor::Now);
		history.Open(nullptr);
		sSeconds = 0;
		SetEditorServices(this);
	}
	~TestEditor() override
	{
		EndEditorServices(this);
		history.Close();
		delete composition;
	}

	PLocker* SongLock() override { return &songLock; }
	Composition* CurrentComposition() override { return composition; }
	bool AddHistory(const char* text) override
	{
		{
			// Not held with the song lock: a window drawing under that lock asks for settings.
			std::lock_guard<std::mutex> hold(lock);
			texts.emplace_back(text);
		}
		PAutoLocker song(&songLock);
		(void)history.StoreComposition(text, composition);
		return true;
	}
	void RegeneratePhrasePreview(PhraseEditorElement*, bool seedsFixed) override
	{
		std::lock_guard<std::mutex> hold(lock);
		regenerations.push_back(seedsFixed);
	}
	const MIDIController* RememberedControllerLane() override { return rememberedLane; }
	const Modificator* RememberedTrackVariation() override { return rememberedVariation; }
	void SendControllerValue(Track*, const MIDIController*, float value) override
	{
		std::lock_guard<std::mutex> hold(lock);
		sentValues.push_back(value);
	}
	const StructureUnit* ActiveStructureUnit() override { return activeUnit; }
	PPreferenceFile* Settings() override { return &settings; }
	AudioRenderer* AudioEngine() override { return AudioRenderer::Engine(); }

	std::vector<std::string> Texts()
	{
		std::lock_guard<std::mutex> hold(lock);
		return texts;
	}
	std::vector<bool> Regenerations()
	{
		std::lock_guard<std::mutex> hold(lock);
		return regenerations;
	}
	// The history's versions after the first (the untitled start), newest last.
	std::vector<std::string> Versions()
	{
		std::lock_guard<std::mutex> hold(lock);
		std::vector<std::string> out;
		for (int32 i = 0; i < history.CountVersions(); i++) {
			const char* text = nullptr;
			int32 y, mo, d, h, mi, s, id, branch;
			if (history.GetVersionInfo(i, &y, &mo, &d, &h, &mi, &s, &text, &id, &branch) == P_OK)
				out.emplace_back(text != nullptr ? text : "");
		}
		return out;
	}
	// The history's clock.
	static void SetSeconds(int32 seconds) { sSeconds = seconds; }

	TempFolder folder;
	PLocker songLock{"songlock"};
	Composition* composition;
	History history;
	std::mutex lock;
	std::vector<std::string> texts;
	PPreferenceFile settings{"settings", folder.Path().c_str(), false};
	std::vector<bool> regenerations;
	std::vector<float> sentValues;
	const MIDIController* rememberedLane = nullptr;
	const Modificator* rememberedVariation = nullptr;
	const StructureUnit* activeUnit = nullptr;

private:
	static void Now(HistoryTime* now)
	{
		*now = HistoryTime{124, 5, 17, 10, (uint8)(sSeconds / 60), (uint8)(sSeconds % 60)};
	}
	static inline int32 sSeconds = 0;
};

// The built-in generator phrases, registered as the program does into a database of their own.
class Generators {
public:
	Generators()
	{
		gRhythmGenerators = new PList;
		InstallGeneratorServices();
		database = std::make_unique<PhraseDB>((folder / "Phrases.mvPHRS").c_str());
		database->SetFlag(kDBNoAutoSave, true);
	}
	~Generators()
	{
		database.reset();
		delete gRhythmGenerators;
		gRhythmGenerators = nullptr;
	}

	// A placement of the note generator phrase of that name with its rhythm generator.
	std::unique_ptr<PlacedPhrase> Placement(const char* name) const
	{
		Phrase phrase;
		EXPECT_EQ(database->CopyPhraseByName(name, &phrase), P_OK) << name;
		return std::make_unique<PlacedPhrase>(&phrase);
	}
	// A placement whose generator is the rhythm generator of that name and that uses it as its
	// rhythm generator too, as a rhythm generator phrase placed on a track is.
	std::unique_ptr<PlacedPhrase> RhythmPlacement(const char* name) const
	{
		const Phrase* rhythm = database->FindRhythmGenerator(name);
		EXPECT_NE(rhythm, nullptr) << name;
		Phrase phrase;
		if (rhythm != nullptr) {
			phrase.CopyFrom(*rhythm);
			phrase.AdoptRhythmGenerator(new Modificator(*rhythm->GetGenerator()));
			phrase.AddFlags(kPhraseHasRhythmGenerator);
		}
		return std::make_unique<PlacedPhrase>(&phrase);
	}

	TempFolder folder;
	std::unique_ptr<PhraseDB> database;
};

// The inspector a page's rows post to: each message goes to the test's function on the window's
// looper thread, with the looper lock held, and is counted once that has returned.
class TestInspector : public PHandler {
public:
	bool MessageReceived(PMessage* message) override
	{
		if (handler)
			handler(message);
		std::lock_guard<std::mutex> hold(lock);
		received.emplace_back(new PMessage(*message));
		return true;
	}
	int32 Count()
	{
		std::lock_guard<std::mutex> hold(lock);
		return (int32)received.size();
	}
	std::unique_ptr<PMessage> At(int32 index)
	{
		std::lock_guard<std::mutex> hold(lock);
		return std::make_unique<PMessage>(*received[(size_t)index]);
	}

	std::mutex lock;
	std::vector<std::unique_ptr<PMessage>> received;
	std::function<void(PMessage*)> handler;
};

// The children of an element in order.
inline std::vector<UIElement*> Children(const UIElement* element)
{
	std::vector<UIElement*> out;
	for (int32 i = 0; i < element->CountChildren(); i++)
		out.push_back(element->ChildAt(i));
	return out;
}

}  // namespace inspectortest
