// What the tests of the timeline, transport and metronome panels share: an editor double that
// counts the transport calls and keeps integer settings, the root context "app" with the three
// panels under it, a song of bars at 120 beats per minute and a song view in a headless window
// that the panels act on.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspectors/InspectedView.h"
#include "app/inspectors/UIMetronomeInspector.h"
#include "app/inspectors/UITimelineInspector.h"
#include "app/inspectors/UITransportInspector.h"
#include "app/songview/SongView.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "framework/PContext.h"
#include "framework/PMessage.h"
#include "graphics/PNativeFont.h"
#include "support/Wait.h"
#include "ui/core/UITestSupport.h"

#include "InspectorTestSupport.h"

namespace transporttest {

constexpr int32 kBeat = 256;
constexpr int32 kBar = 4 * kBeat;

// The editor window as the transport sees it.
class EditorDouble : public inspectortest::TestEditor {
public:
	UIWindow* Window() override { return window; }
	Context* RootContext() override { return root; }
	AudioRenderer* AudioEngine() override { return engine; }
	int32 IntSetting(const char* key, int32 fallback) override
	{
		std::lock_guard<std::mutex> hold(lock);
		auto found = settings.find(key);
		return found != settings.end() ? found->second : fallback;
	}
	void SetIntSetting(const char* key, int32 value) override
	{
		std::lock_guard<std::mutex> hold(lock);
		settings[key] = value;
	}
	void StartPlayback() override
	{
		starts++;
		if (onStart)
			onStart();
		playing = true;
	}
	void StopPlayback() override
	{
		stops++;
		playing = false;
	}
	bool IsPlaying() override { return playing; }
	void StartRecording() override
	{
		recordings++;
		recording = true;
		playing = true;
	}
	void StopRecording() override
	{
		recordingsStopped++;
		recording = false;
	}
	bool IsRecording() const override { return recording; }
	void ShowErrorPopup(const char* text) override
	{
		std::lock_guard<std::mutex> hold(lock);
		popups.emplace_back(text);
	}
	std::vector<std::string> Popups()
	{
		std::lock_guard<std::mutex> hold(lock);
		return popups;
	}

	UIWindow* window = nullptr;
	Context* root = nullptr;
	AudioRenderer* engine = nullptr;
	std::map<std::string, int32> settings;
	std::vector<std::string> popups;
	std::function<void()> onStart;
	std::atomic<int32> starts{0};
	std::atomic<int32> stops{0};
	std::atomic<int32> recordings{0};
	std::atomic<int32> recordingsStopped{0};
	std::atomic<bool> playing{false};
	std::atomic<bool> recording{false};
};

// Counts the events of a name that reach a context of the tree.
class EventCounter : public Context {
public:
	EventCounter(Context* parent, const char* event) : Context(parent, "counter", false)
	{
		SubscribeEvent(event, nullptr, nullptr);
	}
	bool MessageReceived(PMessage* message) override
	{
		if (message->what == P_CONTEXT_EVENT) {
			count++;
			state = message->GetInt32("state");
		}
		return true;
	}
	std::atomic<int32> count{0};
	std::atomic<int32> state{0};
};

// The root context, its three panels, a song of bars and a song view in a window.
struct TransportFixture {
	explicit TransportFixture(int32 bars = 8) :
		window(PRect(40, 40, 840, 540)),
		root(nullptr, "app", false)
	{
		PNativeFont::SetFaceFile("Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
		PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
		editor.window = window.Get();
		editor.root = &root;
		root.SetStateMessage(&state);
		// Panels show and go at once: their fades are tested with the panels' common base.
		root.SetInt32("panelinanimation", 0);
		root.SetInt32("paneloutanimation", 0);
		BuildSong(bars);
		timeline = new UITimelineInspector(&root);
		transport = new UITransportInspector(&root);
		metronome = new UIMetronomeInspector(&root);
		view = new SongView();
		if (window->LockHierarchy()) {
			window->RootElement()->AddChild(view);
			view->MoveTo(PPoint(0, 200), false);
			view->ResizeTo(800, 300, false);
			window->UnlockHierarchy();
		}
		view->SetComposition(editor.composition);
		SetInspectedSongView(view);
	}
	~TransportFixture()
	{
		// A test's last message may still be handled on the context looper after what the test
		// waited for; it ends before the panels and the editor go.
		Context::WaitForSharedDispatch();
		SetInspectedSongView(nullptr);
		for (UIInspector* panel :
			{(UIInspector*)timeline, (UIInspector*)transport, (UIInspector*)metronome})
			panel->LeaveWindow();
		if (window->LockHierarchy()) {
			window->RootElement()->RemoveAllChildren();
			window->UnlockHierarchy();
		}
		view = nullptr;
		window.Idle();
		root.DeleteChildren();
	}

	void BuildSong(int32 bars)
	{
		Composition* composition = editor.composition;
		composition->SetStructureLock(composition->RenderLocker());
		PAutoLocker structure(composition->RenderLocker());
		StructureUnit* top = composition->RootUnit();
		top->fBeatsPerBar = 4;
		top->fTempo = 120.0f;
		StructureUnit* verse = new StructureUnit;
		verse->SetName("Verse1");
		top->AppendChild(verse);
		StructureUnit* line = new StructureUnit;
		line->SetName("Line1");
		verse->AppendChild(line);
		for (int32 bar = 0; bar < bars; bar++) {
			StructureUnit* fragment = new StructureUnit;
			fragment->SetName("A");
			fragment->fLength = kBar;
			line->AppendChild(fragment);
		}
		composition->InvalidateStructure();
		composition->UpdateStructure();
	}

	// Puts the row under the window's root at the top left and lays it out.
	void Show(UIElement* row, PPoint at)
	{
		if (!window->LockHierarchy())
			return;
		window->RootElement()->AddChild(row);
		row->CalcSizeLimits(true);
		float w = 0, h = 0;
		row->GetPreferredSize(&w, &h);
		row->MoveTo(at, false);
		row->ResizeTo(w, h, false);
		row->Layout(w, h, true);
		window->UnlockHierarchy();
	}

	// A press of the button with the mouse buttons, as the button posts it.
	void Press(UIButton* button, int32 buttons)
	{
		PPoint centre((button->Frame().left + button->Frame().right) / 2,
			(button->Frame().top + button->Frame().bottom) / 2);
		window.Press((int32)centre.x, (int32)centre.y, (uint32)buttons);
		window.Release((int32)centre.x, (int32)centre.y);
		window.Idle();
	}

	HeadlessWindow window;
	EditorDouble editor;
	PMessage state;
	Context root;
	UITimelineInspector* timeline = nullptr;
	UITransportInspector* transport = nullptr;
	UIMetronomeInspector* metronome = nullptr;
	SongView* view = nullptr;
};

}  // namespace transporttest
