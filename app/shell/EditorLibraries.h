// The editor window's libraries: the SoundFont and plug-in lists of the settings page with the
// file panel that adds to them and the scans behind a please-wait window, and the plug-in
// library of the standard folders, scanned on a thread of its own from the start on.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/PTypes.h"

class EditorWindow;
class PMessage;
class PluginLibrary;
class UIFilePanel;

// Made with the window and deleted with it; window looper thread.
class EditorLibraries {
public:
	explicit EditorLibraries(EditorWindow& editor);
	~EditorLibraries();

	EditorLibraries(const EditorLibraries&) = delete;
	EditorLibraries& operator=(const EditorLibraries&) = delete;

	// The settings page's library commands, posted to the editor window, which passes them
	// here: a scan of a SoundFont folder, a SoundFont added, the selected ones removed, the same
	// for plug-ins (added plainly or with options).
	static constexpr uint32 kScanSoundFonts = FourCC('S', 'F', '2', 's');
	static constexpr uint32 kAddSoundFont = FourCC('S', 'F', 'A', 'd');
	static constexpr uint32 kRemoveSoundFonts = FourCC('S', 'F', 'R', 'e');
	static constexpr uint32 kAddPlugin = FourCC('V', 'S', 'A', 'd');
	static constexpr uint32 kAddPluginWithOptions = FourCC('V', 'S', 'A', 's');
	static constexpr uint32 kScanPlugins = FourCC('V', 'S', 'S', 'c');
	static constexpr uint32 kRemovePlugins = FourCC('V', 'S', 'R', 'e');
	// The replies of the file panels those commands open (int32 "result", 0 when a path was
	// chosen; string "fullpathandfile").
	static constexpr uint32 kSoundFontFolderChosen = FourCC('S', 'F', '@', '!');
	static constexpr uint32 kSoundFontChosen = FourCC('S', 'F', '@', '2');
	static constexpr uint32 kPluginChosen = FourCC('V', 'S', '@', '2');
	static constexpr uint32 kPluginWithOptionsChosen = FourCC('V', 'S', '@', '3');
	static constexpr uint32 kPluginFolderChosen = FourCC('V', 'S', '@', '!');
	// The unique id of the one plug-in that comes with a support notice (not a message code).
	static constexpr uint32 kNoticePluginId = FourCC('N', 'i', 'R', '5');

	// The settings page's library commands, their panels' replies and the plug-in library's
	// 'VSlr'; false for a what code of another family.
	bool HandleMessage(PMessage* message);
	// The panel a library command opened, closed unanswered; before the window goes.
	void ClosePanel();

	// The settings page's SoundFont and plug-in lists ("SF2list", "VSTlist"), refilled from the
	// synthesizer's banks and the plug-in registry when the page has them.
	void BuildSoundFontList();
	void BuildPluginList();

	// #pragma mark - the plug-in library (EditorLibrariesScan.cpp)

	// The registry with the plug-ins earlier starts registered, their instruments and the
	// plug-in processing in the engine: before the previews and the composition load.
	void StartPluginHost();
	// The scan of the standard folders starts; the status line tells when it is ready.
	void StartPluginLibrary();
	// The scan ends before the window goes: it posts to the window.
	void StopPluginLibrary();
	// What the status line says of the plug-in library; empty before its scan. Any thread: the
	// start's thread and the application's write the status line too.
	std::string PluginStatus() const;

private:
	void _ShowPanel(uint32 mode, const char* title, const char* filter, uint32 reply,
		const char* folder);
	void _ScanSoundFonts(PMessage* message);
	void _AddSoundFont(PMessage* message);
	bool _AddSoundFontFile(const char* path);
	void _RefuseSoundFont(const char* path);
	void _RemoveSoundFonts();
	void _AddPlugin(PMessage* message);
	void _AddPluginWithOptions(PMessage* message);
	void _ScanPlugins(PMessage* message);
	void _RemovePlugins();
	void _TakePluginLibrary();
	void _SetPluginStatus(const char* text);

	EditorWindow& fEditor;
	// The file panel open for a library command, and the paths the rows of the lists point at.
	std::unique_ptr<UIFilePanel> fPanel;
	std::vector<std::string> fSoundFontRowPaths;
	std::vector<std::string> fPluginRowPaths;
	// The plug-in library's scan, and what the status line says of it.
	std::unique_ptr<PluginLibrary> fPluginLibrary;
	mutable std::mutex fPluginStatusLock;
	std::string fPluginStatus;
};
