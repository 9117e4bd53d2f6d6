// The chord browser panel.
#include "UIChordDBLayer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/controls/UIKeyboard.h"
#include "composition/Composition.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/ChordDB.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIRoundedBackground.h"
#include "ui/core/UIWindow.h"

#include "BrowserDrags.h"
#include "BrowserPanelParts.h"
#include "DatabaseView.h"

const char* const kChordSelectedEvent = "ChordSelected";

namespace {

constexpr const char* kSettingsKey = "chordDB";

}  // namespace

UIChordDBLayer::UIChordDBLayer(Context* parent, const char* name) :
	UIEditorDBLayer(parent, name, "Chords"),
	fKeyboard(nullptr),
	fRemove(nullptr),
	fPreview(nullptr),
	fName(nullptr),
	fShortNames(nullptr),
	fGroup(nullptr)
{
	const PMessage saved = SavedSettings(kSettingsKey);
	const float width = (float)PanelWidth();
	if (gChordDB != nullptr) {
		SetView(CreateDatabaseView(gChordDB, 0, EditorWindowOf(), fBackground, this, width,
					kChordAdd, kChordEdit, kChordSelect, "group", nullptr, nullptr, &saved),
			"chorddbeditor");
	}
	if (fView != nullptr) {
		fView->recordList->SetDragMessageHook(BuildChordDragMessage);
		fView->recordList->SetDragPreviewHook(BuildChordDragPreview);
	}

	AddMoreButtonAndSeparator();
	fName = MakePanelField(this, "chdname", "Name:", 0, 160, width,
		"Chord long name.\nThis must be different from any other\nchord names in the same group.");
	fShortNames = MakePanelField(this, "chdshortname", "Short:", 0, 160, width,
		"Chord abbreviations separated by comma.");
	fGroup = MakePanelField(this, "chdgroup", "Group:", kChordGroupEntered, 160, width,
		"Chord group (optional)");
	AddEditorElement(fName);
	AddEditorElement(fShortNames);
	AddEditorElement(fGroup);

	fPreview = MakePlayButton(this, "previewbutton", kChordPreview,
		"Preview chord using the chord preview instrument.");
	fPlayer.SetButton(fPreview, this);
	// Two octaves are drawn; a click toggles notes 0 to 23.
	fKeyboard = new UIKeyboard(0, 12, 48, true);
	fKeyboard->SetName("chordkb");
	AddEditorElement(MakeRow(fPreview, fKeyboard));

	fRemove =
		MakeRemoveRecordsButton(this, fView, "removechord", "Remove a chord from the database.");
	UIButton* change = MakePanelButton(this, "addchangechord", "Add/Change", kChordAddChange, 82,
		82, 19, 19, 1,
		"Update chord in the database\nor add a new one. Make sure to\nspecify abbreviations to be "
		"used\nfor new chords.",
		true);
	AddEditorElement(MakeRow(fRemove, change));
	ViewPanel()->AddChild(MakeSpacer(1, 10));

	RegisterEvent(kChordSelectedEvent);
}

UIChordDBLayer::~UIChordDBLayer()
{
	UnregisterEvent(kChordSelectedEvent);
	StoreAndDestroyView(kSettingsKey);
}

bool UIChordDBLayer::MessageReceived(PMessage* message)
{
	if (message == nullptr)
		return false;
	switch (message->what) {
		case kBrowserMore:
			ShowEditor(message->GetInt32("state"));
			return false;
		case kChordGroupEntered:
			return true;
		case kChordPreview:
			return _Preview();
		case kChordAddChange:
			_AddOrChange();
			return false;
		case kChordSelect:
			_Selected(message);
			return false;
		default:
			return UIDBLayer::MessageReceived(message);
	}
}

void UIChordDBLayer::_MarkIntervals(int32 count, const int16* intervals)
{
	MarkKeys(fKeyboard, count, intervals);
}

void UIChordDBLayer::_Selected(const PMessage* message)
{
	const DBRecord* record = static_cast<const DBRecord*>(message->GetPointer("record"));
	const Chord* chord = record != nullptr ? static_cast<const Chord*>(record->fPayload) : nullptr;
	if (chord == nullptr) {
		PublishEvent(kChordSelectedEvent, nullptr, nullptr, 0, nullptr, false);
		{
			UIHierarchyLocker locker(fRemove->Window());
			fRemove->SetEnabled(false);
		}
		fName->SetText("");
		fShortNames->SetText("");
		fGroup->SetText("");
		_MarkIntervals(0, nullptr);
		return;
	}
	PublishEvent(kChordSelectedEvent, nullptr, (void*)chord, 1, nullptr, false);
	fName->SetText(chord->GetName());
	fShortNames->SetText(chord->GetShortNames());
	char group[kGroupPathSize];
	RecordGroupTag(record, group, sizeof(group));
	fGroup->SetText(group);
	std::vector<int16> intervals;
	intervals.reserve((size_t)std::max(0, (int)chord->GetNoteCount()));
	for (int32 i = 0; i < chord->GetNoteCount(); i++)
		intervals.push_back(chord->IntervalAt(i));
	_MarkIntervals((int32)intervals.size(), intervals.data());
	UIHierarchyLocker locker(fRemove->Window());
	fRemove->SetEnabled(true);
}

bool UIChordDBLayer::_Preview()
{
	if (fPlayer.StopIfPlaying())
		return true;
	const std::vector<int16> keys = MarkedKeys(fKeyboard);
	Chord chord;
	chord.Set("tmp", (int32)keys.size(), keys.data(), kKeyboardChord, kChordNoBass);
	chord.SetShortNames("tmp");
	chord.SetIntervals((int32)keys.size(), keys.data());
	chord.SetOctaveEnabled(false);
	if (keys.empty()) {
		ReleaseButton(fPreview);
		return false;
	}
	Instrument* instrument = UsablePreviewInstrument(kChordPreviewIndex);
	if (instrument == nullptr) {
		ReleaseButton(fPreview);
		if (Editor() != nullptr)
			Editor()->ShowErrorPopup(
				"Chord Preview Instrument not found!\nCheck the Settings/Preview tab.");
		return false;
	}
	(void)fPlayer.Start(Composition::CreateChordPreview(chord, instrument));
	return false;
}

void UIChordDBLayer::_AddOrChange()
{
	if (gChordDB == nullptr || fName->Text() == nullptr || fName->Text()[0] == '\0')
		return;
	char name[kChordNameSize];
	StrCopy(name, fName->Text());
	char shortNames[kChordShortNamesSize];
	StrCopy(shortNames, fShortNames->Text() != nullptr ? fShortNames->Text() : "");
	char group[kGroupPathSize];
	StrCopy(group, fGroup->Text() != nullptr ? fGroup->Text() : "");
	const std::vector<int16> keys = MarkedKeys(fKeyboard);
	DBRecord* record = gChordDB->FindRecordByName(name);
	if (record == nullptr) {
		Chord* chord = new Chord();
		chord->SetName(name);
		chord->SetShortNames(shortNames);
		chord->SetKind(kKeyboardChord);
		chord->SetOctaveEnabled(false);
		chord->SetIntervals((int32)keys.size(), keys.data());
		_MarkIntervals(chord->GetNoteCount(), keys.data());
		chord->ComputeHarmony();
		DBRecord* added = AddEditorRecord(gChordDB, chord->GetName(), chord, group);
		char harmony[32];
		snprintf(harmony, sizeof(harmony), "%.3f", chord->GetConsonance());
		added->fTags->Set("_harmony", harmony);
		return;
	}
	Chord* chord = static_cast<Chord*>(record->fPayload);
	if (chord == nullptr)
		return;
	// Name, kind, octave, bass and consonance stay as they were stored.
	const float consonance = chord->fConsonance;
	chord->SetShortNames(shortNames);
	chord->SetIntervals((int32)keys.size(), keys.data());
	chord->fConsonance = consonance;
	_MarkIntervals((int32)keys.size(), keys.data());
	const bool moved = SetRecordGroup(gChordDB, record, group);
	// The change reaches the chord file at the next save.
	gChordDB->SetRecordFileDirty(record, true);
	if (!moved)
		return;
	gChordDB->RefreshViews();
	gChordDB->NotifyListeners();
	(void)SelectRecordByName(View(), record->fName, record->fGroupPath, false);
}
