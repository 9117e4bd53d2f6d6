// The chord palette's settings and their keys in the settings file.
#include "ChordPaletteSettings.h"

#include "framework/PPreferenceFile.h"

namespace {

ChordPaletteSettings sSettings;

struct Key {
	const char* name;
	std::atomic<int32> ChordPaletteSettings::*field;
	int32 defaultValue;
};

// One row ties a key to its member and its default, so Reset, the load and the save cover a
// setting through its row here and nowhere else. The defaults repeat the struct's initialisers and
// the two have to stay equal, or a fresh object would differ from a reset one.
const Key kKeys[] = {
	{"CPmode", &ChordPaletteSettings::viewMode, kPaletteViewList},
	{"chdp_midiin", &ChordPaletteSettings::midiIn, 1},
	{"chdp_preview", &ChordPaletteSettings::previewMode, 2},
	{"chdp_color", &ChordPaletteSettings::colorMode, 2},
	{"chdp_proot", &ChordPaletteSettings::playRootPosition, 0},
	{"chdp_maxc", &ChordPaletteSettings::maxColumns, 10},
	{"chdp_maxr", &ChordPaletteSettings::maxRows, 5},
	{"mupal", &ChordPaletteSettings::moveToCaller, 0},
	{"enable_help", &ChordPaletteSettings::enableHelp, 1},
	{"basslowestnote", &ChordPaletteSettings::bassLowestNote, 36},
};

}  // namespace

void ChordPaletteSettings::Reset()
{
	for (const Key& key : kKeys)
		(this->*key.field).store(key.defaultValue);
}

ChordPaletteSettings& PaletteSettings()
{
	return sSettings;
}

void LoadChordPaletteSettings(PPreferenceFile* settings)
{
	if (settings == nullptr)
		return;
	for (const Key& key : kKeys)
		(sSettings.*key.field).store(settings->GetInt32(key.name, key.defaultValue));
	// A maximum of 0 or -3 becomes the default 10, not the nearest usable 1.
	if (sSettings.maxColumns.load() < 1)
		sSettings.maxColumns.store(10);
	if (sSettings.maxRows.load() < 1)
		sSettings.maxRows.store(5);
	// The range is that of MIDI note numbers. A value outside is replaced, not clamped: 128 gives
	// 36, not 127.
	const int32 bass = sSettings.bassLowestNote.load();
	if (bass < 0 || bass > 127)
		sSettings.bassLowestNote.store(36);
}

void SaveChordPaletteSettings(PPreferenceFile* settings)
{
	if (settings == nullptr)
		return;
	for (const Key& key : kKeys)
		settings->SetInt32(key.name, (sSettings.*key.field).load(), true);
}
