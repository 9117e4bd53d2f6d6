// The browser panels' tests: the program's databases over a copy of the shipped data, editor
// services of the tests' own (panel stacks as the editor window keeps them, a composition, a
// selection of placed phrases, preview instruments, an engine on its own clock) and a headless
// window the panels open in.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/StubEditorServices.h"
#include "composition/Composition.h"
#include "framework/PLocker.h"
#include "framework/PPreferenceFile.h"
#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "music/ArticulationDB.h"
#include "music/ChordDB.h"
#include "music/ChordProgressionDB.h"
#include "music/DatabaseRegistry.h"
#include "music/FileRecordDB.h"
#include "music/GuitarChordDB.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "music/ModificatorDB.h"
#include "music/ScaleDB.h"
#include "playback/AudioRenderer.h"
#include "support/Databases.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIToolkitServices.h"

#include "BrowserPanels.h"
#include "BrowserTestSupport.h"
#include "UIDBLayer.h"

// The program's databases over a copy of the shipped data; deleted, unsaved, at the end.
class ProgramDatabases {
public:
	ProgramDatabases()
	{
		std::filesystem::copy(std::filesystem::path(MELVANTA_SOURCE_DIR) / "data", fFolder.Path(),
			std::filesystem::copy_options::recursive);
		InstallGeneratorServices();
		InitDatabases(fFolder.Path().c_str());
		for (Database* database : Saved())
			database->SetFlag(kDBNoAutoSave, true);
	}
	~ProgramDatabases() { DeleteEveryDatabase(); }
	const TempFolder& Folder() const { return fFolder; }

private:
	static std::vector<Database*> Saved();

	TempFolder fFolder;
};

// Editor services of the tests: the panel stacks follow the editor window's rules.
class PanelEditor : public StubEditorServices {
public:
	PanelEditor(UIWindow* window, PPreferenceFile* settings) :
		fWindow(window),
		fSettings(settings),
		fRoot(nullptr, "app", false),
		fLock("songlock")
	{
		fPreviews[0].fKind = kInstrumentKindMIDI;
		StrCopy(fPreviews[0].fName, "Chord Piano");
		fPreviews[1].fKind = kInstrumentKindMIDI;
		StrCopy(fPreviews[1].fName, "Scale Piano");
	}

	PLocker* SongLock() override { return &fLock; }
	Composition* CurrentComposition() override { return fComposition.get(); }
	bool AddHistory(const char* text) override
	{
		fHistory.push_back(text);
		return true;
	}
	void ShowErrorPopup(const char* text) override { fErrors.push_back(text); }
	UIWindow* Window() override { return fWindow; }
	Context* RootContext() override { return &fRoot; }
	PPreferenceFile* Settings() override { return fSettings; }
	AudioRenderer* AudioEngine() override { return fEngine; }
	Instrument* PreviewInstrument(int32 index) override
	{
		return index >= 0 && index < 2 ? &fPreviews[index] : nullptr;
	}
	int32 CountSelectedPlacements() override { return (int32)fSelected.size(); }
	PlacedPhrase* SelectedPlacementAt(int32 index) override
	{
		return index >= 0 && index < (int32)fSelected.size() ? fSelected[(size_t)index] : nullptr;
	}
	void ShowPage(const char* label) override { fPages.push_back(label); }
	void EditDatabasePhrase(const Phrase* phrase) override { fEdited = phrase; }

	void BeginBrowserPanelAnimation(EditorPanel* panel, bool left, PPoint* position,
		float* height) override
	{
		std::vector<EditorPanel*>& stack = left ? fLeft : fRight;
		const PRect client = fWindow->ClientRect();
		float x;
		if (left)
			x = stack.empty() ? 0 : stack.back()->PanelElement()->Frame().right;
		else
			x = (stack.empty() ? client.Width() : stack.back()->PanelElement()->Frame().left)
				- panel->PanelElement()->Frame().Width();
		stack.push_back(panel);
		if (position != nullptr)
			*position = PPoint(x, 64);
		if (height != nullptr)
			*height = client.Height() - 64;
	}
	void CloseBrowserPanel(EditorPanel* panel) override
	{
		for (std::vector<EditorPanel*>* stack : {&fLeft, &fRight}) {
			auto at = std::find(stack->begin(), stack->end(), panel);
			if (at != stack->end()) {
				stack->erase(at);
				return;
			}
		}
	}
	void OpenBrowserPanel(EditorPanel* panel, bool left) override
	{
		CloseBrowserPanel(panel);
		std::vector<EditorPanel*>& stack = left ? fLeft : fRight;
		stack.insert(stack.begin(), panel);
	}

	UIWindow* fWindow;
	PPreferenceFile* fSettings;
	Context fRoot;
	PLocker fLock;
	std::unique_ptr<Composition> fComposition;
	std::vector<PlacedPhrase*> fSelected;
	AudioRenderer* fEngine = nullptr;
	Instrument fPreviews[2];
	std::vector<std::string> fHistory, fErrors, fPages;
	const Phrase* fEdited = nullptr;
	std::vector<EditorPanel*> fLeft, fRight;
};

inline std::vector<Database*> ProgramDatabases::Saved()
{
	return {gChordDB, gChordProgressionDB, gScaleDB, gInstrumentDB, gPhraseDB, gModificatorDB};
}

// A window of 900 x 600 with the six panels under the editor's root context.
class PanelTest : public ControllerTest {
protected:
	void SetUp() override
	{
		ControllerTest::SetUp();
		fWindow.reset();
		fWindow = std::make_unique<HeadlessWindow>(PRect(50, 50, 950, 650));
		// The editor window's page mask: the panels' layers (level 9) show on it.
		Window()->SetPageMask(1);
		fDatabases = std::make_unique<ProgramDatabases>();
		fSettings = std::make_unique<PPreferenceFile>("settings",
			fDatabases->Folder().Path().c_str(), true);
		fEditor = std::make_unique<PanelEditor>(Window(), fSettings.get());
		SetEditorServices(fEditor.get());
		CreatePanels();
	}

	void TearDown() override
	{
		DeletePanels();
		if (fEngine != nullptr) {
			fEngine->CloseDevice();
			fEngine.reset();
		}
		SetEditorServices(nullptr);
		fEditor.reset();
		fSettings.reset();
		fDatabases.reset();
		ControllerTest::TearDown();
	}

	void CreatePanels()
	{
		ASSERT_TRUE(Window()->Lock());
		CreateBrowserPanels(&fEditor->fRoot);
		Window()->Unlock();
	}
	void DeletePanels() { DeleteBrowserPanels(&fEditor->fRoot, Window()); }

	template <typename T = UIDBLayer>
	T* Panel(const char* name)
	{
		return dynamic_cast<T*>(fEditor->fRoot.FindChildByName(name));
	}

	// The engine on its own clock: previews run, and end, without a sound device.
	void StartEngine()
	{
		fEngine = std::make_unique<AudioRenderer>();
		ASSERT_EQ(fEngine->OpenDevice("None", "", 44100, 10, 0, true), P_OK);
		fEditor->fEngine = fEngine.get();
	}

	// Delivers a message to the panel on the window's looper thread, as its controls do.
	void Send(UIDBLayer* panel, PMessage message)
	{
		message.SetCallback(
			[](void* cookie, PMessage* posted) {
				(void)static_cast<UIDBLayer*>(cookie)->MessageReceived(posted);
				return true;
			},
			panel);
		PMessage reply;
		ASSERT_EQ(Window()->PostMessage(&message), P_OK);
		(void)Window()->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
	}
	void Send(UIDBLayer* panel, uint32 what) { Send(panel, PMessage(what)); }

	// Opens or closes the browser as the toolbar does, with the button it was pressed with.
	void Toggle(const char* name, UIMouseButton buttons)
	{
		OnLooper([this, name, buttons] {
			(void)OpenCloseBrowserPanel(&fEditor->fRoot, name, Window(), buttons);
		});
		Sync();
	}

	// Runs the window's animations until none is left.
	void FinishAnimations()
	{
		(void)WaitUntil([&] {
			StepWindowAnimations(Window());
			return CountWindowAnimations(Window()) == 0;
		});
	}

	float LayerAlpha(UIDBLayer* panel)
	{
		float alpha = -1;
		EXPECT_TRUE(Window()->LockHierarchy());
		if (UILayer* layer = Window()->FindLayer(panel->Background()))
			(void)Window()->GetLayerInfo(layer, nullptr, &alpha, nullptr, nullptr);
		Window()->UnlockHierarchy();
		return alpha;
	}

	void OnLooper(std::function<void()> work) { RunOnLooper(Window(), std::move(work)); }
	void Sync()
	{
		SyncLooper(Window());
		Headless().Idle();
	}

	std::unique_ptr<ProgramDatabases> fDatabases;
	std::unique_ptr<PPreferenceFile> fSettings;
	std::unique_ptr<PanelEditor> fEditor;
	std::unique_ptr<AudioRenderer> fEngine;
};
