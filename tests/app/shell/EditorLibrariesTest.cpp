// The editor's libraries and settings on a started headless editor: SoundFonts scanned, added
// and removed; plug-ins scanned (real ones, fixtures that crash or are effects), added with the
// option window and removed; plug-in programs followed by their tracks; the value setters and
// the theme files.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/controls/PleaseWaitWindow.h"
#include "app/controls/UIInstrumentController.h"
#include "app/controls/UIVSTiOptionWindow.h"
#include "composition/History.h"
#include "framework/PContext.h"
#include "framework/PMenu.h"
#include "music/InstrumentDB.h"
#include "playback/RTSongRenderer.h"
#include "playback/SoundFontImage.h"
#include "playback/SoundFontManager.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"
#include "playback/VstTestSupport.h"
#include "ui/containers/UIList.h"
#include "ui/containers/UIListItem.h"
#include "ui/containers/UITabGroup.h"
#include "ui/controls/UIMenuField.h"
#include "ui/core/UITheme.h"
#include "ui/core/UIToolkitServices.h"

#include "EditorCommands.h"
#include "SoundTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32 kScanSoundFonts = FourCC('S', 'F', '2', 's');
constexpr uint32 kSoundFontFolderChosen = FourCC('S', 'F', '@', '!');
constexpr uint32 kSoundFontChosen = FourCC('S', 'F', '@', '2');
constexpr uint32 kRemoveSoundFonts = FourCC('S', 'F', 'R', 'e');
constexpr uint32 kPluginWithOptionsChosen = FourCC('V', 'S', '@', '3');
constexpr uint32 kPluginFolderChosen = FourCC('V', 'S', '@', '!');
constexpr uint32 kRemovePlugins = FourCC('V', 'S', 'R', 'e');
constexpr uint32 kProgramChanged = FourCC('V', 's', 't', 'P');

// The lines the please-wait windows showed, in order, as "line:text".
std::mutex sWaitLock;
std::vector<std::string> sWaitTexts;

void RecordWaitText(const PleaseWaitWindow*, int32 line, const char* text)
{
	std::lock_guard<std::mutex> hold(sWaitLock);
	sWaitTexts.push_back(std::to_string(line) + ":" + text);
}

// How the option window is answered when it shows: the boxes to click, then OK or Cancel.
struct OptionAnswer {
	std::vector<uint32> boxes;
	bool ok = false;
	// Whether the editor window's looper lock was free while the window waited.
	std::atomic<bool> editorFree{false};
	EditorWindow* editor = nullptr;
};
OptionAnswer* sAnswer = nullptr;

void AnswerOptions(UIWindow* window)
{
	// From the editor's looper thread, which waits in the window: the answer comes from
	// another thread, as the user's would.
	std::thread([window] {
		OptionAnswer* answer = sAnswer;
		if (answer->editor->Window()->Lock()) {
			answer->editorFree.store(true);
			answer->editor->Window()->Unlock();
		}
		for (uint32 box : answer->boxes) {
			PMessage click(box);
			click.AddInt32("state", box == FourCC('1', 'i', 'n', 's') ? 1 : 0);
			(void)window->PostMessage(&click);
		}
		(void)window->PostWhat(
			answer->ok ? FourCC('O', 'K', '!', '!') : FourCC('C', 'a', 'n', 'c'));
	}).detach();
}

PMessage Chosen(uint32 what, const std::string& path)
{
	PMessage reply(what);
	reply.AddInt32("result", 0);
	reply.AddString("fullpathandfile", path.c_str());
	reply.AddString("paneldirectory", fs::path(path).parent_path().c_str());
	return reply;
}

class EditorLibrariesTest : public testing::Test {
protected:
	void SetUp() override
	{
		{
			std::lock_guard<std::mutex> hold(sWaitLock);
			sWaitTexts.clear();
		}
		SetPleaseWaitTextHook(RecordWaitText);
		// The plug-in host outlives each program: what an earlier test of this process
		// registered goes first.
		if (VstHost* host = VstHost::Existing())
			host->RemovePluginByName(TestInstrumentPath().c_str());
		ASSERT_TRUE(fProgram.Start());
		fEditor = fProgram.Editor();
		EditorWindowTestAccess::SetApplicationLooper(fEditor, &fApplication);
		// The settings page's lists, as the page will hold them.
		UIWindow* window = fEditor->Window();
		RunOnLooper(window, [&] {
			UIHierarchyLocker locker(window);
			for (const char* name : {"SF2list", "VSTlist"})
				fEditor->Mixer().Column()->AddChild(
					new UIList(PRect(0, 0, 200, 100), name, 0, nullptr));
		});
	}
	void TearDown() override
	{
		SetPleaseWaitTextHook(nullptr);
		SetVSTiOptionWindowHook(nullptr);
		PushAlertAnswer(1);
	}

	std::vector<std::string> WaitTexts()
	{
		std::lock_guard<std::mutex> hold(sWaitLock);
		return sWaitTexts;
	}

	UIList* List(const char* name)
	{
		return dynamic_cast<UIList*>(fEditor->Window()->FindElement(name));
	}
	std::vector<std::string> RowPaths(const char* name)
	{
		std::vector<std::string> paths;
		UIHierarchyLocker locker(fEditor->Window());
		UIList* list = List(name);
		for (int32 i = 0; list != nullptr && i < list->CountItems(); i++)
			paths.push_back(static_cast<const char*>(list->ItemAt(i)->Data()));
		return paths;
	}
	void Select(const char* name, const std::vector<std::string>& paths)
	{
		RunOnLooper(fEditor->Window(), [&] {
			UIHierarchyLocker locker(fEditor->Window());
			UIList* list = List(name);
			for (int32 i = 0; i < list->CountItems(); i++) {
				for (const std::string& path : paths) {
					if (path == static_cast<const char*>(list->ItemAt(i)->Data()))
						list->SelectItemAt(i);
				}
			}
		});
	}

	// The preview page's chord instrument chooser, its menu built now.
	void AddChooser()
	{
		UIWindow* window = fEditor->Window();
		RunOnLooper(window, [&] {
			UIHierarchyLocker locker(window);
			fChooser = new UIInstrumentController(PRect(0, 0, 240, 64), "chord_preview",
				"Chord Preview:", 0, nullptr, -1, nullptr);
			fEditor->Mixer().Column()->AddChild(fChooser);
		});
	}
	// Whether the chooser's source menu offers the entry: the instrument menus follow the
	// libraries.
	bool ChooserOffers(const std::string& label)
	{
		UIHierarchyLocker locker(fEditor->Window());
		const PMenu* menu = fChooser->SourceMenu()->Menu();
		for (int32 i = 0; i < menu->CountItems(); i++) {
			if (menu->ItemAt(i)->Label() != nullptr && label == menu->ItemAt(i)->Label())
				return true;
		}
		return false;
	}

	std::string MakeFont(const std::string& path, const char* name,
		const std::vector<SoundFontPresetEntry>& presets)
	{
		std::vector<int16> tone(480, 4000);
		std::vector<uint8> image;
		EXPECT_TRUE(BuildSoundFontImage(name, presets.data(), (int32)presets.size(), tone.data(),
			(int32)tone.size(), 48000, &image));
		fs::create_directories(fs::path(path).parent_path());
		std::ofstream(path, std::ios::binary)
			.write((const char*)image.data(), (std::streamsize)image.size());
		return path;
	}

	std::string Database(const std::string& leaf) const
	{
		return fProgram.Folder() + "/DB/" + leaf;
	}

	MessageCatcher fApplication;
	HeadlessProgram fProgram;
	EditorWindow* fEditor = nullptr;
	UIInstrumentController* fChooser = nullptr;
};

}  // namespace

TEST_F(EditorLibrariesTest, AScannedFolderOfSoundFontsShowsItsProgressAndItsInstruments)
{
	const std::string folder = fProgram.Folder() + "/fonts";
	const std::string pads =
		MakeFont(folder + "/Pads.sf2", "Pads", {{"Warm Pad", 0, 0}, {"Cold Pad", 1, 0}});
	const std::string bass = MakeFont(folder + "/deep/Bass.SF2", "Bass", {{"Deep Bass", 0, 0}});
	const std::string keys = MakeFont(folder + "/deep/er/Keys.sf2", "Keys", {{"Keys", 0, 0}});
	SoundFontManager* synth = SoundFontManager::Instance();
	const int32 banks = synth->CountBanks();
	AddChooser();

	// The folder panel's answer arrives as the reply message.
	UIFilePanelAnswer answer;
	answer.result = 0;
	answer.path = folder;
	PushFilePanelAnswer(answer);
	Dispatch(fEditor, kScanSoundFonts);
	// The scan adds the banks in the window's handler: counted under its lock.
	ASSERT_TRUE(WaitUntil([&] {
		if (!fEditor->Window()->Lock())
			return false;
		const bool added = synth->CountBanks() == banks + 3;
		fEditor->Window()->Unlock();
		return added;
	}));
	Dispatch(fEditor, FourCC('s', 'y', 'n', 'c'));
	EXPECT_STREQ(EditorWindowTestAccess::Prefs(fEditor).sf2dir, folder.c_str());

	const std::vector<std::string> texts = WaitTexts();
	ASSERT_GE(texts.size(), 9u);
	EXPECT_EQ(texts[0], "0:Scanning Directories for Soundfonts");
	EXPECT_EQ(texts[1], "1:Please wait...");
	EXPECT_EQ(texts[2], "1:3 soundfonts found");
	EXPECT_NE(std::find(texts.begin(), texts.end(), "1:4 presets found in 3 soundfonts "),
		texts.end());
	const auto adding =
		std::find(texts.begin(), texts.end(), "0:Adding Soundfonts Presets             ");
	ASSERT_NE(adding, texts.end());
	std::vector<std::string> loaded(adding + 1, texts.end());
	std::sort(loaded.begin(), loaded.end());
	EXPECT_EQ(loaded, (std::vector<std::string>{"1:Bass.SF2", "1:Keys.sf2", "1:Pads.sf2"}));

	EXPECT_NE(gInstrumentDB->FindInstrument("Pads.sf2", "Cold Pad"), nullptr);
	EXPECT_NE(gInstrumentDB->FindInstrument("Bass.SF2", "Deep Bass"), nullptr);
	EXPECT_NE(gInstrumentDB->FindInstrument("Keys.sf2", "Keys"), nullptr);
	EXPECT_EQ(RowPaths("SF2list").size(), (size_t)banks + 3);
	EXPECT_TRUE(ChooserOffers("SF2: Pads.sf2"));

	// Again: the instrument files stay as they were and nothing is listed twice; nor is a
	// font added that the list holds already.
	const auto written = fs::last_write_time(Database("Pads.sf2.mvINST"));
	Dispatch(fEditor, Chosen(kSoundFontFolderChosen, folder));
	Dispatch(fEditor, Chosen(kSoundFontChosen, pads));
	EXPECT_EQ(fs::last_write_time(Database("Pads.sf2.mvINST")), written);
	EXPECT_EQ(synth->CountBanks(), banks + 3);

	// Two removed at once: their banks and instruments go, the files stay.
	Select("SF2list", {pads, bass});
	Dispatch(fEditor, kRemoveSoundFonts);
	EXPECT_EQ(synth->CountBanks(), banks + 1);
	EXPECT_EQ(gInstrumentDB->FindInstrument("Pads.sf2", "Cold Pad"), nullptr);
	EXPECT_EQ(gInstrumentDB->FindInstrument("Bass.SF2", "Deep Bass"), nullptr);
	EXPECT_NE(gInstrumentDB->FindInstrument("Keys.sf2", "Keys"), nullptr);
	EXPECT_EQ(RowPaths("SF2list").size(), (size_t)banks + 1);
	EXPECT_FALSE(ChooserOffers("SF2: Pads.sf2"));
	EXPECT_TRUE(ChooserOffers("SF2: Keys.sf2"));
	EXPECT_TRUE(fs::exists(pads));
	EXPECT_TRUE(fs::exists(Database("Pads.sf2.mvINST")));
}

// The whole sequence of the scan's please-wait lines, in order: the opening pair, the number of
// fonts found, the presets counted after each font, the adding line and the name of each font
// added; a broken font and a file of another kind are not added.
TEST_F(EditorLibrariesTest, AScansPleaseWaitLinesComeInOrderAndABrokenFontIsLeftOut)
{
	const std::string folder = fProgram.Folder() + "/mixed";
	const std::string pads =
		MakeFont(folder + "/Pads.sf2", "Pads", {{"Warm Pad", 0, 0}, {"Cold Pad", 1, 0}});
	std::ofstream(folder + "/Broken.sf2", std::ios::binary) << "RIFF not a SoundFont";
	std::ofstream(folder + "/notes.txt") << "not a font";
	SoundFontManager* synth = SoundFontManager::Instance();
	const int32 banks = synth->CountBanks();

	Dispatch(fEditor, Chosen(kSoundFontFolderChosen, folder));
	// The broken font is not counted among the fonts found.
	EXPECT_EQ(WaitTexts(),
		(std::vector<std::string>{"0:Scanning Directories for Soundfonts", "1:Please wait...",
			"1:1 soundfonts found", "1:2 presets found in 1 soundfonts ",
			"0:Adding Soundfonts Presets             ", "1:Pads.sf2"}));

	EXPECT_EQ(synth->CountBanks(), banks + 1);
	EXPECT_NE(gInstrumentDB->FindInstrument("Pads.sf2", "Warm Pad"), nullptr);
	const std::vector<std::string> listed = RowPaths("SF2list");
	EXPECT_EQ(listed.size(), (size_t)banks + 1);
	EXPECT_NE(std::find(listed.begin(), listed.end(), pads), listed.end());
	EXPECT_FALSE(fs::exists(Database("Broken.sf2.mvINST")));
}

// A damaged SoundFont added from the settings page is refused with a message that names it.
TEST_F(EditorLibrariesTest, ADamagedSoundFontIsRefusedByName)
{
	const std::string broken = fProgram.Folder() + "/Broken.sf2";
	std::ofstream(broken, std::ios::binary) << "RIFF not a SoundFont";
	SoundFontManager* synth = SoundFontManager::Instance();
	const int32 banks = synth->CountBanks();
	const std::string refusal =
		"The SoundFont \"Broken.sf2\" could not be read:\nit is damaged or is no SoundFont.";

	Dispatch(fEditor, Chosen(kSoundFontChosen, broken));
	EXPECT_EQ(fEditor->LastPopupText(), refusal);
	EXPECT_EQ(synth->CountBanks(), banks);
	EXPECT_FALSE(fs::exists(Database("Broken.sf2.mvINST")));
}

TEST_F(EditorLibrariesTest, ADroppedSoundFontJoinsTheLibraryAndTheStatusLineSaysSo)
{
	const std::string folder = fProgram.Folder() + "/fonts";
	const std::string pads =
		MakeFont(folder + "/Pads.sf2", "Pads", {{"Warm Pad", 0, 0}, {"Cold Pad", 1, 0}});
	const std::string broken = folder + "/Broken.sf2";
	std::ofstream(broken, std::ios::binary) << "RIFF not a SoundFont";
	SoundFontManager* synth = SoundFontManager::Instance();
	const int32 banks = synth->CountBanks();
	AddChooser();
	auto drop = [&](const std::string& file) {
		PMessage dropped(UI_MSG_FILES_DROPPED);
		dropped.AddString("file", file.c_str());
		Dispatch(fEditor, dropped);
		Dispatch(fEditor, FourCC('s', 'y', 'n', 'c'));
		char text[512];
		fEditor->GetStatusText(text, sizeof(text));
		return std::string(text);
	};
	// The page stays where it was: the settings page that would show the library is empty.
	const int32 page = fEditor->MainTabGroup()->SelectedIndex();
	EXPECT_EQ(drop(pads), "SoundFont added to the library: Pads.sf2");
	EXPECT_EQ(fEditor->MainTabGroup()->SelectedIndex(), page);
	EXPECT_EQ(synth->CountBanks(), banks + 1);
	EXPECT_NE(gInstrumentDB->FindInstrument("Pads.sf2", "Cold Pad"), nullptr);
	EXPECT_TRUE(ChooserOffers("SF2: Pads.sf2"));
	EXPECT_EQ(RowPaths("SF2list").back(), pads);
	// Again: nothing more; a file that is no SoundFont is refused.
	EXPECT_EQ(drop(pads), "The SoundFont is in the library already: Pads.sf2");
	EXPECT_EQ(drop(broken), "The SoundFont could not be read: Broken.sf2");
	EXPECT_EQ(synth->CountBanks(), banks + 1);
}

TEST_F(EditorLibrariesTest, APluginScanRegistersTheInstrumentsAndRefusesEffectsAndBrokenFiles)
{
	const std::string folder = fProgram.Folder() + "/plugins";
	fs::create_directories(folder + "/more");
	struct Entry {
		std::string source;
		std::string leaf;
		bool instrument;
	};
	std::vector<Entry> entries = {
		{TestInstrumentPath(), "melvanta_test_instrument.so", true},
		{TestPluginPath("melvanta_test_instrument_crash_load"), "more/crashes.so", false},
		{TestPluginPath("melvanta_test_instrument_no_entry"), "no_entry.so", false},
		{TestPluginPath("melvanta_test_threaded_effect"), "more/effect.so", false},
	};
	// Debian's plug-ins when they are installed: a synthesizer and an effect.
	if (fs::exists("/usr/lib/vst/Kars-vst.so"))
		entries.push_back({"/usr/lib/vst/Kars-vst.so", "Kars-vst.so", true});
	if (fs::exists("/usr/lib/vst/3BandEQ-vst.so"))
		entries.push_back({"/usr/lib/vst/3BandEQ-vst.so", "more/3BandEQ-vst.so", false});
	for (const Entry& entry : entries)
		fs::copy_file(entry.source, folder + "/" + entry.leaf);
	std::ofstream(folder + "/notes.txt") << "not a plug-in";

	VstHost* host = VstHost::Existing();
	ASSERT_NE(host, nullptr);
	const int32 before = host->CountPlugins();
	AddChooser();
	Dispatch(fEditor, Chosen(kPluginFolderChosen, folder));
	EXPECT_STREQ(EditorWindowTestAccess::Prefs(fEditor).vstidir, folder.c_str());
	int32 instruments = 0;
	for (const Entry& entry : entries) {
		SCOPED_TRACE(entry.leaf);
		const std::string path = folder + "/" + entry.leaf;
		EXPECT_EQ(host->FindPlugin(path.c_str()) >= 0, entry.instrument);
		const std::string file = fs::path(path).filename();
		EXPECT_EQ(gInstrumentDB->GetInstrumentInGroup(file.c_str(), 0) != nullptr,
			entry.instrument);
		instruments += entry.instrument ? 1 : 0;
	}
	EXPECT_EQ(host->CountPlugins(), before + instruments);
	EXPECT_EQ(RowPaths("VSTlist").size(), (size_t)(before + instruments));
	EXPECT_TRUE(ChooserOffers("VSTi: melvanta_test_instrument.so"));
	// Refused files are loaded in no instance of this process, and no alert was sent.
	EXPECT_EQ(host->CountInstances(), 0);
	EXPECT_EQ(fApplication.Count(), 0u);
	// The registry is stored with the settings at once.
	PMessage stored;
	EXPECT_EQ(App::Settings()->FindMessage("vstiplugins", &stored), P_OK);

	const std::string test = folder + "/melvanta_test_instrument.so";
	Select("VSTlist", {test});
	Dispatch(fEditor, kRemovePlugins);
	EXPECT_LT(host->FindPlugin(test.c_str()), 0);
	EXPECT_EQ(gInstrumentDB->GetInstrumentInGroup("melvanta_test_instrument.so", 0), nullptr);
	EXPECT_EQ(RowPaths("VSTlist").size(), (size_t)(before + instruments - 1));
	EXPECT_FALSE(ChooserOffers("VSTi: melvanta_test_instrument.so"));
}

TEST_F(EditorLibrariesTest, TheOptionWindowAsksOnlyItsCallerAndCancelLeavesNothing)
{
	TestPluginHandle plugin;
	ASSERT_NE(plugin.Get(), nullptr);
	const std::string path = TestInstrumentPath();
	VstHost* host = VstHost::Existing();
	OptionAnswer answer;
	answer.editor = fEditor;
	sAnswer = &answer;
	SetVSTiOptionWindowHook(AnswerOptions);

	// Cancel after changing both boxes: nothing registered, no instance left.
	answer.boxes = {FourCC('1', 'i', 'n', 's'), FourCC('o', 'v', 'e', 'r')};
	answer.ok = false;
	Dispatch(fEditor, Chosen(kPluginWithOptionsChosen, path));
	EXPECT_TRUE(answer.editorFree.load());
	EXPECT_LT(host->FindPlugin(path.c_str()), 0);
	EXPECT_EQ(host->CountInstances(), 0);
	EXPECT_FALSE(fs::exists(Database("melvanta_test_instrument.so.mvINST")));

	// OK with one instance for every channel: the new instrument file says so.
	answer.boxes = {FourCC('1', 'i', 'n', 's')};
	answer.ok = true;
	Dispatch(fEditor, Chosen(kPluginWithOptionsChosen, path));
	EXPECT_GE(host->FindPlugin(path.c_str()), 0);
	EXPECT_EQ(host->CountInstances(), 0);
	std::ifstream file(Database("melvanta_test_instrument.so.mvINST"));
	const std::string text((std::istreambuf_iterator<char>(file)),
		std::istreambuf_iterator<char>());
	EXPECT_NE(text.find("create_new_instance=0;"), std::string::npos) << text;
	EXPECT_NE(gInstrumentDB->GetInstrumentInGroup("melvanta_test_instrument.so", 0), nullptr);

	// Registered already: refused with the popup, the window never shows.
	answer.editorFree.store(false);
	Dispatch(fEditor, Chosen(kPluginWithOptionsChosen, path));
	EXPECT_FALSE(answer.editorFree.load());
	EXPECT_TRUE(HasLayerText(fEditor->Window(), "VSTi plug-in load error!"));
	sAnswer = nullptr;
}

TEST_F(EditorLibrariesTest, APresetChosenInsideThePluginBecomesItsTracksInstrument)
{
	TestPluginHandle plugin;
	ASSERT_NE(plugin.Get(), nullptr);
	const std::string path = TestInstrumentPath();
	VstHost* host = VstHost::Existing();
	// The window's handler that takes the plug-in library's scan reads the registry and the
	// instrument database's views: the test registers and imports under its lock.
	ASSERT_TRUE(fEditor->Window()->Lock());
	const bool registered = host->AddPlugin(path.c_str(), nullptr, nullptr, nullptr);
	const int32 imported =
		registered ? gInstrumentDB->ImportInstrumentFile(path.c_str(), false) : 0;
	fEditor->Window()->Unlock();
	ASSERT_TRUE(registered);
	ASSERT_EQ(imported, 1);
	const Instrument* pad =
		gInstrumentDB->FindInstrument("melvanta_test_instrument.so", "Warm Pad");
	ASSERT_NE(pad, nullptr);
	// An instrument chooser in the window listens for its own instances' program changes only.
	AddChooser();
	VstInstance* instance = nullptr;
	int32 track = -1;
	{
		SongLock song(fEditor);
		Track* added = song.Song()->AddTrack(pad);
		track = added->ID();
		instance = added->GetInstrumentRecord()->GetVstInstance();
		fEditor->SongPlayer()->CompositionChanged();
	}
	ASSERT_NE(instance, nullptr);

	PMessage changed(kProgramChanged);
	changed.AddPointer("vsti", instance);
	instance->SetProgram(2);
	const int32 versions = TheHistory().CountVersions();
	Dispatch(fEditor, changed);
	// The same program told again changes nothing more.
	Dispatch(fEditor, changed);
	{
		SongLock song(fEditor);
		EXPECT_STREQ(song.Song()->FindTrackByID(track)->GetInstrument()->fName, "Init");
	}
	EXPECT_EQ(TheHistory().CountVersions(), versions + 1);

	// A program without a preset of the plug-in's group leaves the track as it is.
	instance->SetProgram(1);
	Dispatch(fEditor, changed);
	SongLock song(fEditor);
	EXPECT_STREQ(song.Song()->FindTrackByID(track)->GetInstrument()->fName, "Init");
	EXPECT_EQ(TheHistory().CountVersions(), versions + 1);
}

TEST_F(EditorLibrariesTest, ValueSettersWriteOnlyTheEditorsSettings)
{
	EditorPreferences& prefs = EditorWindowTestAccess::Prefs(fEditor);
	prefs.pe_color_notes = 6;
	PMessage toggle(FourCC('#', 'i', '3', '2'));
	toggle.AddPointer("ptr", &prefs.pe_color_notes);
	toggle.AddInt32("value", 1);
	Dispatch(fEditor, toggle);
	EXPECT_EQ(prefs.pe_color_notes, 7);
	Dispatch(fEditor, toggle);
	EXPECT_EQ(prefs.pe_color_notes, 6);

	PMessage store(FourCC('!', 'i', '3', '2'));
	store.AddPointer("ptr", &prefs.pe_color_notes);
	store.AddInt32("state", 3);
	Dispatch(fEditor, store);
	EXPECT_EQ(prefs.pe_color_notes, 3);

	// Anything that is not one of the integer settings is left alone.
	int32 outside = 11;
	for (void* pointer : {(void*)&outside, (void*)&prefs.sf2_gain, (void*)prefs.midiin}) {
		PMessage stray(FourCC('!', 'i', '3', '2'));
		stray.AddPointer("ptr", pointer);
		stray.AddInt32("value", 0);
		Dispatch(fEditor, stray);
	}
	EXPECT_EQ(outside, 11);
	EXPECT_GT(prefs.sf2_gain, 0.0f);

	Context* root = fEditor->RootContext();
	root->SetInt32("panelinanimation", 5);
	Dispatch(fEditor, FourCC('!', 'F', 'a', 'd'));
	EXPECT_EQ(root->GetInt32("panelinanimation", 0), 5);
	PMessage fade(FourCC('!', 'F', 'a', 'd'));
	fade.AddInt32("value", 400000);
	Dispatch(fEditor, fade);
	EXPECT_EQ(root->GetInt32("panelinanimation", 0), 400000);
	EXPECT_EQ(root->GetInt32("paneloutanimation", 0), 400000);
}

TEST_F(EditorLibrariesTest, AThemeExportedAndImportedComesBackAndADamagedOneIsRefused)
{
	UIWindow* window = fEditor->Window();
	const auto themeValues = [&] {
		PMessage message;
		EXPECT_EQ(WriteWindowTheme(window, &message), P_OK);
		std::vector<int32> values;
		for (const char* key : {"uibase", "uibutn", "uiedgc", "uiedge", "uicorn", "uibtxt",
				 "uiwork", "uibshd", "uilist", "uilsel"})
			values.push_back(message.GetInt32(key));
		return values;
	};
	PMessage preset(FourCC('T', 'h', 'e', 'm'));
	preset.AddString("theme", "Blue Sky");
	Dispatch(fEditor, preset);
	const std::vector<int32> blue = themeValues();

	Dispatch(fEditor, FourCC('T', 'h', 'm', 'E'));
	ASSERT_TRUE(WaitUntil([&] { return fApplication.Count() == 1; }));
	EXPECT_EQ(fApplication.Messages()[0].what, FourCC('s', 'a', 'v', 'e'));
	EXPECT_STREQ(fApplication.Messages()[0].GetString("fname"), "MyTheme.mvUI");
	const std::string path = fProgram.Folder() + "/MyTheme.mvUI";
	PMessage exported(FourCC('T', 'h', 'm', 'e'));
	exported.AddString("file", path.c_str());
	Dispatch(fEditor, exported);
	ASSERT_TRUE(fs::exists(path));

	preset.ReplaceString("theme", "Very Dark 2");
	Dispatch(fEditor, preset);
	EXPECT_NE(themeValues(), blue);
	PMessage imported(FourCC('T', 'h', 'm', 'i'));
	imported.AddString("file", path.c_str());
	Dispatch(fEditor, imported);
	EXPECT_EQ(themeValues(), blue);

	// Not a message, a folder, a message that holds no theme, or one whose corners the toolkit
	// cannot draw: refused with a word, the theme kept.
	const std::string junk = fProgram.Folder() + "/junk.mvUI";
	std::ofstream(junk) << "this is no theme";
	PMessage hostile(FourCC('T', 'h', 'e', 'm'));
	hostile.AddInt32("uicorn", 1000000);
	PMessage unrelated(FourCC('x', 'x', 'x', 'x'));
	unrelated.AddString("hello", "world");
	const auto write = [&](const std::string& leaf, const PMessage& message) {
		const std::string file = fProgram.Folder() + "/" + leaf;
		std::vector<uint8> bytes(message.FlattenedSize());
		EXPECT_EQ(message.Flatten(bytes.data(), bytes.size()), P_OK);
		std::ofstream(file, std::ios::binary)
			.write((const char*)bytes.data(), (std::streamsize)bytes.size());
		return file;
	};
	const std::pair<std::string, std::string> refused[] = {
		{junk, "The theme file could not be read:\n" + junk},
		{fProgram.Folder(), "The theme file could not be read:\n" + fProgram.Folder()},
		{write("other.mvUI", unrelated),
			"This is not a theme file:\n" + fProgram.Folder() + "/other.mvUI"},
		{write("corner.mvUI", hostile),
			"This is not a theme file:\n" + fProgram.Folder() + "/corner.mvUI"},
	};
	for (const auto& [file, popup] : refused) {
		imported.ReplaceString("file", file.c_str());
		Dispatch(fEditor, imported);
		EXPECT_TRUE(HasLayerText(window, popup)) << popup;
		EXPECT_EQ(themeValues(), blue) << file;
	}
}
