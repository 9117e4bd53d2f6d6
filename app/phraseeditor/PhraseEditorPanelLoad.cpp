// The phrase editor's phrase: its four sources, the page rebuilt from it, its undo list, and the
// writing of it into the phrase database or back into the song.
#include "PhraseEditorPanel.h"

#include <cstdio>
#include <cstring>

#include "app/controls/UIChordController.h"
#include "app/controls/UIScaleController.h"
#include "app/edits/EditorServices.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PLocker.h"
#include "framework/PStringUtils.h"
#include "generators/PhraseDB.h"
#include "music/VariableTable.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/TickGrid.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIWindow.h"

#include "PhraseEditorElement.h"

namespace {

// The braces stay in the name and the group text until _PrepareTexts expands them, so a phrase
// takes the variables' values at the time it is written, not at the time it is loaded.
constexpr const char* kNewPhraseName = "{datetime} New Phrase";
constexpr const char* kDatabaseGroupTemplate = "{composer}/{length}";
constexpr const char* kSongGroupTemplate = "{title}";
// In ticks; _SetLengthSelector shows it as 1024 >> 8 = 4.
constexpr int32 kNewPhraseLength = 1024;
// The generator flags a phrase taken from the song loses.
constexpr uint32 kGeneratorFlags = kPhraseHasRhythmGenerator | kPhraseGenerator | kPhraseSecondPass
	| kPhraseMorpher | kPhraseLine | kPhraseFreehandLine;
// Expanded texts: a name of kPhraseNameSize and a group path of kGroupPathSize fit with room.
constexpr size_t kExpandedSize = 512;

void SetTemplate(char* field, size_t size, const char* text)
{
	StrCopy(field, text, size);
}

}  // namespace

// #pragma mark - the four loaders

void PhraseEditorPanel::EditDatabasePhrase(const Phrase* recordPhrase)
{
	if (recordPhrase == nullptr)
		return;
	// The page draws the phrase replaced here on the window thread.
	UIHierarchyLocker locker(_Window());
	if (recordPhrase->IsGenerator()) {
		// The generator's notes of now, as an ordinary phrase.
		PlacedPhrase rendering(recordPhrase);
		// A generator whose phrase has no length of its own is given one before Generate runs.
		// Only the local placement is changed; the record's phrase is read and never written.
		if (rendering.GetPhrase()->Length() == 0)
			rendering.SetLength(kNewPhraseLength);
		rendering.GetPhrase()->AddFlags(kPhraseRegenerate);
		rendering.Generate(nullptr, nullptr);
		fSourcePhrase.CopyFrom(*rendering.GetRendered());
		fSourcePhrase.RemoveGenerators();
		// ReplacePhrase later finds the record by this name, so it is taken from the record's
		// phrase and not from the rendering copied above.
		SetTemplate(fDatabaseRecordName, sizeof(fDatabaseRecordName), recordPhrase->Name());
	} else {
		fSourcePhrase.CopyFrom(*recordPhrase);
		SetTemplate(fDatabaseRecordName, sizeof(fDatabaseRecordName), fSourcePhrase.Name());
	}
	fDatabaseTarget = true;
	// The group field starts with the path the record is filed under. Without a database or a
	// matching record it falls back to the template.
	const DBRecord* record =
		gPhraseDB != nullptr ? gPhraseDB->FindRecordByName(fSourcePhrase.Name()) : nullptr;
	SetTemplate(fGroupTemplate, sizeof(fGroupTemplate),
		record != nullptr ? record->fGroupPath : kDatabaseGroupTemplate);
	// The state is pushed before the rebuild because PushUndoState copies fSourcePhrase, which
	// already holds the loaded notes. All loaders end with this pair of calls.
	PushUndoState();
	RebuildEditor();
}

// Loads a placement's notes and remembers where they came from: the placement's address, its
// track's ID and the unit's start, or 0 without a unit. FindCompositionTarget needs the first two
// to find the placement again.
void PhraseEditorPanel::EditCompositionPhrase(PlacedPhrase* placement, Track* track,
	StructureUnit* unit)
{
	if (placement == nullptr || track == nullptr)
		return;
	UIHierarchyLocker locker(_Window());
	// A ghost or repeat copy is edited in the placement whose notes it shows.
	if (placement->GetLinkedOriginal() != nullptr && placement->RootOriginal() != nullptr)
		placement = placement->RootOriginal();
	// For a generator the rendered notes are loaded and the generator flags removed, which leaves
	// an ordinary phrase whose notes can be edited one by one.
	if (placement->GetPhrase()->IsGenerator()) {
		fSourcePhrase.CopyFrom(*placement->GetRendered());
		fSourcePhrase.ClearGeneratedFlags();
		fSourcePhrase.ClearFlags(kGeneratorFlags);
	} else
		fSourcePhrase.CopyFrom(*placement->GetPhrase());
	// ApplyToPlacement writes the phrase's length back into the placement, so a phrase without a
	// length borrows the placement's here.
	if (fSourcePhrase.Length() == 0)
		fSourcePhrase.SetLength(placement->GetLength());
	// The placement is kept by address and looked up in its track before every use.
	fTargetPlacement = placement;
	fTargetTrackID = track->ID();
	fStructurePosition = unit != nullptr ? unit->fStart : 0;
	fDatabaseTarget = false;
	// With an empty record name the name field shows the phrase's own name.
	fDatabaseRecordName[0] = '\0';
	SetTemplate(fGroupTemplate, sizeof(fGroupTemplate), kSongGroupTemplate);
	PushUndoState();
	RebuildEditor();
}

// Starts an empty phrase meant for the database but tied to no record. _UpdateApplyButton
// therefore leaves the apply button disabled, and AddToPhraseBrowser is the way to store the
// phrase.
void PhraseEditorPanel::NewPhrase()
{
	Phrase empty;
	empty.SetLength(kNewPhraseLength);
	empty.SetName(kNewPhraseName);
	UIHierarchyLocker locker(_Window());
	fSourcePhrase.Assign(empty, true);
	fDatabaseRecordName[0] = '\0';
	SetTemplate(fGroupTemplate, sizeof(fGroupTemplate), kDatabaseGroupTemplate);
	fDatabaseTarget = true;
	PushUndoState();
	RebuildEditor();
}

void PhraseEditorPanel::EditPhraseCopy(PlacedPhrase* placement)
{
	if (placement != nullptr)
		EditNotesCopy(*placement->GetRendered(), placement->GetLength());
}

// Loads notes with no way back to their origin: no placement, no track and no database record. The
// apply button stays disabled, and the name starts from the new-phrase template so that the copy
// does not pass for the original.
void PhraseEditorPanel::EditNotesCopy(const Phrase& rendered, int32 length)
{
	UIHierarchyLocker locker(_Window());
	fSourcePhrase.CopyFrom(rendered);
	fSourcePhrase.ClearGeneratedFlags();
	fSourcePhrase.ClearFlags(kPhraseGenerator);
	fSourcePhrase.SetLength(length);
	fSourcePhrase.SetName(kNewPhraseName);
	fDatabaseRecordName[0] = '\0';
	SetTemplate(fGroupTemplate, sizeof(fGroupTemplate), kDatabaseGroupTemplate);
	fTargetPlacement = nullptr;
	fTargetTrackID = -1;
	fDatabaseTarget = false;
	PushUndoState();
	RebuildEditor();
}

// Drops the remembered address when the composition changes, since it points into the old one.
// FindCompositionTarget then answers kPhraseTargetTrackGone, while the phrase itself stays open in
// the editor.
void PhraseEditorPanel::CompositionReplaced()
{
	fTargetPlacement = nullptr;
	fTargetTrackID = -1;
}

// #pragma mark - the page

void PhraseEditorPanel::RebuildEditor()
{
	if (fElement == nullptr)
		return;
	UIHierarchyLocker locker(_Window());
	// The index counts events of the phrase shown until now and would pick an unrelated note in
	// the new one.
	fSelectedNoteIndex = -1;
	_ClearNoteRows();

	const int32 length = fSourcePhrase.Length();
	fElement->ClearPhrasesAndTracks();
	// A phrase without length (note-ons only) still shows one beat.
	fElement->SetTimeRange(0, std::max(SnapTickUp(length, kTicksPerBeat), kTicksPerBeat));

	Scale scale;
	Chord chord;
	bool hasChord = false;
	// The controllers change only when the unit supplies a harmony; otherwise they keep the last
	// one. This comes before the notes are resolved, because ResolutionChord and EditingScale read
	// the controllers.
	if (_FillFromUnit(false, &scale, &chord, &hasChord)) {
		fScaleController->SetScale(&scale);
		fChordController->SetChord(hasChord ? &chord : nullptr);
	}

	// One PlacedPhrase serves every load: the first rebuild creates it, later ones only exchange
	// its phrase. Position, length, mark and mode are therefore set again each time.
	if (fEditedPhrase == nullptr)
		fEditedPhrase.reset(new PlacedPhrase(&fSourcePhrase));
	else
		fEditedPhrase->SetPhrase(fSourcePhrase);
	fEditedPhrase->SetPosition(0);
	fEditedPhrase->SetLength(length);
	fEditedPhrase->SetMark(0);
	fEditedPhrase->SetRelativeMode(fSettings.noteMappingMode);
	fEditedPhrase->Generate(nullptr, nullptr);
	fEditedPhrase->ResetKeyRange();

	Chord resolved;
	// Two chords are fetched: the resolved one places the notes, and the one fetched below with
	// false is what the piano roll displays.
	const bool haveChord = ResolutionChord(&resolved, true);
	fEditedPhrase->ResetEditCopy();
	fEditedPhrase->ResolveNotes(0, length, haveChord ? &resolved : nullptr, &EditingScale(), false,
		true, true);

	fElement->AddPhrase(fEditedPhrase.get());
	fElement->ResetFittedFrame();
	Chord shown;
	const bool haveShown = ResolutionChord(&shown, false);
	_SetElementHarmony(haveShown ? &shown : nullptr, EditingScale());
	fElement->UpdateNoteRange();

	_SetLengthSelector(length);
	// A phrase opened from a record shows the record's name; any other shows its own, possibly
	// with unexpanded braces.
	fNameField->SetText(
		fDatabaseRecordName[0] != '\0' ? fDatabaseRecordName : fSourcePhrase.Name());
	fGroupField->SetText(fGroupTemplate);
	_UpdateApplyButton();
	fElement->Invalidate();
}

// Chooses between three outcomes: a database phrase with a record name can be applied to that
// record, a phrase with a remembered placement to the composition, and anything else leaves the
// button disabled with the neutral label.
void PhraseEditorPanel::_UpdateApplyButton()
{
	bool enabled = false;
	const char* label = "Apply Changes";
	if (fDatabaseTarget) {
		if (fDatabaseRecordName[0] != '\0') {
			enabled = true;
			label = "Apply Changes To Phrase In Database";
		}
	} else if (fTargetPlacement != nullptr) {
		enabled = true;
		label = "Apply Changes To Phrase In Composition";
	}
	fApplyButton->SetEnabled(enabled);
	fApplyButton->SetLabel(label);
	if (UIWindow* window = _Window()) {
		// The row measures the button again too: a row kept at the old label's width would
		// cut the presses off the rest of a longer one.
		if (UIElement* row = fApplyButton->Parent())
			row->CalcSizeLimits(true);
		else
			fApplyButton->CalcPreferredSize();
		window->Relayout(1);
	}
}

void PhraseEditorPanel::_SetLengthSelector(int32 ticks)
{
	// The shift drops any remainder: 1024 ticks show as 4, and so do 1100.
	fLengthSelector->SetIntValue(ticks >> 8);
}

// #pragma mark - the undo list

void PhraseEditorPanel::PushUndoState()
{
	// States after the current one are dropped, since a new state ends the redo path. With five
	// states and index 2, the fourth and fifth are deleted, the new one lands at 3 and the index
	// follows. In an empty list the index is -1, so the first push makes it 0.
	while (fUndoIndex < fUndoList.CountItems() - 1)
		delete (Phrase*)fUndoList.RemoveItemAt(fUndoIndex + 1);
	Phrase* state = new Phrase();
	state->CopyFrom(fSourcePhrase);
	(void)state->ClearSelection();
	fUndoList.AddItem(state);
	fUndoIndex++;
}

// Unlike PushUndoState, this first commits the edit copy and then records the placed phrase's own
// phrase, so the state includes the edits just made.
void PhraseEditorPanel::PushUndoAfterCommit()
{
	while (fUndoIndex < fUndoList.CountItems() - 1)
		delete (Phrase*)fUndoList.RemoveItemAt(fUndoIndex + 1);
	if (fEditedPhrase == nullptr)
		return;
	UIHierarchyLocker locker(_Window());
	(void)fEditedPhrase->CommitEditedNotes(true);
	Phrase* state = new Phrase();
	state->CopyFrom(*fEditedPhrase->GetPhrase());
	(void)state->ClearSelection();
	fUndoList.AddItem(state);
	fUndoIndex++;
}

bool PhraseEditorPanel::Undo()
{
	// The entry at fUndoIndex is the state now shown, so index 0 has nothing before it. Undo and
	// Redo only move the index and push nothing, which keeps the states on both sides reachable.
	if (fUndoIndex <= 0 || fUndoIndex >= fUndoList.CountItems())
		return false;
	fUndoIndex--;
	UIHierarchyLocker locker(_Window());
	fSourcePhrase.CopyFrom(*UndoStateAt(fUndoIndex));
	RebuildEditor();
	return true;
}

bool PhraseEditorPanel::Redo()
{
	if (fUndoList.CountItems() == 0 || fUndoIndex >= fUndoList.CountItems() - 1)
		return false;
	fUndoIndex++;
	UIHierarchyLocker locker(_Window());
	fSourcePhrase.CopyFrom(*UndoStateAt(fUndoIndex));
	RebuildEditor();
	return true;
}

void PhraseEditorPanel::ClearUndo()
{
	// The list holds untyped pointers and owns the phrases behind them, so each is deleted through
	// its real type before the list is emptied.
	for (int32 i = 0; i < fUndoList.CountItems(); i++)
		delete (Phrase*)fUndoList.ItemAt(i);
	fUndoList.MakeEmpty();
	fUndoIndex = -1;
}

// #pragma mark - writing the phrase

void PhraseEditorPanel::_PrepareTexts(VariableTable* table, char* name, size_t nameSize,
	char* group, size_t groupSize)
{
	char nameText[UITextControl::kBufferSize];
	char groupText[UITextControl::kBufferSize];
	StrCopy(nameText, fNameField->Text(), sizeof(nameText));
	StrCopy(groupText, fGroupField->Text(), sizeof(groupText));
	{
		UIHierarchyLocker locker(_Window());
		// The phrase keeps the length the page shows (it grows to notes beyond it) and its
		// notes their places.
		(void)fEditedPhrase->CommitEditedNotes(true);
	}
	// This runs after the commit and before both expansions, so that the texts are expanded with
	// what the committed phrase writes into the table.
	fEditedPhrase->WriteNameLength(table);
	table->Expand(nameText, name, nameSize);
	if (group != nullptr)
		table->Expand(groupText, group, groupSize);
}

// Returns a new phrase that the caller owns until the database takes it. The rename precedes the
// copy, so the editor's phrase and the stored one carry the same expanded name.
Phrase* PhraseEditorPanel::_CopyForDatabase(VariableTable* table, const char* explanation,
	char* group, size_t groupSize)
{
	char name[kExpandedSize];
	_PrepareTexts(table, name, sizeof(name), group, groupSize);
	_Rename(name);
	Phrase* stored = new Phrase();
	stored->CopyFrom(*fEditedPhrase->GetPhrase());
	(void)stored->ClearSelection();
	char text[kExpandedSize];
	table->Expand(explanation, text);
	stored->SetExplanation(text);
	return stored;
}

bool PhraseEditorPanel::ApplyToDatabase(VariableTable* table)
{
	if (fEditedPhrase == nullptr || table == nullptr || gPhraseDB == nullptr)
		return false;
	char group[kExpandedSize];
	Phrase* stored = _CopyForDatabase(table, "Last Edited {datetime}", group, sizeof(group));
	// The record is looked up under its old name while the stored phrase may already carry a new
	// one. On failure the phrase still belongs to this method and is deleted.
	if (!gPhraseDB->ReplacePhrase(stored, group, fDatabaseRecordName)) {
		delete stored;
		return false;
	}
	// The record took the phrase's name: a later apply goes to the same record.
	SetTemplate(fDatabaseRecordName, sizeof(fDatabaseRecordName), stored->Name());
	return true;
}

PhraseTargetStatus PhraseEditorPanel::FindCompositionTarget(Composition* composition, Track** track,
	PlacedPhrase** placement) const
{
	Track* found = composition != nullptr && fTargetPlacement != nullptr
		? composition->FindTrackByID(fTargetTrackID)
		: nullptr;
	if (found == nullptr)
		return kPhraseTargetTrackGone;
	// The track is found by ID first, then asked whether it holds this address. The remembered
	// pointer is not followed here, as the placement may have been deleted meanwhile.
	if (!found->HasPhrase(fTargetPlacement))
		return kPhraseTargetPlacementGone;
	if (track != nullptr)
		*track = found;
	if (placement != nullptr)
		*placement = const_cast<PlacedPhrase*>(fTargetPlacement);
	return kPhraseTargetFound;
}

void PhraseEditorPanel::ApplyToPlacement(PlacedPhrase* placement, Track* track,
	VariableTable* table)
{
	if (fEditedPhrase == nullptr || placement == nullptr || track == nullptr || table == nullptr)
		return;
	char name[kExpandedSize];
	_PrepareTexts(table, name, sizeof(name), nullptr, 0);
	Phrase* source = fEditedPhrase->GetPhrase();
	char current[kPhraseNameSize];
	StrCopy(current, source->Name(), sizeof(current));
	// A changed name is taken as typed; an unchanged one gets the next version. Applying "Riff"
	// twice without touching the field gives "Riff v1", then "Riff v2".
	if (strcmp(name, current) != 0)
		_Rename(name);
	else {
		char versioned[kExpandedSize];
		VersionedName(current, versioned, sizeof(versioned));
		_Rename(versioned);
	}
	// The field shows the name the phrase took, so that applying again counts the version on.
	fNameField->SetText(source->Name());
	PAutoLocker trackLocker(track->Locker());
	placement->SetPhrase(*source);
	// The placement's edit copy gets the same notes as its phrase; a later commit from an outdated
	// copy would bring the old notes back.
	placement->GetEditCopy()->CopyFrom(*source);
	(void)placement->GetEditCopy()->ClearSelection();
	placement->SetLength(source->Length());
	track->InvalidateAll();
}

// Adds a new record and leaves fDatabaseRecordName alone, so a later apply still goes to the
// target it had before.
void PhraseEditorPanel::AddToPhraseBrowser(VariableTable* table)
{
	if (fEditedPhrase == nullptr || table == nullptr || gPhraseDB == nullptr)
		return;
	char group[kExpandedSize];
	Phrase* stored = _CopyForDatabase(table, "Added {datetime}", group, sizeof(group));
	gPhraseDB->AddPhrase(stored, group);
}

void PhraseEditorPanel::_Rename(const char* name)
{
	// The edit copy too: the next commit copies it into the source, name and all.
	UIHierarchyLocker locker(_Window());
	fEditedPhrase->GetPhrase()->SetName(name);
	fEditedPhrase->GetEditCopy()->SetName(name);
	fEditedPhrase->StoredChanged();
}

// Raises the number after the last 'v', or appends " v1" when something other than digits follows
// it: "Riff v9" becomes "Riff v10", and "Groove" becomes "Groove v1". A null or empty name gives
// "Edited".
void PhraseEditorPanel::VersionedName(const char* name, char* out, size_t size)
{
	if (out == nullptr || size == 0)
		return;
	if (name == nullptr || name[0] == '\0') {
		StrCopy(out, "Edited", size);
		return;
	}
	const char* v = strrchr(name, 'v');
	bool digitsOnly = v != nullptr;
	for (const char* c = v != nullptr ? v + 1 : name; digitsOnly && *c != '\0'; c++)
		digitsOnly = *c >= '0' && *c <= '9';
	if (!digitsOnly) {
		snprintf(out, size, "%s v1", name);
		return;
	}
	// The number after the 'v' raised by one, digit by digit: no length overflows.
	const size_t prefix = (size_t)(v - name) + 1;
	char digits[kPhraseNameSize + 2];
	StrCopy(digits, v + 1, sizeof(digits));
	size_t count = strlen(digits);
	// The name ends in the 'v' itself, which the digit test lets through: "Riff v" becomes "Riff
	// v1".
	if (count == 0) {
		snprintf(out, size, "%.*s1", (int)prefix, name);
		return;
	}
	// Trailing nines turn to zeros and the digit before them goes up: "199" gives "200". If all
	// were nines, i reaches 0 and the final print puts a 1 in front, so "99" gives "100".
	size_t i = count;
	while (i > 0 && digits[i - 1] == '9')
		digits[--i] = '0';
	if (i > 0)
		digits[i - 1]++;
	snprintf(out, size, "%.*s%s%s", (int)prefix, name, i == 0 ? "1" : "", digits);
}
