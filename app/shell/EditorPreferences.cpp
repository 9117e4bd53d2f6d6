// The editor's settings table: keys, defaults, reading and writing.
#include "EditorPreferences.h"

#include <cstring>
#include <new>

#include "framework/PFile.h"
#include "framework/PPreferenceFile.h"
#include "framework/PStringUtils.h"

// The field names are the settings keys.
#define INT_KEY(field, value) \
	{ \
#field, kPreferenceInt, offsetof(EditorPreferences, field), 0, value, 0.0f, nullptr \
	}
// The zeros and nullptr fill PreferenceKey's members by position, so a change to that struct's
// order has to be made in these macros too. FLOAT_KEY(sf2_gain, 0.4f) becomes {"sf2_gain",
// kPreferenceFloat, its offset, 0, 0, 0.4f, nullptr}.
#define FLOAT_KEY(field, value) \
	{ \
#field, kPreferenceFloat, offsetof(EditorPreferences, field), 0, 0, value, nullptr \
	}
// The size is taken from the field's array, so resizing the array also moves the bound ReadKey
// copies within. A nullptr value stands for the application folder, which is known only at run
// time.
#define TEXT_KEY(field, value) \
	{ \
#field, kPreferenceText, offsetof(EditorPreferences, field), \
			sizeof(EditorPreferences::field), 0, 0.0f, value \
	}
// There is no default to give: without a stored state the field stays an empty block.
#define DATA_KEY(field) \
	{ \
#field, kPreferenceData, offsetof(EditorPreferences, field), 0, 0, 0.0f, nullptr \
	}

// Defaults the program chose where none is prescribed are listed in docs/design.md.
const PreferenceKey kPreferenceKeys[] = {
	TEXT_KEY(midiin, ""),
	TEXT_KEY(midiout, ""),
	TEXT_KEY(hostapi, ""),
	TEXT_KEY(audiodevice, ""),
	INT_KEY(asiochannel, 0),
	INT_KEY(samplerate, 0),
	INT_KEY(millisecs, 0),
	INT_KEY(audiomidilatency, 0),

	TEXT_KEY(chordpreviewinstrument, ""),
	TEXT_KEY(scalepreviewinstrument, ""),
	TEXT_KEY(rhythmpreviewinstrument, ""),
	TEXT_KEY(basspreviewinstrument, ""),
	TEXT_KEY(chordpreviewgroup, ""),
	TEXT_KEY(scalepreviewgroup, ""),
	TEXT_KEY(rhythmpreviewgroup, ""),
	TEXT_KEY(basspreviewgroup, ""),
	FLOAT_KEY(chordpreviewgain, 1.0f),
	FLOAT_KEY(scalepreviewgain, 1.0f),
	FLOAT_KEY(rhythmpreviewgain, 1.0f),
	FLOAT_KEY(basspreviewgain, 1.0f),
	INT_KEY(chordpreviewoptions, 0),
	INT_KEY(scalepreviewoptions, 0),
	INT_KEY(basslowestnote, 36),

	INT_KEY(transpose_mode, 2),
	INT_KEY(move_mode, 0),
	INT_KEY(resize_mode, 1),
	INT_KEY(snap, 64),
	INT_KEY(grid, 256),
	INT_KEY(rgrid, 2),
	INT_KEY(start_timecode, 0),
	INT_KEY(overlap, 2),
	INT_KEY(snapcursor, 0),
	INT_KEY(useappsnap4frag, 0),
	INT_KEY(deselect_other_phrases, 1),
	INT_KEY(trkhdr_theme, 1),
	INT_KEY(noteheight2, 16),
	INT_KEY(disablescrl, 0),
	INT_KEY(autohide, 0),

	FLOAT_KEY(sf2_gain, 0.4f),
	INT_KEY(sf2_reverb, 1),
	INT_KEY(sf2_chorus, 0),
	INT_KEY(sf2_1, 0),
	INT_KEY(sf2_2, 0),
	INT_KEY(sf2usercpiano, 1),
	FLOAT_KEY(master_gain, 1.0f),
	INT_KEY(setGM, 1),
	INT_KEY(enablepreview, 1),
	INT_KEY(notepreview, 255),
	INT_KEY(phrasepreview, 255),

	INT_KEY(pesnap, 64),
	INT_KEY(pegrid, 64),
	INT_KEY(pebeatwidthoption, 2),
	INT_KEY(penoteheightoption, 2),
	INT_KEY(pe_chord_color_option, 0),
	INT_KEY(pe_chord_show_all_notes_option, 0),
	INT_KEY(pe_chord_sort_option, 0),
	INT_KEY(pe_chord_count_option, 0),
	INT_KEY(pe_show_parameters, 1),
	INT_KEY(pe_play_chords, 0),
	INT_KEY(pe_play_n_times_option, 1),
	INT_KEY(pe_auto_extend_phrase, 1),
	INT_KEY(pe_color_notes, 1),
	INT_KEY(pe_show_all_keyboard_notes, 0),
	INT_KEY(pe_shade_chord_notes, 1),
	INT_KEY(pe_shade_scale_notes, 1),
	INT_KEY(pe_algo, 2),
	INT_KEY(pe_previewchd, 1),
	INT_KEY(pe_repeatphr, 1),
	INT_KEY(PEnoteoff, 1),
	INT_KEY(new_chord_naming_convention, 0),

	INT_KEY(chdp_midiin, 1),
	INT_KEY(chdp_preview, 2),
	INT_KEY(chdp_color, 2),
	INT_KEY(chdp_proot, 0),
	INT_KEY(chdp_maxc, 10),
	INT_KEY(chdp_maxr, 5),
	INT_KEY(userelchd, 0),
	INT_KEY(PRPinst, 0),
	INT_KEY(CPcolor, 0),
	INT_KEY(CPsort, 0),
	INT_KEY(CPshowall, 0),
	INT_KEY(CPnumchd, 0),
	INT_KEY(CPshowhdr, 1),
	INT_KEY(CPmode, 0),
	INT_KEY(mupal, 0),
	INT_KEY(dmuc, 7),
	INT_KEY(ALowestBass, 48),

	INT_KEY(midiaddtodb, 0),
	INT_KEY(midireplace, 0),
	INT_KEY(MRECConvert2Par, 0),
	INT_KEY(MRECAlgo, 2),
	INT_KEY(MRECreplmtc, 0),
	INT_KEY(MRECPPAdjustOffset, 0),
	INT_KEY(MRECPPConvBPM, 0),
	INT_KEY(MRECReplaceChords, 0),
	INT_KEY(MRECJoinChords, 0),
	INT_KEY(MRECAddQ, 0),
	INT_KEY(MRECrecCC, 0),

	INT_KEY(varia_apply_at_least_one, 1),
	INT_KEY(varia_allow_multiple, 0),
	INT_KEY(histvsti, 1),
	INT_KEY(enable_help, 1),
	INT_KEY(num_recent, 10),
	INT_KEY(open_last, 0),
	TEXT_KEY(last_comp, "Composer Name"),
	TEXT_KEY(vstidir, nullptr),
	TEXT_KEY(sf2dir, nullptr),
	TEXT_KEY(compdir, nullptr),
	TEXT_KEY(audiodir, nullptr),
	TEXT_KEY(lastver, "v1.0"),

	DATA_KEY(chordpreviewstate),
	DATA_KEY(scalepreviewstate),
	DATA_KEY(rhythmpreviewstate),
	DATA_KEY(basspreviewstate),
};

// Counted from the array, so a new entry is reset, read and written without further change. A
// field with no entry stays zero after a read and is never written.
const int32 kPreferenceKeyCount = (int32)(sizeof(kPreferenceKeys) / sizeof(kPreferenceKeys[0]));

namespace {

// The caller picks T to match key.kind; nothing checks it here. A text field is asked for as char,
// which gives the first character of its array.
template <typename T>
T* FieldOf(EditorPreferences* preferences, const PreferenceKey& key)
{
	return reinterpret_cast<T*>(reinterpret_cast<char*>(preferences) + key.offset);
}

// The same address for a const structure, as WritePreferences holds it.
template <typename T>
const T* FieldOf(const EditorPreferences& preferences, const PreferenceKey& key)
{
	return reinterpret_cast<const T*>(reinterpret_cast<const char*>(&preferences) + key.offset);
}

}  // namespace

namespace {

// One key from the settings, or its default without them.
void ReadKey(const PreferenceKey& key, PPreferenceFile* settings, const char* applicationFolder,
	EditorPreferences* preferences)
{
	// The kind decides both the field's type and which of the key's defaults counts.
	switch (key.kind) {
		case kPreferenceInt:
			*FieldOf<int32>(preferences, key) =
				settings != nullptr ? settings->GetInt32(key.name, key.intDefault) : key.intDefault;
			break;
		case kPreferenceFloat:
			*FieldOf<float>(preferences, key) = settings != nullptr
				? settings->GetFloat(key.name, key.floatDefault)
				: key.floatDefault;
			break;
		case kPreferenceText: {
			const char* fallback = key.textDefault;
			// With "/opt/app" as the folder, a missing "vstidir" reads as "/opt/app", while a
			// missing "last_comp" reads as "Composer Name". Without a folder the text is empty.
			if (fallback == nullptr)
				fallback = applicationFolder != nullptr ? applicationFolder : "";
			const char* text =
				settings != nullptr ? settings->GetString(key.name, fallback) : fallback;
			// key.size is the whole array, terminator included, so a longer text from the settings
			// can't run into the next field.
			StrCopy(FieldOf<char>(preferences, key), text != nullptr ? text : "", key.size);
			break;
		}
		case kPreferenceData: {
			const void* data = nullptr;
			size_t size = 0;
			// Both callers zero the structure first, so each early break below leaves a valid
			// empty block: null data, size 0.
			PreferenceData* block = FieldOf<PreferenceData>(preferences, key);
			// A state larger than any plug-in keeps is taken for damage and dropped.
			if (settings == nullptr || settings->FindData(key.name, &data, &size) != P_OK
				|| size == 0 || size > (size_t)P_READ_ALL_LIMIT)
				break;
			// The structure owns its copy, made with new[] to match the delete[] in
			// ReleasePreferenceData. If memory runs out, the state is left empty and the remaining
			// keys are still read.
			block->data = new (std::nothrow) uint8[size];
			if (block->data == nullptr)
				break;
			memcpy(block->data, data, size);
			block->size = (int32)size;
			break;
		}
	}
}

}  // namespace

// For a structure that owns no data blocks: the pointers are overwritten, not freed. One that may
// hold states goes through ReleasePreferenceData first.
void ResetPreferences(EditorPreferences* preferences)
{
	memset(preferences, 0, sizeof(*preferences));
	// Null settings make ReadKey take the defaults, and the empty folder name leaves the four
	// folder fields empty.
	for (int32 i = 0; i < kPreferenceKeyCount; i++)
		ReadKey(kPreferenceKeys[i], nullptr, "", preferences);
}

void ReadPreferences(PPreferenceFile* settings, const char* applicationFolder,
	EditorPreferences* preferences)
{
	// Must come before the memset, which would wipe the only pointers to the old blocks. The
	// structure therefore has to be zeroed, reset or read earlier, since delete[] on uninitialized
	// pointers is undefined.
	ReleasePreferenceData(preferences);
	memset(preferences, 0, sizeof(*preferences));
	for (int32 i = 0; i < kPreferenceKeyCount; i++)
		ReadKey(kPreferenceKeys[i], settings, applicationFolder, preferences);
}

void WritePreferences(const EditorPreferences& preferences, PPreferenceFile* settings)
{
	// Without settings there is nowhere to write, and the call does nothing.
	if (settings == nullptr)
		return;
	for (int32 i = 0; i < kPreferenceKeyCount; i++) {
		const PreferenceKey& key = kPreferenceKeys[i];
		switch (key.kind) {
			case kPreferenceInt:
				settings->SetInt32(key.name, *FieldOf<int32>(preferences, key), true);
				break;
			case kPreferenceFloat:
				settings->SetFloat(key.name, *FieldOf<float>(preferences, key), true);
				break;
			case kPreferenceText:
				settings->SetString(key.name, FieldOf<char>(preferences, key), true);
				break;
			case kPreferenceData: {
				const PreferenceData* block = FieldOf<PreferenceData>(preferences, key);
				// Only a block with bytes in it is stored; for an empty one the key is not
				// touched.
				if (block->data != nullptr && block->size > 0)
					settings->SetData(key.name, block->data, (size_t)block->size, true);
				break;
			}
		}
	}
}

// The blocks are named here rather than found through the table, so a new DATA_KEY field has to
// join this list or its memory leaks.
void ReleasePreferenceData(EditorPreferences* preferences)
{
	for (PreferenceData* block : {&preferences->chordpreviewstate, &preferences->scalepreviewstate,
			 &preferences->rhythmpreviewstate, &preferences->basspreviewstate}) {
		delete[] block->data;
		// Cleared so that a second release, or the one at the start of ReadPreferences, deletes
		// null, which has no effect, instead of freeing the block twice.
		block->data = nullptr;
		block->size = 0;
	}
}
