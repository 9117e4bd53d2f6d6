// The track inspector as its keys, buttons and events reach it: A then H or M, removing and
// moving tracks, the properties page of a track and of a track that is gone.
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/controls/UIInstrumentController.h"
#include "app/inspectors/UITrackInspector.h"
#include "framework/PContext.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "framework/TempFolder.h"
#include "music/Database.h"
#include "music/InstrumentDB.h"
#include "support/Wait.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIString.h"
#include "ui/core/UITestSupport.h"

#include "CommandTestSupport.h"

namespace {

using commandtest::kBar;

// Every element of a tree with that name, depth first.
void FindNamed(UIElement* element, const char* name, std::vector<UIElement*>* out)
{
	if (element->Name() != nullptr && strcmp(element->Name(), name) == 0)
		out->push_back(element);
	for (int32 i = 0; i < element->CountChildren(); i++)
		FindNamed(element->ChildAt(i), name, out);
}

UIElement* Named(UIElement* root, const char* name)
{
	std::vector<UIElement*> found;
	FindNamed(root, name, &found);
	return found.empty() ? nullptr : found[0];
}

class TrackInspectorTest : public commandtest::CommandTest {
protected:
	void SetUp() override
	{
		CommandTest::SetUp();
		AddVerse("Verse1", {{kBar, kBar}, {kBar}});
		fInspector = new UITrackInspector(&fRoot);
	}
	void TearDown() override { delete fInspector; }

	bool Send(uint32 what) { return fInspector->PostWhat(what, false); }
	std::vector<int32> TrackIDs()
	{
		std::vector<int32> ids;
		for (int32 i = 0; i < Song()->CountTracks(); i++)
			ids.push_back(Song()->TrackAt(i)->ID());
		return ids;
	}

	Context fRoot{nullptr, "app", false};
	UITrackInspector* fInspector = nullptr;
};

TEST_F(TrackInspectorTest, KeysAThenHMakeAHarmonyTrackAndAThenMAMetronome)
{
	// The panel was never open: H acts on the armed track, the one A added.
	EXPECT_TRUE(Send(FourCC('A', 'd', 'T', 'r')));
	ASSERT_EQ(Song()->CountTracks(), 1);
	EXPECT_TRUE(Send(FourCC('F', 'i', 'l', 'l')));
	Track* harmony = Song()->TrackAt(0);
	ASSERT_EQ(harmony->CountPhrases(), 3);
	EXPECT_STREQ(harmony->PhraseAt(0)->GetPhrase()->Name(), "Chord Generator");

	EXPECT_TRUE(Send(FourCC('A', 'd', 'T', 'r')));
	EXPECT_TRUE(Send(FourCC('F', 'i', 'l', 'M')));
	Track* clicks = Song()->TrackAt(1);
	EXPECT_STREQ(clicks->Name(), "Metronome");
	EXPECT_EQ(clicks->Kind(), kTrackKindPercussion);
	EXPECT_EQ(harmony->CountPhrases(), 3);
	EXPECT_EQ(fInspector->CurrentTrackID(), -1);
}

TEST_F(TrackInspectorTest, RemovingAndMovingFollowTheTargetTrack)
{
	for (int32 i = 0; i < 3; i++)
		Send(FourCC('A', 'd', 'T', 'r'));
	const std::vector<int32> ids = TrackIDs();
	fInspector->ShowTrack(ids[1]);
	EXPECT_TRUE(fInspector->MoveUpButton()->IsEnabled());
	EXPECT_TRUE(fInspector->MoveDownButton()->IsEnabled());
	Send(FourCC('M', 'U', 'T', 'r'));
	EXPECT_EQ(TrackIDs(), (std::vector<int32>{ids[1], ids[0], ids[2]}));
	EXPECT_FALSE(fInspector->MoveUpButton()->IsEnabled());

	// The page lets go of the track it shows before it is removed.
	Send(FourCC('R', 'e', 'T', 'r'));
	EXPECT_EQ(TrackIDs(), (std::vector<int32>{ids[0], ids[2]}));
	EXPECT_EQ(fInspector->CurrentTrackID(), -1);
	ASSERT_GT(fInspector->PropertiesPage()->CountChildren(), 0);
	auto* label = dynamic_cast<UIString*>(fInspector->PropertiesPage()->ChildAt(0));
	ASSERT_NE(label, nullptr);
	EXPECT_STREQ(label->Text(), "No track selected");
	EXPECT_FALSE(fInspector->ControllersPanel().remove->IsEnabled());
	EXPECT_EQ(Song()->ArmedTrackAt(0)->ID(), ids[0]);
}

TEST_F(TrackInspectorTest, ThePropertiesPageShowsTheTracksKindNoteAndChannel)
{
	const Instrument* drums = gInstrumentDB->FindInstrument("GeneralMIDIPercussion", "Bass Drum 1");
	ASSERT_NE(drums, nullptr);
	PMessage add(FourCC('A', 'd', 'T', 'r'));
	add.AddPointer("instrument", drums);
	fInspector->MessageReceived(&add);
	const int32 id = Song()->TrackAt(0)->ID();
	fInspector->ShowTrack(id);
	UIElement* page = fInspector->PropertiesPage();
	auto* note = static_cast<UIMenuField*>(Named(page, "TRpnote"));
	ASSERT_NE(note, nullptr);
	EXPECT_FALSE(note->IsHidden());
	EXPECT_STREQ(note->Label(), "36 - C2 ");
	auto* channel = static_cast<UIMenuField*>(Named(page, "TRchannel"));
	ASSERT_NE(channel, nullptr);
	EXPECT_STREQ(channel->Label(), "Auto Assigned (10)");
	ASSERT_NE(Named(page, "TRinst"), nullptr);

	// The hint back to none hides the note field at once.
	PMessage hint(FourCC('T', 'R', 'h', 'i'));
	hint.AddInt32("hint", 0);
	fInspector->MessageReceived(&hint);
	EXPECT_TRUE(note->IsHidden());
	EXPECT_EQ(LastText(),
		std::string("Instrument kind set to 'None' in '") + Song()->TrackAt(0)->DisplayName()
			+ "'");

	// The channel chosen by hand is marked at the next build.
	PMessage chosen(FourCC('C', 'h', 'a', 'n'));
	chosen.AddInt32("channel", 5);
	fInspector->MessageReceived(&chosen);
	fInspector->ShowTrack(id);
	channel = static_cast<UIMenuField*>(Named(fInspector->PropertiesPage(), "TRchannel"));
	EXPECT_STREQ(channel->Label(), "5");

	// An audio track shows no hints, instrument or channel; its lists are disabled.
	Send(FourCC('A', 'd', 'P', 'c'));
	fInspector->ShowTrack(Song()->TrackAt(1)->ID());
	page = fInspector->PropertiesPage();
	EXPECT_EQ(Named(page, "TRhints"), nullptr);
	EXPECT_EQ(Named(page, "TRinst"), nullptr);
	EXPECT_FALSE(fInspector->VariationsPanel().add->IsEnabled());
	PMenu* menu = fInspector->VariationsPanel().add->Menu();
	for (int32 i = 0; i < menu->CountItems(); i++)
		EXPECT_STREQ(menu->ItemAt(i)->Label(), "Audio Gain");
}

TEST_F(TrackInspectorTest, AnOpenPanelFollowsTheSelectionAndTheRemovedTrack)
{
	HeadlessWindow window;
	Send(FourCC('A', 'd', 'T', 'r'));
	Send(FourCC('A', 'd', 'T', 'r'));
	const std::vector<int32> ids = TrackIDs();
	PMessage open(FourCC('o', 'p', 'e', 'n'));
	open.AddPoint("pos", PPoint(10, 10));
	open.AddPointer("track", Song()->TrackAt(0));
	open.AddPointer("window", window.Get());
	open.AddInt32("open_controller", 2);
	fInspector->MessageReceived(&open);
	EXPECT_TRUE(fInspector->panel.IsOpen());
	EXPECT_EQ(fInspector->CurrentTrackID(), ids[0]);
	EXPECT_EQ(fInspector->PageKindAt(fInspector->CurrentPage()), kPageMidiControllers);

	// A track added while open is shown; one removed elsewhere is forgotten.
	Send(FourCC('A', 'd', 'T', 'r'));
	EXPECT_EQ(fInspector->CurrentTrackID(), TrackIDs().back());
	{
		PAutoLocker song(&editor.songLock);
		PAutoLocker render(Song()->RenderLocker());
		delete Song()->RemoveTrackByID(TrackIDs().back());
	}
	fRoot.PublishEvent("SongStructureChanged", nullptr, nullptr, 0, nullptr, true);
	EXPECT_NE(fInspector->CurrentTrackID(), 2);
	Send(FourCC('C', 'l', 'o', 's'));
	EXPECT_FALSE(fInspector->panel.IsOpen());
	window.Idle();
	// Open again, then the window goes first: the inspector keeps its pages and forgets it.
	fInspector->panel.Open(window.Get(), PPoint(0, 0), 25);
	window.Idle();
	window->Quit();
	window.Forget();
	EXPECT_TRUE(WaitUntil([&] { return !fInspector->panel.IsOpen(); }));
	EXPECT_NE(fInspector->PropertiesPage(), nullptr);
}

}  // namespace

// A track whose file names a plug-in no plug-in folder holds plays the default instrument, but
// its row names the plug-in and the preset the song keeps for it, until another is chosen.
TEST_F(TrackInspectorTest, AMissingPluginIsNamedOnTheInstrumentRow)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	const std::string path = folder / "Gone.mvCOMP";
	{
		// Written without this computer's instruments, as a song made where the plug-in is.
		InstrumentDB* instruments = gInstrumentDB;
		gInstrumentDB = nullptr;
		Composition written;
		DBRecord record;
		StrCopy(record.fGroupPath, "Vanished-vst.so");
		Instrument gone;
		StrCopy(gone.fName, "Glass Lead");
		gone.fRecord = &record;
		gone.fKind = kInstrumentKindVST;
		(void)written.AddTrack(&gone);
		const status_t saved = written.Save(path.c_str());
		gInstrumentDB = instruments;
		ASSERT_EQ(saved, P_OK);
	}
	ASSERT_EQ(Song()->Load(path.c_str()), P_OK);
	ASSERT_EQ(Song()->CountTracks(), 1);
	ASSERT_EQ(Song()->TrackAt(0)->UnresolvedPlugin(), "Vanished-vst.so");
	fInspector->ShowTrack(Song()->TrackAt(0)->ID());
	auto* chooser =
		dynamic_cast<UIInstrumentController*>(Named(fInspector->PropertiesPage(), "TRinst"));
	ASSERT_NE(chooser, nullptr);
	EXPECT_STREQ(chooser->SourceMenu()->Label(), "Vanished-vst.so (not found)");
	EXPECT_STREQ(chooser->PresetMenu()->Label(), "Glass Lead");

	// A preset chosen for the track is its instrument from then on, and the row shows it.
	const Instrument* piano = gInstrumentDB->FindInstrument("GeneralMIDI", "Acoustic Piano");
	ASSERT_NE(piano, nullptr);
	Song()->TrackAt(0)->SetInstrument(piano);
	EXPECT_TRUE(Song()->TrackAt(0)->UnresolvedPlugin().empty());
	fInspector->ShowTrack(Song()->TrackAt(0)->ID());
	chooser = dynamic_cast<UIInstrumentController*>(Named(fInspector->PropertiesPage(), "TRinst"));
	ASSERT_NE(chooser, nullptr);
	EXPECT_EQ(std::string(chooser->SourceMenu()->Label()).find("not found"), std::string::npos);
	EXPECT_STREQ(chooser->PresetMenu()->Label(), "Acoustic Piano");
}
