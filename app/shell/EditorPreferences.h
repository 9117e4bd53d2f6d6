// The editor's mirror of the settings file: every setting the editor and its pages keep, with
// its key and its default, read and written as one table.
#pragma once

#include <cstddef>

#include "framework/PMessage.h"
#include "framework/PRect.h"
#include "framework/PTypes.h"

class PPreferenceFile;

constexpr size_t kPreferenceNameSize = 128;
constexpr size_t kPreferencePathSize = 1024;
constexpr size_t kPreferenceVersionSize = 16;
constexpr size_t kComposerSize = 256;
// The connections of the program's JACK ports the user made (PlatJackPatch's text), kept in the
// settings beside the table's keys.
constexpr const char* kJackPatchKey = "jackpatch";

// A plug-in state block stored in the settings ('RAWT'); owned.
struct PreferenceData {
	uint8* data;
	int32 size;
};

// Plain fields only: the key table addresses them by offset. Names follow the settings keys.
struct EditorPreferences {
	// Devices
	char midiin[kPreferenceNameSize];
	char midiout[kPreferenceNameSize];
	char hostapi[kPreferenceNameSize];
	char audiodevice[kPreferenceNameSize];
	int32 asiochannel;
	int32 samplerate;  // 0: the device's own
	int32 millisecs;   // 0: the default buffer length
	int32 audiomidilatency;

	// Preview instruments: chord, scale, rhythm, bass.
	char chordpreviewinstrument[kPreferenceNameSize];
	char scalepreviewinstrument[kPreferenceNameSize];
	char rhythmpreviewinstrument[kPreferenceNameSize];
	char basspreviewinstrument[kPreferenceNameSize];
	char chordpreviewgroup[kPreferenceNameSize];
	char scalepreviewgroup[kPreferenceNameSize];
	char rhythmpreviewgroup[kPreferenceNameSize];
	char basspreviewgroup[kPreferenceNameSize];
	float chordpreviewgain;
	float scalepreviewgain;
	float rhythmpreviewgain;
	float basspreviewgain;
	int32 chordpreviewoptions;
	int32 scalepreviewoptions;
	int32 basslowestnote;

	// Song editor
	int32 transpose_mode;
	int32 move_mode;
	int32 resize_mode;
	int32 snap;
	int32 grid;
	int32 rgrid;
	int32 start_timecode;
	int32 overlap;
	int32 snapcursor;
	int32 useappsnap4frag;
	int32 deselect_other_phrases;
	int32 trkhdr_theme;
	int32 noteheight2;
	int32 disablescrl;
	int32 autohide;

	// Synthesizer and engine
	float sf2_gain;
	int32 sf2_reverb;
	int32 sf2_chorus;
	int32 sf2_1;
	int32 sf2_2;
	int32 sf2usercpiano;
	float master_gain;
	int32 setGM;
	int32 enablepreview;
	int32 notepreview;
	int32 phrasepreview;

	// Phrase editor
	int32 pesnap;
	int32 pegrid;
	int32 pebeatwidthoption;
	int32 penoteheightoption;
	int32 pe_chord_color_option;
	int32 pe_chord_show_all_notes_option;
	int32 pe_chord_sort_option;
	int32 pe_chord_count_option;
	int32 pe_show_parameters;
	int32 pe_play_chords;
	int32 pe_play_n_times_option;
	int32 pe_auto_extend_phrase;
	int32 pe_color_notes;
	int32 pe_show_all_keyboard_notes;
	int32 pe_shade_chord_notes;
	int32 pe_shade_scale_notes;
	int32 pe_algo;
	int32 pe_previewchd;
	int32 pe_repeatphr;
	int32 PEnoteoff;
	int32 new_chord_naming_convention;

	// Chord palette and chords
	int32 chdp_midiin;
	int32 chdp_preview;
	int32 chdp_color;
	int32 chdp_proot;
	int32 chdp_maxc;
	int32 chdp_maxr;
	int32 userelchd;
	int32 PRPinst;
	int32 CPcolor;
	int32 CPsort;
	int32 CPshowall;
	int32 CPnumchd;
	int32 CPshowhdr;
	int32 CPmode;
	int32 mupal;
	int32 dmuc;
	int32 ALowestBass;

	// MIDI recording
	int32 midiaddtodb;
	int32 midireplace;
	int32 MRECConvert2Par;
	int32 MRECAlgo;
	int32 MRECreplmtc;
	int32 MRECPPAdjustOffset;
	int32 MRECPPConvBPM;
	int32 MRECReplaceChords;
	int32 MRECJoinChords;
	int32 MRECAddQ;
	int32 MRECrecCC;

	// Variations, history, help, files
	int32 varia_apply_at_least_one;
	int32 varia_allow_multiple;
	int32 histvsti;
	int32 enable_help;
	int32 num_recent;
	int32 open_last;
	char last_comp[kComposerSize];
	char vstidir[kPreferencePathSize];
	char sf2dir[kPreferencePathSize];
	char compdir[kPreferencePathSize];
	char audiodir[kPreferencePathSize];
	char lastver[kPreferenceVersionSize];

	// Plug-in states of the previews.
	PreferenceData chordpreviewstate;
	PreferenceData scalepreviewstate;
	PreferenceData rhythmpreviewstate;
	PreferenceData basspreviewstate;
};

// Kinds of the key table.
enum PreferenceKind : int32 {
	kPreferenceInt,
	kPreferenceFloat,
	kPreferenceText,
	kPreferenceData
};

struct PreferenceKey {
	const char* name;
	PreferenceKind kind;
	size_t offset;
	size_t size;  // of a text field
	int32 intDefault;
	float floatDefault;
	const char* textDefault;
};

// The table, in field order; kPreferenceKeyCount entries.
extern const PreferenceKey kPreferenceKeys[];
extern const int32 kPreferenceKeyCount;

// Every field at its default (texts empty unless the table gives one; no data blocks).
void ResetPreferences(EditorPreferences* preferences);
// Reads every key (a missing one takes its default, which the settings file then stores).
// The folder defaults ("vstidir", "sf2dir", "compdir", "audiodir") are the application folder.
void ReadPreferences(PPreferenceFile* settings, const char* applicationFolder,
	EditorPreferences* preferences);
// Writes every key, persistent.
void WritePreferences(const EditorPreferences& preferences, PPreferenceFile* settings);
// Frees the data blocks.
void ReleasePreferenceData(EditorPreferences* preferences);
