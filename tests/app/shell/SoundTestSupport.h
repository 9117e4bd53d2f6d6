// What the tests of the editor's device, recording, preview, library and mixer cases share: a
// started headless editor, messages dispatched on its window's looper and waited for, the
// texts of its pop-ups, and a look at the editor's private state.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PLooper.h"
#include "framework/PMessage.h"
#include "playback/MidiDevices.h"
#include "support/Wait.h"
#include "ui/controls/UIString.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIWindow.h"

#include "ShellTestSupport.h"

// The editor's private state, for the tests only.
class EditorWindowTestAccess {
public:
	static MidiDevices* Midi(EditorWindow* editor) { return editor->fMidi; }
	static void SetRecordTarget(EditorWindow* editor, int32 trackID, int32 startTick)
	{
		editor->fRecording->fTrackID = trackID;
		editor->fRecording->fStartTick = startTick;
	}
	static int32 RecordStartTick(EditorWindow* editor) { return editor->fRecording->fStartTick; }
	static EditorPreferences& Prefs(EditorWindow* editor) { return editor->fPrefs; }
	static void* RecorderInstance(EditorWindow* editor) { return editor->fRecording->Recorder(); }
	static void SetApplicationLooper(EditorWindow* editor, PLooper* looper)
	{
		editor->fApplicationLooper = looper;
	}
};

// A looper that keeps a copy of every message posted to it: the application's requests as the
// editor sends them.
class MessageCatcher : public PLooper {
public:
	MessageCatcher() : PLooper("catcher")
	{
		AddHandler(P_ANY_WHAT, _Keep, this);
		Run();
	}
	~MessageCatcher() override { Quit(); }

	std::vector<PMessage> Messages()
	{
		std::lock_guard<std::mutex> hold(fLock);
		return fMessages;
	}
	size_t Count()
	{
		std::lock_guard<std::mutex> hold(fLock);
		return fMessages.size();
	}

private:
	static bool _Keep(void* cookie, PMessage* message)
	{
		MessageCatcher* self = static_cast<MessageCatcher*>(cookie);
		std::lock_guard<std::mutex> hold(self->fLock);
		self->fMessages.push_back(*message);
		return true;
	}

	std::mutex fLock;
	std::vector<PMessage> fMessages;
};

// Runs the function on the window's looper thread, with its lock held as for any handler, and
// returns once it ran.
inline void RunOnLooper(UIWindow* window, const std::function<void()>& body)
{
	PMessage message(FourCC('t', 'r', 'u', 'n'));
	message.SetCallback(
		[](void* cookie, PMessage*) {
			(*static_cast<const std::function<void()>*>(cookie))();
			return true;
		},
		const_cast<std::function<void()>*>(&body));
	PMessage reply;
	ASSERT_EQ(window->PostMessage(&message, nullptr, &reply), P_OK);
}

// Posts the message to the editor window and waits until its handler has run.
inline void Dispatch(EditorWindow* editor, const PMessage& message)
{
	PMessage reply;
	ASSERT_EQ(editor->Window()->PostMessage(&message, nullptr, &reply), P_OK);
}

inline void Dispatch(EditorWindow* editor, uint32 what)
{
	Dispatch(editor, PMessage(what));
}

// The texts of the window's floating layers (the pop-ups), oldest first.
inline std::vector<std::string> LayerTexts(UIWindow* window)
{
	std::vector<std::string> texts;
	std::function<void(UIElement*)> collect = [&](UIElement* element) {
		if (UIString* text = dynamic_cast<UIString*>(element))
			texts.push_back(text->Text());
		for (int32 i = 0; i < element->CountChildren(); i++)
			collect(element->ChildAt(i));
	};
	UIHierarchyLocker locker(window);
	for (int32 i = 0; i < window->CountLayers(); i++) {
		if (UILayer* layer = window->LayerAt(i); layer != nullptr && layer->element != nullptr)
			collect(layer->element);
	}
	return texts;
}

inline bool HasLayerText(UIWindow* window, const std::string& text)
{
	for (const std::string& shown : LayerTexts(window)) {
		if (shown == text)
			return true;
	}
	return false;
}

// A note-on, note-off or other short message as the input side records it.
inline uint32 ShortMessage(uint32 status, uint32 data1, uint32 data2)
{
	return status | (data1 << 8) | (data2 << 16);
}

// The started editor of a headless program with the song lock held for the scope, and the
// edit scope a test that changes the song from outside the program opens.
class SongLock {
public:
	explicit SongLock(EditorWindow* editor) : fEditor(editor), fLocked(LockSongForTest(editor)) {}
	~SongLock()
	{
		if (fLocked)
			UnlockSongForTest(fEditor);
	}
	SongLock(const SongLock&) = delete;
	SongLock& operator=(const SongLock&) = delete;
	Composition* Song() const { return fLocked ? fEditor->CurrentComposition() : nullptr; }

private:
	EditorWindow* fEditor;
	bool fLocked;
};
