// The phrase inspector's generator page, its variations list and the messages of both.
#include "UIPhraseInspector.h"

#include <cstring>
#include <vector>

#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/GeneratorCommands.h"
#include "app/edits/InspectorHost.h"
#include "app/edits/ParameterListCommands.h"
#include "app/edits/ProcessorCommands.h"
#include "app/edits/SongEvents.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PColor.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "generators/PhraseDB.h"
#include "generators/PseudoGenerators.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"
#include "phrases/TickGrid.h"
#include "ui/containers/UIListItem.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIString.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UIElement.h"
#include "ui/core/UIWindow.h"

#include "GeneratorPanels.h"
#include "GeneratorPreview.h"
#include "GeneratorRowMessages.h"
#include "ParameterListMessages.h"
#include "ParameterLists.h"
#include "RhythmEditorPanel.h"

namespace {

// Builds the generator page and the variations list and answers the messages of both. The
// generator page works on fWorking, a copy of the one selected generator placement:
// _BuildGeneratorPage picks and copies it, then adds the rhythm menu, parameters, preview and
// buttons. Its handlers reach that copy as phrase 0 of fPreview, and the apply commands carry it
// into the song. The variations list instead edits the song's own placement, so its code checks
// that fPhrase is still live under a SongRead before using it.
constexpr uint32 kLabelColour = 0x00DEAA00;

// Of the twelve lines just the middle two, 5 and 6, get a colour, which draws a thin rule with
// empty space above and below it.
UIBorder* GeneratorSeparator()
{
	PColor lines[12];
	for (PColor& line : lines)
		line = PColor(0, 0, 0, 0);
	lines[5] = PColor(0x80000000);
	lines[6] = PColor(0x80FFFFFF);
	auto* border = new UIBorder(PRect(0, 0, 100, 12), "rgensend", 12, 0, lines, 0, 0, nullptr);
	border->SetSizing(280, 280, 12, 12, 0, 0);
	return border;
}

UIElement* Row()
{
	return new UIElement(1, nullptr, 0, 0);
}

}  // namespace

void UIPhraseInspector::_BuildGeneratorPage()
{
	// These point at children of the page. They are cleared before the children are retired, so if
	// the build stops early the handlers find null and not an element that is gone.
	fPreview = nullptr;
	fRhythmField = nullptr;
	fSaveButton = nullptr;
	_RetireChildren(fGenerator);
	PlacedPhrase* placement = nullptr;
	uint32 flags = 0;
	int32 trackKind = kTrackKindNone;
	// The page already carries the reason by now. fWorking and fCopied are kept, so selecting the
	// same placement again brings back its edited copy.
	if (!_PickGeneratorPlacement(&placement, &flags, &trackKind))
		return;
	// A refresh for the same placement keeps the copy with its unapplied changes. Going from one
	// placement to a second and back makes a new copy each time, since one copy is remembered.
	if (placement != fCopied || fWorking == nullptr) {
		fWorking = MakeWorkingCopy(placement);
		fCopied = placement;
		// fCopied is set even when copying failed; the null fWorking makes the next build try
		// again.
		if (fWorking == nullptr)
			return;
	}
	// Runs on every build, also for a kept copy, because fGeneratorPosition may have moved since
	// the last one.
	ResolveWorkingCopy(fWorking.get(), placement, fGeneratorPosition);
	const bool manual =
		(flags & kPhraseHasRhythmGenerator) != 0 ? _AddRhythmGeneratorField() : false;
	const bool percussion = trackKind == kTrackKindPercussion;
	_AddGeneratorPreview(percussion);
	_AddGeneratorButtons(placement, flags, manual, percussion);
}

bool UIPhraseInspector::_PickGeneratorPlacement(PlacedPhrase** placement, uint32* flags,
	int32* trackKind)
{
	// Stays null when a placement was accepted, and otherwise holds the text shown after the song
	// is released.
	const char* refusal = nullptr;
	{
		SongRead read;
		std::vector<PlacedPhrase*> selected;
		if (read.IsLocked())
			CollectSelectedPlacements(read.Song(), &selected);
		// The button offered here works on the song's placements themselves, so it needs no
		// working copy or preview.
		if (selected.size() > 1) {
			fGenerator->AddChild(new UIString(
				"Multiple phrases selected.\nSelect a phrase generator to edit its properties",
				nullptr, kLabelColour));
			auto* regenerate = new UIButton(PRect(0, 0, 0, 0), "regenallp",
				"Regenerate All Selected Generators", nullptr, nullptr);
			PMessage message(kRegenerateSelectedGenerators);
			regenerate->SetMessage(&message);
			regenerate->SetSizing(10, 300, 10, 50, -2, 0);
			regenerate->SetHelpText("Regenerate all phrase generators in multiple selection");
			fGenerator->AddChild(regenerate);
			return false;
		}
		// A song that couldn't be locked leaves the list empty and ends here too. This test must
		// come first because the next ones read selected[0].
		if (selected.empty())
			refusal = "No phrase selected.\nSelect a phrase generator to edit its properties.";
		else if (!selected[0]->GetPhrase()->IsGenerator())
			refusal = "Selected phrase is not a generator.\nSelect a phrase generator to edit its "
					  "properties.";
		else if (selected[0]->GetLinkedOriginal() != nullptr)
			refusal = "Selected phrase is a ghost.\nSelect the original phrase to edit its "
					  "properties.";
		else {
			*placement = selected[0];
			*flags = (*placement)->GetPhrase()->Flags();
			// If no live track is found the caller's kTrackKindNone stands, and the page is built
			// as for a track that isn't percussion.
			if (Track* track = LiveTrackOf(read.Song(), *placement))
				*trackKind = track->Kind();
		}
	}
	if (refusal != nullptr) {
		fGenerator->AddChild(new UIString(refusal, nullptr, kLabelColour));
		return false;
	}
	return true;
}

bool UIPhraseInspector::_AddRhythmGeneratorField()
{
	fRhythmField = new UIMenuField(PRect(0, 0, 0, 0), "rgens", "Rhythm Generator:", "Select", -1,
		nullptr, 3, &UIPhraseInspector::RhythmGeneratorMenuSelected);
	fRhythmField->SetSizing(10, 300, 10, 50, -2, 0);
	const Modificator* rhythm = fWorking->GetPhrase()->GetRhythmGenerator();
	// Without a rhythm generator the name is an empty string and not null, since strcmp below
	// needs a string.
	const char* rhythmName = rhythm != nullptr ? rhythm->GetName() : "";
	BuildRhythmGeneratorMenu(fRhythmField->Menu(), rhythmName, "phrase", fWorking.get(), nullptr,
		nullptr);
	// Has to follow the building of the menu, which marks the item that the label is taken from.
	fRhythmField->UpdateLabelFromMarked();
	fRhythmField->SetHelpText("Select rhythm generator or create a rhythm manually");
	fGenerator->AddChild(fRhythmField);
	// Tells the caller to leave out the Regenerate button, since a rhythm edited by hand isn't to
	// be generated again.
	const bool manual = strcmp(rhythmName, kManualEditingGeneratorName) == 0;
	BuildRhythmGeneratorParameterPanel(fGenerator, fWorking.get(), nullptr, nullptr);
	fGenerator->AddChild(GeneratorSeparator());
	return manual;
}

void UIPhraseInspector::_AddGeneratorPreview(bool percussion)
{
	// Percussion gets no parameter panel for the notes, just the rhythm preview on a fixed snap
	// and grid of 64 ticks.
	if (!percussion) {
		BuildGeneratorParameterPanel(fGenerator, fWorking.get(), nullptr, nullptr);
		fPreview = new PhraseEditorElement(kPEOptionsInspectorNotes, kPEModeDisplay);
		fPreview->SetMaxZoom(128);
		fPreview->SetWidth(280);
	} else {
		fPreview = new PhraseEditorElement(kPEOptionsInspectorRhythm, kPEModeDisplay);
		// Changes the working copy and not the song, and comes before the copy is added to the
		// preview.
		fWorking->GetPhrase()->ReduceToRhythm();
		fPreview->SetWidth(260);
		fPreview->SetSnapTicks(64);
		fPreview->SetGridTicks(64);
	}
	fPreview->SetName("phrase_preview");
	// The copy becomes phrase 0 of the preview, which is where _HandleGenerator looks for it.
	fPreview->AddPhrase(fWorking.get());
	// The length is rounded up to whole beats so the last one shows in full. If a beat were 100
	// ticks, a length of 250 would show 300 from the copy's position.
	fPreview->SetTimeRange(fWorking->GetPosition(),
		fWorking->GetPosition() + SnapTickUp(fWorking->GetLength(), kInspectorBeat));
	fPreview->SetMinVisibleNotes(12);
	// Comes after the phrase and the minimum of 12 notes are set, since the range depends on both.
	fPreview->UpdateNoteRange();
	fPreview->SetHelpText("Phrase Preview");
	fGenerator->AddChild(fPreview);
}

void UIPhraseInspector::_AddGeneratorButtons(PlacedPhrase* placement, uint32 flags, bool manual,
	bool percussion)
{
	// The two flags, a manual rhythm and percussion decide which buttons exist. A percussion
	// phrase with neither flag gets all but Edit Manually; a morpher is left with Apply and,
	// unless its output is fixed or its rhythm manual, Regenerate.
	const bool fixedOutput = (flags & kPhraseFixedOutput) != 0;
	const bool morpher = (flags & kPhraseMorpher) != 0;
	PMessage message(kRegenerateWorkingCopy);
	message.AddPointer("phrase", placement);
	message.AddPointer("renderedphrase", fWorking.get());
	auto make = [&](const char* name, const char* label, uint32 what, const char* help) {
		// One message serves all the buttons. They carry the same two pointers and differ in this
		// code, so it must be set before the button is made.
		message.what = what;
		auto* button = new UIButton(PRect(0, 0, 0, 0), name, label, &message, nullptr);
		button->SetSizing(10, 300, 10, 50, -2, 0);
		button->SetHelpText(help);
		return button;
	};
	UIButton* regenerate = !fixedOutput && !manual
		? make("regenp", "Regenerate!", kRegenerateWorkingCopy, "Regenerate phrase")
		: nullptr;
	UIButton* preview = !morpher ? make("previewm", "Preview", kPreviewWorkingCopy,
							"Preview phrase using the current track instrument.\nThe "
							"chord at the edited phrase will be used.")
								 : nullptr;
	UIButton* edit = !percussion && !morpher
		? make("editm", "Edit Manually", kEditWorkingCopy, "Edit phrase in the Phrase Editor")
		: nullptr;
	UIButton* apply = make("applyp", "Apply To Selection", kApplyWorkingCopy,
		"Replace the selected phrases in the composition\nwith the edited phrase.");
	// Kept in a field because the save command passes it to AskForName. It is null for a morpher.
	fSaveButton = !morpher ? make("savep", "Save Phrase", kSaveWorkingCopy,
					  "Save the edited phrase in the Phrase Database.")
						   : nullptr;
	UIButton* parameters = !fixedOutput && !morpher
		? make("applypp", "Apply Parameters Only To Selection", kApplyWorkingCopyParameters,
			"Replace the selected phrases in the composition\nwith the edited phrase, but only "
			"the parameters\nare copied, not the exact phrase.\nThe phrases in the composition "
			"will be regenerated.")
		: nullptr;
	UIElement* spacer = new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 1, 1, 16, 16, -2, 0);
	if (morpher) {
		fGenerator->AddChild(Row()->AddChildren(regenerate, apply));
	} else {
		fGenerator->AddChild(Row()->AddChildren(regenerate, preview, edit));
		fGenerator->AddChild(Row()->AddChildren(apply, fSaveButton));
		if (parameters != nullptr)
			fGenerator->AddChild(parameters);
	}
	fGenerator->AddChild(spacer);
}

void UIPhraseInspector::RhythmGeneratorMenuSelected(UIMenuField* field, PMenuItem* item)
{
	auto* inspector = dynamic_cast<UIPhraseInspector*>(field->UIElement::Target());
	if (inspector == nullptr)
		return;
	// The choice is posted and not carried out here, because its handler rebuilds the page and so
	// retires the very field that is making this call.
	PMessage choice(kRhythmGeneratorChosen);
	choice.AddInt32("selected_index", field->Menu()->IndexOf(item));
	(void)inspector->PostMessage(&choice, false);
}

bool UIPhraseInspector::_HandleGenerator(PMessage* message, bool* passOn)
{
	*passOn = true;
	switch (message->what) {
		case kRhythmGeneratorChosen: {
			*passOn = false;
			// The page may have been rebuilt between the posting and now, so both the field and
			// the item can be missing.
			PMenuItem* item = fRhythmField != nullptr
				? fRhythmField->Menu()->ItemAt(message->GetInt32("selected_index"))
				: nullptr;
			if (item == nullptr || item->Message() == nullptr)
				return true;
			(void)ChooseRhythmGenerator(fPreview, item->Message()->GetString("name"));
			// The parameter rows belong to the chosen generator, so the page is built anew.
			// fWorking survives this, as the placement is the same.
			if (panel.IsOpen()) {
				RefreshPages(fPosition, nullptr);
				_Reopen();
			}
			return true;
		}
		// Touches the preview's copy alone, so no ChangeNotice is needed, unlike the next case,
		// which regenerates placements in the song.
		case kRegenerateWorkingCopy:
			RegenerateGeneratorPreview(fPreview, false);
			return true;
		case kRegenerateSelectedGenerators: {
			ChangeNotice notice(this, true);
			RegenerateSelectedGenerators();
			return true;
		}
		case kApplyWorkingCopy:
		case kApplyWorkingCopyParameters: {
			ChangeNotice notice(this, true);
			int32 beats = 0;
			(void)ApplyWorkingCopy(fPreview != nullptr ? fPreview->PhraseAt(0) : nullptr,
				message->what == kApplyWorkingCopyParameters, &beats);
			return true;
		}
		case kSaveWorkingCopy: {
			if (message->GetPointer("renderedphrase") == nullptr || fPreview == nullptr)
				return true;
			// The default offered to the user. AskForName writes the answer into this buffer, and
			// nothing is saved if it returns false.
			char name[128] = "New Phrase";
			if (Inspectors()->AskForName(fSaveButton, name, sizeof(name)))
				(void)SaveWorkingCopyAsPreset(fPreview->PhraseAt(0), name);
			return true;
		}
		case kEditWorkingCopy:
			if (fPreview != nullptr && fPreview->PhraseAt(0) != nullptr) {
				SongRead read;
				Inspectors()->EditPhraseCopy(fPreview->PhraseAt(0));
			}
			return true;
		case kPreviewWorkingCopy:
			// Just a missing instrument is reported to the user; other results pass silently.
			if (fPreview != nullptr
				&& PreviewWorkingCopy(fPreview->PhraseAt(0), fGeneratorPosition)
					== kPreviewNoInstrument)
				Editor()->ShowColoredPopup("Current instrument not found. Please select a track.",
					0xFFEE8888);
			return true;
		case kPreviewRhythmWhat:
			(void)PlayRhythmPreview(message);
			return true;
		default:
			// Codes not listed above may come from the parameter rows. The result says whether one
			// did; if not, MessageReceived tries the next handler.
			return HandleGeneratorRowMessage(message, fPreview);
	}
}

void UIPhraseInspector::RefreshVariationsList()
{
	SongRead read;
	PlacedPhrase* phrase = nullptr;
	// fPhrase may point at a deleted placement, so it is searched for in the song first. The
	// pointer is good for as long as this read is held.
	if (read.IsLocked() && IsLivePlacement(read.Song(), fPhrase))
		phrase = const_cast<PlacedPhrase*>(fPhrase);
	UIList* list = fVariations.list;
	if (phrase == nullptr) {
		list->RemoveAllItems();
		// A disabled row takes the list's place, and the emptied Add menu leaves no variation to
		// choose while there is no phrase to take it.
		UIListItem* row = list->AddString("* No phrase selected *");
		if (row != nullptr)
			row->SetEnabled(false);
		SetProcessorButtons(fVariations, false, -1, false, false);
		fVariations.add->Menu()->RemoveAllItems();
		return;
	}
	fVariations.remove->Show();
	PList variations;
	for (int32 i = 0; i < phrase->CountVariations(); i++)
		variations.AddItem(phrase->GetVariation(i));
	// The row selected before is passed in, so that a refresh after a changed value need not lose
	// the user's place.
	FillVariationList(list, &variations, list->CurrentSelection(0), "phrase", phrase);
	BuildVariationAddMenu(fVariations.add->Menu(), nullptr);
	fVariations.add->SetEnabled(true);
	// Sets the buttons for the refilled list. The method takes a SongRead of its own while this
	// one is still held, so the reads must be able to nest.
	_VariationSelectionChanged();
}

void UIPhraseInspector::_VariationSelectionChanged()
{
	void* data = nullptr;
	const int32 row = SelectedProcessorRow(fVariations.list, &data);
	SongRead read;
	bool down = false, remove = false;
	if (read.IsLocked() && data != nullptr && IsLivePlacement(read.Song(), fPhrase)) {
		const auto* variation = static_cast<const Modificator*>(data);
		const PlacedPhrase* phrase = fPhrase;
		const int32 index = phrase->IndexOfVariation(variation);
		// The row's pointer may be out of date. It is only compared until the phrase is found to
		// hold it, and its flags are read after that.
		if (index >= 0) {
			// The last variation can't move down: of three, those at index 0 and 1 can and the one
			// at 2 can't.
			down = index < phrase->CountVariations() - 1;
			remove = (variation->fFlags & kModificatorNotRemovable) == 0;
		}
	}
	SetProcessorButtons(fVariations, row >= 0, row, down, remove);
}

void UIPhraseInspector::OnVariationListSelection(UIList* list, int32, int32)
{
	if (auto* inspector = dynamic_cast<UIPhraseInspector*>(list->UIElement::Target()))
		inspector->_VariationSelectionChanged();
}

bool UIPhraseInspector::_HandleVariation(PMessage* message, bool* passOn)
{
	*passOn = false;
	void* data = nullptr;
	switch (message->what) {
		case kAddVariation: {
			ChangeNotice notice(this, true);
			(void)SelectedProcessorRow(fVariations.list, &data);
			if (AddPhraseVariation(fPhrase, message->GetString("name"),
					static_cast<const Modificator*>(data)))
				_VariationSelectionChanged();
			return true;
		}
		case kMoveVariationUp:
		case kMoveVariationDown:
		case kRemoveVariation: {
			// Without a phrase the message counts as handled but still goes to the base class. A
			// missing row, tested next, ends it here.
			if (fPhrase == nullptr) {
				*passOn = true;
				return true;
			}
			if (SelectedProcessorRow(fVariations.list, &data) < 0 || data == nullptr)
				return true;
			const auto* variation = static_cast<const Modificator*>(data);
			ChangeNotice notice(this, true);
			// fPhrase and the variation are handed over as remembered; the commands look the
			// placement up in the song.
			if (message->what == kRemoveVariation)
				(void)RemovePhraseVariation(fPhrase, variation);
			else
				(void)MovePhraseVariation(fPhrase, variation, message->what == kMoveVariationUp);
			return true;
		}
		default: {
			// Returning false sends other codes on to _HandleProperty.
			if (message->what != kVariationRowValue && message->what != kVariationRowEnvelopeMode
				&& message->what != kVariationRowEnvelopeShown
				&& message->what != kVariationRowCheckBox && message->what != kVariationRowChoice)
				return false;
			ListMessageOutcome outcome;
			{
				// The read ends with this block, so the song is released before the notices below
				// go out to their listeners.
				SongRead read;
				PlacedPhrase* phrase = read.IsLocked() && IsLivePlacement(read.Song(), fPhrase)
					? const_cast<PlacedPhrase*>(fPhrase)
					: nullptr;
				if (phrase == nullptr) {
					*passOn = message->what != kVariationRowEnvelopeShown;
					return true;
				}
				outcome = HandlePhraseVariationMessage(message, phrase);
			}
			// The list's commands say what their rows changed.
			ChangeNotice notice(this, false);
			// This notice starts out not reaching the inspector itself. AlsoHears must come before
			// Tell, so that the inspector hears this event and rebuilds its pages too.
			if (outcome.structureChangedToAll) {
				notice.AlsoHears(kSongStructureChanged);
				notice.Tell(kSongStructureChanged);
			}
			// Told without AlsoHears: the rows on this page already show the change, and
			// rebuilding them isn't needed.
			if (outcome.structureChangedToOthers)
				notice.Tell(kSongStructureChanged);
			if (outcome.trackContentsChanged)
				notice.Tell(kTrackContentsChanged);
			return true;
		}
	}
}
