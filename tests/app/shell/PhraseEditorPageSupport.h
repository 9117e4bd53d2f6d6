// What the tests of the "Phrase Editor" page share: the started editor in the test process, work
// done on the window's looper as its own handlers do it, the page's messages posted and waited
// for, and the texts of the pop-ups the window shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/UIChordController.h"
#include "app/controls/UIScaleController.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "app/phraseeditor/PhraseEditorPanel.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "generators/PhraseDB.h"
#include "phrases/PlacedPhrase.h"
#include "ui/containers/UITabGroup.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UILayer.h"
#include "ui/core/UIWindow.h"

#include "ShellTestSupport.h"

struct NoteSpecs {
	int32 start;
	int32 length;
	uint32 flags;
	int8 index;
	int8 octave = 0;
	int8 offset = 0;
	int8 accent = 0;
};

// A phrase of the notes, length ticks long, named name.
inline std::unique_ptr<Phrase> MakePhrase(const char* name, int32 length,
	const std::vector<NoteSpecs>& notes)
{
	auto phrase = std::make_unique<Phrase>();
	phrase->SetName(name);
	phrase->SetLength(length);
	for (const NoteSpecs& given : notes) {
		PhraseEvent event;
		event.fStart = given.start;
		event.fLength = given.length;
		event.fFlags = given.flags;
		event.fIndex = given.index;
		event.fKey = (given.flags & kEventAbsoluteForm) != 0 ? given.index : 0;
		event.fOctave = given.octave;
		event.fOffset = given.offset;
		event.fLevelCode = given.accent;
		event.fLevel = 1.0f;
		phrase->AddEvent(event);
	}
	return phrase;
}

inline std::string LabelOf(const UIButton* button)
{
	return button != nullptr && button->Label() != nullptr ? button->Label() : "";
}

class PhraseEditorPage : public testing::Test {
protected:
	void SetUp() override { ASSERT_TRUE(Start()); }

	// Starts the editor; settings are given before the start.
	bool Start()
	{
		if (!fProgram.Start())
			return false;
		editor = fProgram.Editor();
		window = editor->Window();
		panel = editor->PhraseEditor();
		return panel != nullptr && window != nullptr;
	}

	// Changes the page's controls as a press does on the window thread: from another thread,
	// under the hierarchy lock.
	void Locked(const std::function<void()>& change)
	{
		UIHierarchyLocker tree(window);
		change();
	}

	// Runs work on the window's looper, holding its lock as its handlers do.
	void OnLooper(const std::function<void()>& work)
	{
		PMessage message(FourCC('t', 'e', 's', 't'));
		message.SetCallback(
			[](void* cookie, PMessage*) {
				(*static_cast<const std::function<void()>*>(cookie))();
				return true;
			},
			(void*)&work);
		PMessage reply;
		ASSERT_EQ(window->PostMessage(&message, nullptr, &reply), P_OK);
	}

	// Posts the message to the editor window and waits until its handler has run, and then for
	// what that handler posted in turn.
	void Send(const PMessage& message)
	{
		PMessage reply;
		ASSERT_EQ(window->PostMessage(&message, nullptr, &reply), P_OK);
		Idle();
	}
	void Send(uint32 what)
	{
		PMessage message(what);
		Send(message);
	}
	void Idle()
	{
		for (int32 i = 0; i < 3; i++) {
			PMessage reply;
			(void)window->PostWhat(FourCC('i', 'd', 'l', 'e'), nullptr, &reply);
		}
	}

	// The texts of every pop-up layer the window shows now.
	std::vector<std::string> PopupTexts()
	{
		std::vector<std::string> texts;
		if (!window->LockHierarchy())
			return texts;
		std::function<void(UIElement*)> collect = [&](UIElement* element) {
			if (UIString* text = dynamic_cast<UIString*>(element))
				texts.push_back(text->Text());
			for (int32 i = 0; i < element->CountChildren(); i++)
				collect(element->ChildAt(i));
		};
		for (int32 i = 0; i < window->CountLayers(); i++) {
			UILayer* layer = window->LayerAt(i);
			if (layer != nullptr && layer->element != nullptr)
				collect(layer->element);
		}
		window->UnlockHierarchy();
		return texts;
	}
	bool ShowsPopup(const std::string& text)
	{
		for (const std::string& shown : PopupTexts()) {
			if (shown == text)
				return true;
		}
		return false;
	}

	// Loads a placement into the page as the song view and the browsers do: the window's tree
	// first, then the song lock. Window looper thread.
	void EditPlacement(PlacedPhrase* placement, Track* track)
	{
		UIHierarchyLocker tree(editor->Window());
		ASSERT_TRUE(LockSongForTest(editor));
		panel->EditCompositionPhrase(placement, track, nullptr);
		UnlockSongForTest(editor);
	}
	void CopyPlacement(PlacedPhrase* placement)
	{
		UIHierarchyLocker tree(editor->Window());
		ASSERT_TRUE(LockSongForTest(editor));
		panel->EditPhraseCopy(placement);
		UnlockSongForTest(editor);
	}

	// A track of the open composition with a placement of the phrase at the tick; returns the
	// placement. The song lock is held for the change.
	PlacedPhrase* Place(const Phrase& phrase, int32 tick, Track** track = nullptr)
	{
		PlacedPhrase* placement = new PlacedPhrase(&phrase);
		EXPECT_TRUE(LockSongForTest(editor));
		Composition* composition = editor->CurrentComposition();
		Track* target = composition->CountTracks() > 0 ? composition->TrackAt(0)
													   : composition->AddTrack(nullptr);
		const int32 placed = target->AddPhrase(placement, tick);
		UnlockSongForTest(editor);
		EXPECT_GT(placed, 0) << "no placement at " << tick;
		if (placed == 0) {
			delete placement;
			return nullptr;
		}
		if (track != nullptr)
			*track = target;
		return placement;
	}

	// The edited phrase's source as the page holds it now.
	std::string EditedName()
	{
		std::string name;
		OnLooper([&] { name = panel->EditedPhrase()->GetPhrase()->Name(); });
		return name;
	}

	HeadlessProgram fProgram;
	EditorWindow* editor = nullptr;
	UIWindow* window = nullptr;
	PhraseEditorPanel* panel = nullptr;
};
