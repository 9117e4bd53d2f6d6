// The MIDI import's context, "midiimporter": the recent MIDI files the file inspector lists
// ("Recents" in its state, kept in the settings). The page that analyses a MIDI file into a
// song is not built: a file handed to the import only joins the recents, and the status line
// says so.
#pragma once

#include "framework/PContext.h"

constexpr const char* kMidiImportContextName = "midiimporter";
// The recents kept, newest first.
constexpr int32 kMaxRecentMidiFiles = 10;

// The editor window's looper thread (the context has no looper of its own).
class MidiImportContext : public Context {
public:
	explicit MidiImportContext(Context* parent);

	// A MIDI file to import, posted to the context (one of the recents chosen again comes as
	// kMidiImportOpenRecent, EditorCodes.h): the file joins the recents.
	static constexpr uint32 kOpenFile = FourCC('O', 'p', 'e', 'n');  // string "file"
	// The editor window's MIDI import command asks the context for a file to import; no handler
	// of the context answers it yet.
	static constexpr uint32 kBrowseMidi = FourCC('B', 'r', 'o', 'w');

	// 'Open' with "file" and 'OpRe' with "path": the file joins the recents.
	bool MessageReceived(PMessage* message) override;

	// Puts the file at the top of the recents ("info" its name, "info2" its track count,
	// "info3" its folder, "path", "date" now), in place of an entry of the same path. False,
	// with the list unchanged, for what is not a readable regular file with a MIDI header.
	bool AddRecent(const char* path);
	// The recents, the newest first; empty without any.
	void CopyRecents(PMessage* list);
};
