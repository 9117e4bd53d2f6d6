// The chord controller's refresh: the root list, the chord menu fitted to the root and the scale,
// the replacement of a chord that does not fit, the bass and octave selectors and the keyboard.
#include "UIChordController.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/ChordDB.h"
#include "music/NoteNames.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/core/UIWindow.h"

#include "ChordListing.h"
#include "UIKeyboard.h"

namespace {

constexpr int32 kNoValue = -100;
constexpr int32 kHighestKey = 127;
constexpr const char* kNumerals[12] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X",
	"XI", "XII"};

int32 PitchClassOf(int32 pitch)
{
	return ((pitch % 12) + 12) % 12;
}

// The stored chord set to root, as a copy: listings never change the stored chords.
Chord OnRoot(const Chord& stored, int32 root)
{
	Chord chord(stored);
	chord.SetRoot(root);
	return chord;
}

bool SameChord(const Chord& a, const Chord& b)
{
	return a.IsIdentical(b) && a.IsScaleDegree() == b.IsScaleDegree()
		&& a.GetOctave() == b.GetOctave() && strcmp(a.GetName(), b.GetName()) == 0;
}

// The group path one level below prefix that path lies in, or false when it lies elsewhere.
bool ChildGroup(const char* path, const char* prefix, char* out, size_t outSize)
{
	const size_t prefixLength = strlen(prefix);
	const char* rest = path;
	if (prefixLength > 0) {
		if (strncmp(path, prefix, prefixLength) != 0 || path[prefixLength] != '/')
			return false;
		rest = path + prefixLength + 1;
	}
	if (rest[0] == '\0')
		return false;
	const char* slash = strchr(rest, '/');
	size_t length = slash != nullptr ? (size_t)(slash - path) : strlen(path);
	if (length >= outSize)
		length = outSize - 1;
	memcpy(out, path, length);
	out[length] = '\0';
	return true;
}

struct MenuRequest {
	const ChordDB* database;
	const PMessage* entry;
	const char* markedName;
	const Scale* scale;  // null: every chord, unfiltered
	int32 root;
	bool offerUnfit;
};

// Appends the entries of the records in group prefix, then one submenu per group below it that
// holds an entry. Submenus are made here and belong to the menu's owner (DeleteChordMenu).
void AppendChordEntries(PMenu* menu, const char* prefix, const MenuRequest& request)
{
	PMessage message(*request.entry);
	for (int32 i = 0; i < request.database->CountRecords(); i++) {
		DBRecord* record = request.database->RecordAt(i);
		const Chord* stored = (const Chord*)record->fPayload;
		if (stored == nullptr || strcmp(record->fGroupPath, prefix) != 0)
			continue;
		bool outside = false;
		if (request.scale != nullptr) {
			outside = !request.scale->ContainsChord(OnRoot(*stored, request.root));
			if (outside && !request.offerUnfit)
				continue;
		}
		message.ReplaceString("name", record->fName);
		message.ReplacePointer("object", stored);
		message.ReplacePointer("record", record);
		char label[kRecordNameSize + 8];
		StrCopy(label, record->fName);
		if (outside)
			AppendWarningMark(label);
		PMenuItem* item = new PMenuItem(label, &message);
		if (request.markedName != nullptr && strcmp(record->fName, request.markedName) == 0)
			item->SetMarked(true);
		menu->AddItem(item);
	}

	std::vector<std::string> groups;
	char group[kGroupPathSize];
	for (int32 i = 0; i < request.database->CountRecords(); i++) {
		DBRecord* record = request.database->RecordAt(i);
		if (record->fPayload != nullptr
			&& ChildGroup(record->fGroupPath, prefix, group, sizeof(group))
			&& std::find(groups.begin(), groups.end(), group) == groups.end())
			groups.emplace_back(group);
	}
	for (const std::string& path : groups) {
		PMenu* submenu = new PMenu();
		AppendChordEntries(submenu, path.c_str(), request);
		if (submenu->CountItems() == 0) {
			delete submenu;
			continue;
		}
		const size_t slash = path.rfind('/');
		menu->AddSubmenu(slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1,
			submenu);
	}
}

}  // namespace

// The stored chords on each pitch class that fit the scale, in database order, for one refresh.
struct UIChordController::RootLists {
	std::vector<::Chord> onRoot[12];
};

int32 UIChordController::_FirstChordEntry() const
{
	return (fOptions & (kChordControllerAlwaysConstrained | kChordControllerOfferUnfit)) == 0 ? 2
																							  : 0;
}

int32 UIChordController::_ListingRoot() const
{
	if (fChord == nullptr)
		return 0;
	if (fChord->IsScaleDegree() && fScale != nullptr)
		return PitchClassOf(fScale->GetRoot() + fScale->IntervalAt(fChord->GetRoot()));
	return PitchClassOf(fChord->GetRoot());
}

void UIChordController::BuildChordMenu(const ::Chord* chord)
{
	if (chord == nullptr)
		return;
	if (chord != fChord) {
		if (fChord == nullptr)
			fChord = new ::Chord();
		*fChord = *chord;
	}

	// The window thread may be drawing the controls meanwhile: the looper and the database's
	// listeners change them under the hierarchy lock.
	UIHierarchyLocker locker(Window());
	const bool constrain = fConstrained && fScale != nullptr;
	RootLists lists;
	if (constrain) {
		for (int32 root = 0; root < 12; root++)
			CopyChordsOnRoot(fDatabase, fScale, root, &lists.onRoot[root]);
		if (!fScale->ContainsChord(*fChord))
			_FitToScale(lists);
		else
			_ForgetReports();
	}
	fShownRoot = fChord->GetRoot();

	_FillRootSelector(constrain ? &lists : nullptr);
	FillChordMenu(fConstrained || (fOptions & kChordControllerOfferUnfit) != 0 ? fScale : nullptr);
	_FillBassSelector();
	fOctaveSelector->SetIntValue(fChord->GetOctave() < 0 ? kNoValue : fChord->GetOctave() - 1);
	_RebuildInversionMenu();
	_ShowKeyboard();
}

void UIChordController::_FitToScale(const RootLists& lists)
{
	const ::Chord incoming = *fChord;
	const int32 root = fChord->GetRoot();
	bool found = false;
	bool byRoot = false;
	if (root == fShownRoot) {
		// Something other than the root changed: the same shape on the first root that fits.
		for (int32 candidate = 0; candidate < 12 && !found; candidate++) {
			fChord->SetRoot(candidate);
			found = byRoot = fScale->ContainsChord(*fChord);
		}
		if (!found)
			fChord->SetRoot(root);
	} else {
		const std::vector<::Chord>& onRoot = lists.onRoot[_ListingRoot()];
		if (!onRoot.empty()) {
			*fChord = onRoot.front();
			found = true;
		}
	}
	for (int32 candidate = 0; candidate < 12 && !found; candidate++) {
		if (!lists.onRoot[candidate].empty()) {
			*fChord = lists.onRoot[candidate].front();
			found = true;
		}
	}
	// No stored chord fits the scale on any root: the chord stays as it was and nobody is told,
	// since no answer of the owner could make it fit.
	if (!found)
		return;
	_ReportReplacement(incoming, byRoot);
}

void UIChordController::_ReportReplacement(const ::Chord& incoming, bool byRoot)
{
	for (const ::Chord& reported : fReportedFrom) {
		if (SameChord(reported, incoming))
			return;
	}
	// A bounded memory: a longer round of reports than this is not a thing owners do.
	if (fReportedFrom.size() >= 12)
		fReportedFrom.erase(fReportedFrom.begin());
	fReportedFrom.push_back(incoming);
	PMessage message(fChangeCode);
	message.AddPointer("chordcontroller", this);
	if (byRoot)
		message.AddInt32("note", fChord->GetRoot());
	else
		message.AddString("name", fChord->GetName());
	_PostChange(&message, this);
}

void UIChordController::_ForgetReports()
{
	fReportedFrom.clear();
}

void UIChordController::_FillRootSelector(const RootLists* lists)
{
	fRootSelector->ClearItems();
	fRootSelector->AddItem("-Absolute Notes:", kNoValue);
	for (int32 root = 0; root < 12; root++) {
		const bool inScale = fScale == nullptr || fScale->Contains(root);
		if (lists != nullptr && !inScale)
			continue;
		char name[kNoteNameSize];
		FormatNoteName(root, name);
		char label[kNoteNameSize + 32];
		StrCopy(label, name);
		if (lists != nullptr) {
			char count[24];
			snprintf(count, sizeof(count), " (%d chords)", (int)lists->onRoot[root].size());
			StrAppend(label, count);
		}
		if ((fOptions & kChordControllerOfferUnfit) != 0 && !inScale)
			AppendWarningMark(label);
		fRootSelector->AddItem(label, root, name);
	}
	fRootSelector->AddItem("-", -103);
	fRootSelector->AddItem("-Relative Notes:", -101);
	for (int32 degree = 0; degree < 12; degree++) {
		if (lists != nullptr && degree >= fScale->CountIntervals())
			continue;
		fRootSelector->AddItem(kNumerals[degree], -1 - degree, kNumerals[degree]);
	}
	fRootSelector->SetIntValue(
		fChord->IsScaleDegree() ? -1 - fChord->GetRoot() : (fChord->GetRoot() + 360) % 12);
}

void UIChordController::_FillBassSelector()
{
	fBassSelector->ClearItems();
	fBassSelector->AddItem("Root", -1);
	fBassSelector->AddItem("-", kNoValue);
	if (fChord->IsScaleDegree()) {
		for (int32 degree = 0; degree < 12; degree++)
			fBassSelector->AddItem(kNumerals[degree], -1 - degree, kNumerals[degree]);
	} else
		fBassSelector->AddNoteNameItems(GetChordNotation() != 0);
	int32 value = -1;
	if (fChord->HasBass()) {
		value = fChord->IsScaleDegree() ? -1 - fChord->GetBass()
										: PitchClassOf(fChord->GetBassPitch(fScale));
	}
	fBassSelector->SetIntValue(value);
}

void UIChordController::_ClearChordEntries()
{
	PMenu* menu = fChordMenu->Menu();
	const int32 first = _FirstChordEntry();
	while (menu->CountItems() > first) {
		PMenuItem* item = menu->RemoveItemAt(menu->CountItems() - 1);
		PMenu* submenu = item->Submenu();
		delete item;
		DeleteChordMenu(submenu);
	}
}

void UIChordController::FillChordMenu(const Scale* scale)
{
	_ClearChordEntries();
	PMenu* menu = fChordMenu->Menu();
	if (fDatabase == nullptr)
		return;
	PMessage entry(fChangeCode);
	entry.AddPointer("chordcontroller", this);
	MenuRequest request{fDatabase, &entry, fChord != nullptr ? fChord->GetName() : nullptr, scale,
		scale != nullptr ? _ListingRoot() : 0, (fOptions & kChordControllerOfferUnfit) != 0};
	AppendChordEntries(menu, "", request);
	if (scale != nullptr)
		fChordMenu->SetEnabled(menu->CountItems() > 0);
	else if (menu->CountItems() == _FirstChordEntry())
		menu->AddItem((new PMenuItem("<no items found>", nullptr))->SetEnabled(false));
	if (PMenuItem* marked = menu->FindMarkedFrom(_FirstChordEntry()))
		fChordMenu->SetLabel(marked->Label());
}

void UIChordController::OnChordMenuChosen(UIMenuField* field, PMenuItem* chosen)
{
	UIChordController* self = (UIChordController*)field->UserData();
	if (self == nullptr || chosen == nullptr)
		return;
	PMenu* menu = field->Menu();
	PMenuItem* marked = menu->FindMarkedFrom(self->_FirstChordEntry());
	if (marked == nullptr)
		marked = menu->FindMarkedFrom(0);
	if (marked != nullptr)
		field->SetLabel(marked->Label());
	// The choice is the owner's whatever the marks say: it answers with a refresh.
	self->_PostChange(chosen->Message(), field);
}

void UIChordController::OnChordDatabaseChanged(Database* /*database*/, void* controller)
{
	UIChordController* self = (UIChordController*)controller;
	// The database tells on the thread that changed it; the controls change only under their
	// window's lock.
	UIWindow* window = self->Window();
	if (window != nullptr && !window->Lock())
		return;
	self->BuildChordMenu(self->fChord);
	if (window != nullptr)
		window->Unlock();
}

void UIChordController::_ShowKeyboard()
{
	if (fKeyboard == nullptr)
		return;
	fKeyboard->ClearMarks();
	// Pitches are computed on a copy: computing resolves a degree in the chord itself.
	::Chord chord(*fChord);
	const int16* pitches = chord.ComputePitches(fScale);
	const int32 count = chord.CountComputedPitches();
	if (count <= 0) {
		fKeyboard->SetHighlightNote(0, false);
		fKeyboard->SetRootNote(0, false);
		return;
	}
	int32 lowest = pitches[0];
	int32 highest = pitches[0];
	for (int32 i = 1; i < count; i++) {
		lowest = std::min<int32>(lowest, pitches[i]);
		highest = std::max<int32>(highest, pitches[i]);
	}
	const int32 low = PitchClassOf(lowest);
	const int32 high = std::min(low + (highest - lowest), kHighestKey);
	fKeyboard->SetNoteRange(low, high);
	const int32 octaves = (high + 11) / 12;
	fKeyboard->SetKeyHeight(octaves <= 3 ? 48 : octaves == 4 ? 36 : octaves <= 6 ? 24 : 20);
	for (int32 i = 0; i < count; i++) {
		const int32 key = low + pitches[i] - lowest;
		if (key <= kHighestKey)
			fKeyboard->SetMarked(key, true);
	}
	fKeyboard->SetHighlightNote(low, true);
	// The root marker shows a separate bass, on the key it has among the keys shown.
	if (fChord->HasBass()) {
		const int32 bass = low + PitchClassOf(chord.GetBassPitch(fScale) - lowest);
		fKeyboard->SetRootNote(bass, bass <= kHighestKey);
	} else
		fKeyboard->SetRootNote(0, false);
}
