// What the chord palette tests share: the shipped chord, scale and progression databases in a
// folder of the test's own, a stand-in for the editor window (song lock, composition, history,
// preview instruments, MIDI input and a looper that receives the deliveries), a recorder of the
// preview notes, and the palette window driven through its headless native window.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/StubEditorServices.h"
#include "app/chordpalette/ChordPalette.h"
#include "app/chordpalette/ChordPaletteContext.h"
#include "app/chordpalette/ChordPaletteSettings.h"
#include "app/chordpalette/ChordPreview.h"
#include "app/chordpalette/PaletteMessages.h"
#include "app/controls/AppControlsTestSupport.h"
#include "app/controls/UIScaleController.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/LooperTestSupport.h"
#include "framework/PContext.h"
#include "framework/PLocker.h"
#include "framework/PSystem.h"
#include "framework/TempFolder.h"
#include "music/ChordDB.h"
#include "music/ChordProgressionDB.h"
#include "music/Instrument.h"
#include "music/ScaleDB.h"
#include "platform/PlatWindowHeadless.h"
#include "playback/MidiDevices.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/controls/UIString.h"
#include "ui/core/UICursor.h"
#include "ui/core/UITestSupport.h"
#include "ui/core/UIWindow.h"

namespace palettetest {


// The shipped chord, scale and progression databases, copied into a folder of the test's own
// and installed as the global ones.
class ShippedDatabases {
public:
	ShippedDatabases()
	{
		const std::filesystem::path db = std::filesystem::path(MELVANTA_SOURCE_DIR) / "data/DB";
		for (const char* name : {"Chords.mvCHRD", "Scales.mvSCAL", "ChordProgressions.mvCHPR"})
			std::filesystem::copy_file(db / name, fFolder / name);
		fChords = std::make_unique<ChordDB>((fFolder / "Chords.mvCHRD").c_str());
		fChords->SetNamingConvention(kChordNamingNewChord);
		fScales = std::make_unique<ScaleDB>((fFolder / "Scales.mvSCAL").c_str());
		fProgressions =
			std::make_unique<ChordProgressionDB>((fFolder / "ChordProgressions.mvCHPR").c_str());
		for (Database* database :
			std::initializer_list<Database*>{fChords.get(), fScales.get(), fProgressions.get()})
			database->SetFlag(kDBNoAutoSave, true);
		gChordDB = fChords.get();
		gScaleDB = fScales.get();
		gChordProgressionDB = fProgressions.get();
	}
	~ShippedDatabases()
	{
		gChordDB = nullptr;
		gScaleDB = nullptr;
		gChordProgressionDB = nullptr;
	}

private:
	TempFolder fFolder;
	std::unique_ptr<ChordDB> fChords;
	std::unique_ptr<ScaleDB> fScales;
	std::unique_ptr<ChordProgressionDB> fProgressions;
};

inline Chord Named(const char* name, int32 root, int32 octave = kChordNoOctave)
{
	Chord chord;
	EXPECT_EQ(gChordDB->GetChordByName(name, &chord), P_OK) << name;
	chord.SetRoot(root);
	chord.SetOctave(octave);
	return chord;
}

inline Scale NamedScale(const char* name, int32 root)
{
	Scale scale;
	EXPECT_EQ(gScaleDB->GetScaleByName(name, &scale), P_OK) << name;
	scale.SetRoot(root);
	return scale;
}

// What the preview player sent, in order: 'n' note-on (key, velocity), 's' silence.
struct PreviewEvent {
	char kind;
	Instrument* instrument;
	int32 channel;
	int32 key;
	int32 velocity;
	int64 time;
};

class PreviewRecorder {
public:
	PreviewRecorder()
	{
		sSelf = this;
		static const ChordPreviewOutput output =
			{[](Instrument* instrument, int32 channel, int32 key, int32 velocity) {
				 sSelf->_Add({'n', instrument, channel, key, velocity, SystemTimeMicroseconds()});
			 },
				[](Instrument* instrument, int32 channel) {
					sSelf->_Add({'s', instrument, channel, 0, 0, SystemTimeMicroseconds()});
				}};
		SetChordPreviewOutput(&output);
	}
	~PreviewRecorder()
	{
		SetChordPreviewOutput(nullptr);
		sSelf = nullptr;
	}
	std::vector<PreviewEvent> Take()
	{
		std::lock_guard<std::mutex> hold(fLock);
		std::vector<PreviewEvent> events;
		events.swap(fEvents);
		return events;
	}
	std::vector<PreviewEvent> Events()
	{
		std::lock_guard<std::mutex> hold(fLock);
		return fEvents;
	}
	// The keys of the note-ons, in order.
	std::vector<int32> Keys(Instrument* instrument = nullptr)
	{
		std::vector<int32> keys;
		for (const PreviewEvent& event : Events()) {
			if (event.kind == 'n' && (instrument == nullptr || event.instrument == instrument))
				keys.push_back(event.key);
		}
		return keys;
	}
	int32 CountSilences(Instrument* instrument = nullptr)
	{
		int32 count = 0;
		for (const PreviewEvent& event : Events())
			count += event.kind == 's' && (instrument == nullptr || event.instrument == instrument);
		return count;
	}

private:
	void _Add(const PreviewEvent& event)
	{
		std::lock_guard<std::mutex> hold(fLock);
		fEvents.push_back(event);
	}

	static inline PreviewRecorder* sSelf = nullptr;
	std::mutex fLock;
	std::vector<PreviewEvent> fEvents;
};

// The editor window as the palette sees it. The song: root (C major, 120 BPM) with "Verse1"
// whose "Line1" (chord F) holds the fragments "A" (C), "B" (G) and "C" (none, so it inherits
// the line's F), four beats each.
class TestEditor : public StubEditorServices {
public:
	TestEditor() :
		fWindow(PRect(40, 40, 400, 300), 0x33, "editor", false),
		fRoot(new Context(nullptr, "app", false)),
		fMidi(false),
		fChordInstrument(),
		fBassInstrument()
	{
		fChordChannel = 1;
		fBassChannel = 2;
		fChordInstrument.SetChannelPointer(&fChordChannel);
		fBassInstrument.SetChannelPointer(&fBassChannel);
		fComposition = MakeSong();
		(void)fWindow->Run();
		fDeliveries[0] = std::make_unique<PostedMessages>(fWindow.Get(), kPhraseEditorChordWhat);
		fDeliveries[1] = std::make_unique<PostedMessages>(fWindow.Get(), kProgressionChordWhat);
		SetEditorServices(this);
	}
	~TestEditor() override
	{
		SetEditorServices(nullptr);
		fDeliveries[0].reset();
		fDeliveries[1].reset();
	}

	PLocker* SongLock() override { return &fSongLock; }
	Composition* CurrentComposition() override { return fComposition.get(); }
	bool AddHistory(const char* text) override
	{
		std::lock_guard<std::mutex> hold(fLock);
		fHistory.emplace_back(text);
		return true;
	}
	UIWindow* Window() override { return fWindow.Get(); }
	Context* RootContext() override { return fRoot.get(); }
	Instrument* PreviewInstrument(int32 which) override
	{
		if (which == kPreviewInstrumentChord)
			return &fChordInstrument;
		return which == kPreviewInstrumentBass ? &fBassInstrument : nullptr;
	}
	MidiDevices* MidiInput() override { return &fMidi; }

	std::vector<std::string> History()
	{
		std::lock_guard<std::mutex> hold(fLock);
		return fHistory;
	}
	PostedMessages& Deliveries(bool progression) { return *fDeliveries[progression ? 1 : 0]; }
	StructureUnit* Section(const char* name) { return fComposition->RootUnit()->FindByName(name); }
	// The song changed under the song lock, as the editor does it.
	template <typename Change>
	void Edit(Change change)
	{
		PAutoLocker hold(&fSongLock);
		change(fComposition.get());
	}
	void ReplaceComposition()
	{
		Edit([&](Composition*) { fComposition = MakeSong(); });
	}
	void IdleWindow() { fWindow.Idle(); }

private:
	static std::unique_ptr<Composition> MakeSong()
	{
		std::unique_ptr<Composition> song(new Composition);
		StructureUnit* root = song->RootUnit();
		root->fTempo = 120.0f;
		root->fBeatsPerBar = 4;
		root->fScale = NamedScale("Major", 0);
		StructureUnit* verse = new StructureUnit;
		verse->SetName("Verse1");
		root->AppendChild(verse);
		StructureUnit* line = new StructureUnit;
		line->SetName("Line1");
		line->fChord = Named("Major", 5);
		verse->AppendChild(line);
		const char* names[3] = {"A", "B", "C"};
		const int32 roots[3] = {0, 7, -1};
		for (int32 i = 0; i < 3; i++) {
			StructureUnit* fragment = new StructureUnit;
			fragment->SetName(names[i]);
			fragment->fLength = 4 * kUnitTicksPerBeat;
			if (roots[i] >= 0)
				fragment->fChord = Named("Major", roots[i]);
			line->AppendChild(fragment);
		}
		song->InvalidateStructure();
		song->UpdateStructure();
		song->BuildTempoMap();
		return song;
	}

	// The recorders go after the window: a delivery still queued finds them.
	std::unique_ptr<PostedMessages> fDeliveries[2];
	std::mutex fLock;
	std::vector<std::string> fHistory;
	PLocker fSongLock{"songlock"};
	std::unique_ptr<Composition> fComposition;
	uint8 fChordChannel;
	uint8 fBassChannel;
	HeadlessWindow fWindow;
	std::unique_ptr<Context> fRoot;

public:
	MidiDevices fMidi;
	Instrument fChordInstrument;
	Instrument fBassInstrument;
};

inline uint32 NoteOn(int32 key)
{
	return 0x90 | (uint32)key << 8 | 100u << 16;
}

inline uint32 NoteOff(int32 key)
{
	return 0x80 | (uint32)key << 8 | 64u << 16;
}

// The palette over the shipped databases with a test editor, its window on the headless backend.
class PaletteTest : public testing::Test {
protected:
	void SetUp() override
	{
		PinControlTestFonts();
		SetChordNotation(0);
		SetMenuPresenter(nullptr);
		UIPopupMenu::ClearChoices();
		UIPopupMenu::SetHeadless(true);
		PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
		PaletteSettings().Reset();
		editor = std::make_unique<TestEditor>();
	}
	void TearDown() override
	{
		DestroyChordPalette();
		editor.reset();
		UIPopupMenu::ClearChoices();
		UIPopupMenu::SetHeadless(false);
	}

	UIWindow* Window() const { return ChordPalette::window.load(); }
	// Null on a real X server.
	PlatWindowHeadless* Native() const
	{
		return dynamic_cast<PlatWindowHeadless*>(Window()->NativeWindow());
	}
	ChordPaletteContext* Context() const { return ChordPalette::context.load(); }
	ChordPaletteState& State() const { return ChordPalette::state; }

	// Waits until the palette window's thread and looper have handled everything sent so far.
	void Idle()
	{
		for (int32 i = 0; i < 2 && Window() != nullptr; i++) {
			if (Native() != nullptr)
				Native()->WaitUntilIdle();
			PMessage reply;
			(void)Window()->PostWhat(FourCC('s', 'y', 'n', 'c'), nullptr, &reply);
		}
		if (Window() != nullptr && Native() != nullptr)
			Native()->WaitUntilIdle();
		editor->IdleWindow();
	}
	void Open(int32 flags, StructureUnit* section = nullptr, const Scale* scale = nullptr,
		const Chord* chord = nullptr, PPoint where = PPoint(-1, -1))
	{
		const int32 mode = flags & ~kPaletteShow;
		if (mode == kPaletteTargetSection) {
			PAutoLocker hold(editor->SongLock());
			OpenChordPalette(flags, where, section, scale, chord, 0, nullptr, nullptr);
		} else
			OpenChordPalette(flags, where, section, scale, chord,
				mode == kPaletteTargetPhraseEditor ? kPhraseEditorChordWhat : kProgressionChordWhat,
				nullptr, nullptr);
		Idle();
	}
	// Sends the window a message for its handler, as the header's buttons do.
	void Post(uint32 what)
	{
		(void)Window()->PostWhat(what);
		Idle();
	}
	// Runs the function on the palette window's looper, with its lock, and waits for it.
	template <typename F>
	void OnLooper(F function)
	{
		ASSERT_TRUE(RunOnLooper(Window(), function));
	}

	void Press(const UIElement* element, uint32 buttons = 1)
	{
		const PRect f = element->Frame();
		Inject(kPlatEventMouseDown, (int32)((f.left + f.right) / 2),
			(int32)((f.top + f.bottom) / 2), buttons);
	}
	void Release(const UIElement* element)
	{
		const PRect f = element->Frame();
		Inject(kPlatEventMouseUp, (int32)((f.left + f.right) / 2), (int32)((f.top + f.bottom) / 2),
			0);
	}
	// The press may rebuild the view and take the element away: the point is taken first.
	void Click(const UIElement* element, uint32 buttons = 1, uint32 modifiers = 0)
	{
		ASSERT_NE(element, nullptr);
		const PRect f = element->Frame();
		const int32 x = (int32)((f.left + f.right) / 2);
		const int32 y = (int32)((f.top + f.bottom) / 2);
		Inject(kPlatEventMouseDown, x, y, buttons, true, modifiers);
		Inject(kPlatEventMouseUp, x, y, 0);
		Idle();
	}
	// A choice in the shown view's scale chooser, as the user makes it: the base note first when
	// given, then the scale from the menu ("Group>Name"). Each choice rebuilds the view, with a
	// new chooser.
	void ChooseScale(const char* path, const char* baseNote = nullptr)
	{
		if (baseNote != nullptr)
			ChooseInScaleChooser(true, baseNote);
		ChooseInScaleChooser(false, path);
	}
	void ChooseInScaleChooser(bool baseNote, const char* path)
	{
		PPoint point;
		OnLooper([&] {
			UIScaleController* chooser = State().scaleController;
			ASSERT_NE(chooser, nullptr);
			UIButton* control = baseNote ? static_cast<UIButton*>(chooser->BaseNoteSelector())
										 : chooser->ScaleMenu();
			float x, y, w, h;
			control->MenuArrowRect(&x, &y, &w, &h);
			const PRect f = control->Frame();
			point = PPoint(f.left + x + 4, f.top + y + 4);
		});
		UIPopupMenu::QueueChoice(path);
		Inject(kPlatEventMouseDown, (int32)point.x, (int32)point.y, 1);
		Inject(kPlatEventMouseUp, (int32)point.x, (int32)point.y, 0);
		EXPECT_TRUE(WaitUntil([] { return UIPopupMenu::CountQueuedChoices() == 0; })) << path;
		Idle();
	}
	// The List view's button of the chord type of that name.
	UIButton* ChordButton(const char* name)
	{
		UIElement* root = State().listRoot;
		for (int32 i = 0; root != nullptr && i < root->CountChildren(); i++) {
			UIElement* row = root->ChildAt(i);
			if (strcmp(row->Name(), "chordgrp") != 0)
				continue;
			if (UIButton* button = dynamic_cast<UIButton*>(row->FindChild(name)))
				return button;
		}
		ADD_FAILURE() << "no chord button " << name;
		return nullptr;
	}
	// Waits for the window thread unless told not to (it may have to wait for the caller).
	void Inject(int32 type, int32 x, int32 y, uint32 buttons, bool wait = true,
		uint32 modifiers = 0)
	{
		PlatEvent event;
		event.modifiers = modifiers;
		event.type = type;
		event.x = x;
		event.y = y;
		event.buttons = buttons;
		event.clicks = 1;
		Native()->Inject(event);
		if (wait)
			Native()->WaitUntilIdle();
	}

	// Every button under the element whose label is the text, in tree order.
	static void FindButtons(UIElement* under, const char* label, std::vector<UIButton*>* out)
	{
		for (int32 i = 0; under != nullptr && i < under->CountChildren(); i++) {
			UIElement* child = under->ChildAt(i);
			UIButton* button = dynamic_cast<UIButton*>(child);
			if (button != nullptr && button->Label() != nullptr
				&& strcmp(button->Label(), label) == 0)
				out->push_back(button);
			FindButtons(child, label, out);
		}
	}
	UIButton* Button(const char* label, UIElement* under = nullptr)
	{
		std::vector<UIButton*> found;
		FindButtons(under != nullptr ? under : Window()->RootElement(), label, &found);
		EXPECT_FALSE(found.empty()) << label;
		return found.empty() ? nullptr : found[0];
	}
	static std::vector<std::string> Labels(UIElement* row)
	{
		std::vector<std::string> labels;
		for (int32 i = 0; row != nullptr && i < row->CountChildren(); i++) {
			if (UIButton* button = dynamic_cast<UIButton*>(row->ChildAt(i)))
				labels.emplace_back(button->Label());
		}
		return labels;
	}
	static std::vector<int32> Values(UIElement* row)
	{
		std::vector<int32> values;
		for (int32 i = 0; row != nullptr && i < row->CountChildren(); i++) {
			if (UIButton* button = dynamic_cast<UIButton*>(row->ChildAt(i)))
				values.push_back(button->Value());
		}
		return values;
	}

	ShippedDatabases databases;
	PreviewRecorder previews;
	std::unique_ptr<TestEditor> editor;
};

}  // namespace palettetest
