// The phrase inspector's properties and actions pages and their callbacks.
#include "UIPhraseInspector.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "app/controls/UISliderControl.h"
#include "app/edits/ChangeNotice.h"
#include "app/edits/EditorServices.h"
#include "app/edits/PhrasePropertyCommands.h"
#include "app/edits/SongEvents.h"
#include "app/songview/SongViewServices.h"
#include "composition/Composition.h"
#include "composition/Track.h"
#include "framework/PColor.h"
#include "framework/PMenu.h"
#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"
#include "phrases/TickGrid.h"
#include "playback/AudioRenderer.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UICheckBox.h"
#include "ui/controls/UIMenuField.h"
#include "ui/controls/UIMenuSelector.h"
#include "ui/controls/UIString.h"
#include "ui/controls/UITextControl.h"
#include "ui/core/UIBorder.h"
#include "ui/core/UIElement.h"

namespace {

constexpr uint32 kLabelColour = 0x00DEAA00;
// An entry's index is its number of eighths of a beat, 32 ticks each. LengthRow marks by that
// index and the fraction callbacks pass it on, so the order must stay as it is.
const char* const kFractions =
	"No fraction|+1/8 Beat|+Quarter Beat|+3/8 Beat|+Half Beat|+5/8 Beat|+3/4 Beat|+7/8 Beat";
// The order is tied to MagnetEntryOfMode, which picks the marked entry, and to SetSelectedMagnet,
// which is given the index of the chosen one.
const char* const kMagnetEntries =
	"Deactivate|Activate (Minimize Note Distance From Previous Phrase)|Activate (Approach "
	"Average Note Height Of Previous Phrase)|Activate (Highest Note Follows Envelope)|Activate "
	"(Average Note Height Follows Envelope)";

// What the pages show of the selection, read under the song lock.
struct SelectionFacts {
	// With 0 the fields about the first phrase keep their defaults, and both pages test for 0
	// before they rely on those fields.
	int32 count = 0;
	// Stays true for an empty selection and for a single phrase; one placement on another track
	// clears it.
	bool oneTrack = true;
	char name[kPhraseNameSize] = "";
	uint32 flags = 0;
	int32 position = 0;
	int32 length = 0;
	int32 resized = 0;
	int32 resizeMode = 0;
	int32 magnet = 0;
	int32 transpose = 0;
	int32 transposeMode = 0;
	bool ghost = false;
	// This pointer is still held after the song lock is gone. The pages only test it for null or
	// put it in a message, and should not read through it.
	const PlacedPhrase* original = nullptr;
	bool linked = false;
	int32 frames = 0;
	int32 channels = 0;
	// This and anyResolved are true as soon as one selected phrase qualifies; generators don't
	// count for either.
	bool anyAbsolute = false;
	bool anyResolved = false;
	// Counts the selected placements that the click position cuts in two. dividedName is the name
	// of the first of them, so it fits a label only when the count is 1.
	int32 divided = 0;
	char dividedName[kPhraseNameSize] = "";
	// Stays at -1 when the inspector's track ID matches no track, which is why the pages test for
	// >= 0 before they use trackName.
	int32 trackKind = -1;
	char trackName[kTrackNameSize] = "";
	bool hasArmed = false;
	char armedName[kTrackNameSize] = "";
};

// Copies names and numbers into a plain struct while the song is held, so that the pages can
// create their controls afterwards without touching the song again.
SelectionFacts ReadSelection(int32 trackID, int32 position)
{
	SelectionFacts facts;
	SongRead read;
	// Without the lock the defaults go back, which the pages show just like an empty selection
	// with no track under the click.
	if (!read.IsLocked())
		return facts;
	std::vector<PlacedPhrase*> selected;
	CollectSelectedPlacements(read.Song(), &selected);
	facts.count = (int32)selected.size();
	for (PlacedPhrase* placement : selected) {
		const Phrase* phrase = placement->GetPhrase();
		// Comparing each placement with the first is enough to find a second track. selected[0]
		// exists here because the loop body runs only for a filled vector.
		if (TrackIDOf(placement) != TrackIDOf(selected[0]))
			facts.oneTrack = false;
		// A selection made up of generators alone therefore reports no absolute notes, and the
		// actions page then offers the conversion to absolute notes.
		if (!phrase->IsGenerator()) {
			facts.anyAbsolute = facts.anyAbsolute || phrase->HasAbsoluteEvents();
			facts.anyResolved = facts.anyResolved || phrase->HasResolvedKeys();
		}
		// Both comparisons are strict, so a cut leaves something on each side. A placement at 1024
		// with length 512 counts for clicks from 1025 to 1535, but not for 1024 or 1536.
		if (placement->GetPosition() < position
			&& position < placement->GetPosition() + placement->GetLength()) {
			// The old value is tested while the count goes up, so the name is copied for the first
			// hit only.
			if (facts.divided++ == 0)
				StrCopy(facts.dividedName, phrase->Name(), sizeof(facts.dividedName));
		}
	}
	// With several phrases selected, the page's fields show the values of the first one collected,
	// even where the others differ.
	if (!selected.empty()) {
		PlacedPhrase* first = selected[0];
		const Phrase* phrase = first->GetPhrase();
		StrCopy(facts.name, phrase->Name(), sizeof(facts.name));
		facts.flags = phrase->Flags();
		facts.position = first->GetPosition();
		facts.length = first->GetLength();
		facts.resized = first->GetEffectiveLength();
		facts.resizeMode = first->GetResizeMode();
		facts.magnet = first->MagnetMode();
		facts.transpose = first->GetTranspose();
		facts.transposeMode = first->GetTransposeMode();
		facts.original = first->GhostOriginal();
		facts.ghost = facts.original != nullptr;
		facts.linked = first->GetLinkedOriginal() != nullptr;
		facts.frames = phrase->Frames();
		facts.channels = phrase->Channels();
	}
	if (Track* track = FindTrack(read.Song(), trackID)) {
		facts.trackKind = track->Kind();
		StrCopy(facts.trackName, track->DisplayName(), sizeof(facts.trackName));
	}
	if (Track* armed = FirstArmedTrack(read.Song())) {
		facts.hasArmed = true;
		StrCopy(facts.armedName, armed->DisplayName(), sizeof(facts.armedName));
	}
	return facts;
}

UIString* Text(const char* text)
{
	return new UIString(text, nullptr, kLabelColour);
}

// Returns the element it was given, so that a caller can chain SetHelpText onto the sizing.
UIElement* Sized(UIElement* element, float minWidth, float maxWidth)
{
	element->SetSizing(minWidth, maxWidth, 10, 50, -2, 0);
	return element;
}

UIBorder* Separator()
{
	// All twelve entries start out clear and only the middle two get a colour, which puts the line
	// halfway down the border's height of 12.
	PColor lines[12];
	for (PColor& line : lines)
		line = PColor(0, 0, 0, 0);
	lines[5] = PColor(0x80000000);
	lines[6] = PColor(0x80FFFFFF);
	auto* border = new UIBorder(PRect(0, 0, 100, 12), "", 12, 0, lines, 0, 0, nullptr);
	border->SetSizing(280, 280, 12, 12, 0, 0);
	return border;
}

// Builds a menu field from entries separated by '|' and marks the one at index `marked`. The index
// must follow the order of the entries, since the callbacks read the choice back as an index too.
UIMenuField* MenuField(const char* name, const char* caption, float width, const char* entries,
	int32 marked, MenuFieldCallback callback)
{
	auto* field =
		new UIMenuField(PRect(0, 0, 0, 0), name, caption, "Select", width, nullptr, 3, callback);
	field->Menu()->AddItems(entries);
	// An index with no entry gives null here, and the field is then left with nothing marked.
	if (PMenuItem* item = field->Menu()->ItemAt(marked))
		item->SetMarked(true);
	// Has to come after the marking, because the label is taken from the marked entry.
	field->UpdateLabelFromMarked();
	return field;
}

// A length row: "Original Length:" or "Resized Length:", the whole beats and the eighths.
UIElement* LengthRow(const char* label, const char* selectorName, const char* fieldName,
	int32 length, MenuSelectorCallback beats, MenuFieldCallback eighths, const char* beatsHelp,
	const char* eighthsHelp, bool enabled)
{
	// A beat has 256 ticks, so the length splits into length >> 8 beats and length & 255 ticks
	// left over. For 1000 ticks that is 3 beats and 232 ticks; 232 snaps down to 224, and 224 / 32
	// marks entry 7, "+7/8 Beat".
	UIElement* row = new UIElement(1, nullptr, 0, 0);
	row->SetSpacing(0);
	UIString* text = Text(label);
	text->SetSizing(90, 600, 1, 400, -2, 0.5f);
	auto* selector = new UIMenuSelector("", "", nullptr, 0x8A, beats);
	selector->SetName(selectorName);
	selector->SetIntRange(1, 1000, 1, false);
	// The selector's range starts at 1, so a phrase shorter than 256 ticks shows 1 here as well.
	// DescribeSelection mentions the short length in the page's first text.
	selector->SetIntValue(length >> 8 >= 1 ? length >> 8 : 1);
	selector->SetSizing(60, 60, 10, 50, -2, 0);
	selector->SetHelpText(beatsHelp);
	UIMenuField* fraction =
		MenuField(fieldName, nullptr, -1, kFractions, SnapTickDown(length & 255, 32) / 32, eighths);
	Sized(fraction, 10, 300)->SetHelpText(eighthsHelp);
	// A disabled row still shows its values. The resized length uses this while the resize mode is
	// 0, "Disable".
	selector->SetEnabled(enabled);
	fraction->SetEnabled(enabled);
	row->AddChildren(text, selector, fraction);
	return row;
}

// The callbacks receive only the control, so they find their inspector through the control's
// target. The result is null when the target is missing or of another class, and the callbacks
// then do nothing.
UIPhraseInspector* InspectorOf(UIElement* control)
{
	return dynamic_cast<UIPhraseInspector*>(control->UIElement::Target());
}

// The page's first text: what is selected, where, and for audio its length and channels.
void DescribeSelection(const SelectionFacts& facts, char* text, size_t capacity)
{
	// Zero never gets this far, since _BuildPropertiesPage returns before the call, so any count
	// other than 1 means several phrases.
	if (facts.count != 1) {
		StrCopy(text,
			facts.oneTrack ? "Multiple phrases selected"
						   : "Multiple phrases selected in multiple tracks",
			capacity);
		return;
	}
	// The generator flag is tested first and wins over the audio flag when both are set.
	const char* kind = (facts.flags & kPhraseGenerator) != 0
		? "Generator"
		: ((facts.flags & kPhraseAudio) != 0 ? "Audio" : "Phrase");
	char where[64];
	SongViewHost()->FormatTimecode(where, sizeof(where), facts.position,
		SongViewHost()->TimeFormat(true));
	// A phrase without a name loses the quotes and the extra space too: 'Phrase "Bass" selected at
	// ...' becomes 'Phrase selected at ...'.
	const bool named = facts.name[0] != '\0';
	snprintf(text, capacity, "%s %s%s%sselected at %s.\n", kind, named ? "\"" : "",
		named ? facts.name : "", named ? "\" " : "", where);
	if ((facts.flags & kPhraseAudio) != 0) {
		AudioRenderer* engine = Editor() != nullptr ? Editor()->AudioEngine() : nullptr;
		// With no editor or no audio engine the seconds are worked out at 48000 Hz, where 96000
		// frames read as 2.00 secs.
		const float rate = engine != nullptr ? (float)engine->SampleRate() : 48000.0f;
		char more[160];
		snprintf(more, sizeof(more),
			"Length: %d Samples (%.2f secs)\nChannels: %d\nFormat: Floating Point\n         ",
			facts.frames, (double)((float)facts.frames / rate), facts.channels);
		StrAppend(text, more, capacity);
	} else if (facts.length < 256)
		StrAppend(text, "Length: <1 Beat ?", capacity);
}

// A ghost's note with the button that selects its original.
UIElement* GhostRow(const SelectionFacts& facts)
{
	UIElement* row = new UIElement(1, nullptr, 0, 0);
	row->SetSpacing(4);
	UIString* ghost = Text("Phrase is a ghost!");
	ghost->SetSizing(1, 600, 1, 400, -2, 0.5f);
	// The button's message carries the original under "phrase", the same key that _HandleProperty
	// reads for kSelectGhostOriginal.
	PMessage select(kSelectGhostOriginal);
	select.AddPointer("phrase", facts.original);
	auto* button =
		new UIButton(PRect(0, 0, 0, 0), "selectorig", "Select Original", &select, nullptr);
	Sized(button, 10, 300)->SetHelpText("Select original phrase if it is a ghost phrase");
	row->AddChildren(ghost, button);
	return row;
}

// The resized length (of one phrase) and the resize mode.
void AddResizeFields(UIElement* page, const SelectionFacts& facts)
{
	// A length belongs to one phrase, so the row is left out for a multiple selection. The resize
	// mode below is still offered there, because it is set for the selected phrases together.
	if (facts.count == 1)
		page->AddChild(LengthRow("Resized Length:", "PHRrlen", "PHRfracrlen", facts.resized,
			&UIPhraseInspector::OnResizedLengthChanged, &UIPhraseInspector::OnResizedFractionChosen,
			"Set resized phrase length in beats.\nThe change is applied immediately.",
			"Fractional resized length", facts.resizeMode != 0));
	// The entries stand in the order of the mode values: the phrase's mode marks an entry
	// directly, and OnResizeModeChosen hands the index back as the mode.
	UIMenuField* resize =
		MenuField("resizemode", "Resize Mode:", 90, "Disable|Scale|Repeat|Sustain|Regenerate",
			facts.resizeMode, &UIPhraseInspector::OnResizeModeChosen);
	Sized(resize, 10, 300)
		->SetHelpText(
			"Specify how the phrase is resized when you resize it horizontally:\n• Scale: note "
			"lengths and positions are scaled to the new size\n• Repeat: phrase is repeated from "
			"the beginning\n• Sustain: last notes are sustained (only if they last till the end "
			"of phrase)\n• Regenerate: the phrase is regenerated (ONLY FOR GENERATORS)\n    The "
			"original length is replaced by the resized length.");
	page->AddChild(resize);
}

// The magnet, the transpose mode and the transpose slider; a line has only its notes to
// transpose, and a magnet takes the transposing over.
void AddMagnetAndTranspose(UIElement* page, const SelectionFacts& facts, bool line)
{
	// The magnet's mode is not itself an entry index, so MagnetEntryOfMode translates it before
	// marking.
	UIMenuField* magnet = MenuField("magnetmode", "Magnet:", 90, kMagnetEntries,
		MagnetEntryOfMode(facts.magnet), &UIPhraseInspector::OnMagnetChosen);
	Sized(magnet, 10, 280);
	page->AddChild(magnet);
	// For a line the single entry "Notes" sits at index 0, which is "Disable" in the full list.
	// The field is disabled for lines below, so that this index is not sent on as a transpose
	// mode.
	UIMenuField* transpose =
		MenuField("transposemode", "Transpose:", 90, line ? "Notes" : "Disable|Notes|Phrase",
			line ? 0 : facts.transposeMode, &UIPhraseInspector::OnTransposeModeChosen);
	Sized(transpose, 10, 300)
		->SetHelpText(
			"Specify how the phrase is transposed when you drag it vertically:\n• Notes: the lowest "
			"notes go to the top or the highest notes go to the bottom\n• Phrase: the relations "
			"between notes do not change, the whole phrase is moved");
	// Only a magnet mode above 0 takes over the transposing; 0 and negative values leave the field
	// and the slider usable.
	transpose->SetEnabled(!line && facts.magnet <= 0);
	page->AddChild(transpose);
	UIElement* sliderRow = new UIElement(1, nullptr, 0, 0);
	sliderRow->SetSpacing(0);
	// The slider reports through this message rather than a callback; _HandleProperty picks it up
	// and reads the new amount from "value".
	PMessage amount(kTransposePhrases);
	auto* slider = new UISliderControl(PRect(0, 0, 160, 20), "transpose", "Transpose", "%.0f", -36,
		36, "-36", " ", "+36", &amount);
	slider->SetValue((float)facts.transpose, 3);
	slider->SetHelpText("Semitones to transpose");
	slider->SetEnabled(facts.magnet <= 0);
	// An empty element 90 wide stands where the menu fields above have their captions, so that the
	// slider lines up with their menus.
	sliderRow->AddChildren(new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 90, 90, 1, 1, 0, 0),
		slider);
	page->AddChild(sliderRow);
}

// Adds one button to the actions page: its label, its message and its help text.
using AddAction = std::function<void(const char* text, uint32 what, const char* help)>;

// Offers what can be put on a track that is not audio. Cutting and copying need a selection and
// pasting needs a filled clipboard, while the two browser actions are there in every case.
void AddInsertActions(const AddAction& add, const SelectionFacts& facts, const char* where,
	const char* browserName, bool clipboardFilled)
{
	char label[300];
	snprintf(label, sizeof(label), "Insert '%s' At %s", browserName, where);
	add(label, kInsertBrowserPhraseAtClick,
		"Insert a phrase selected in the phrase browser to the position of the last right "
		"click.\nAlternatively you can drag and drop phrases from the browser to the "
		"workspace.");
	snprintf(label, sizeof(label), "Fill With '%s'", browserName);
	add(label, kFillLaneWithBrowserPhrase,
		"Fill the track with the phrase chosen in the browser.\nOnly the active view is "
		"filled, other parts of the track are not affected.");
	if (facts.count > 0) {
		add("Cut Phrases (X)", kCutPhrases,
			"Move all selected phrases to the clipboard\nKeyboard: X or Ctrl/Cmd-X");
		add("Copy Phrases (C)", kCopyPhrases,
			"Move all selected phrases to the clipboard\nKeyboard: C or Ctrl/Cmd-C");
	}
	if (clipboardFilled) {
		add("Paste Phrases (V)", kPastePhrases,
			"Paste phrase from the clipboard to the current timeline position.\nAll phrases "
			"are pasted in their original track.\nKeyboard: V or Ctrl/Cmd-V");
		add("Paste Phrases To Selected Track (B)", kPastePhrasesToSelectedTrack,
			"Paste phrase from the clipboard to the current timeline position.\nAll phrases "
			"are pasted in the currently selected track.\nKeyboard: B or Ctrl/Cmd-B");
	}
}

// Removing the selected phrases, then all of the track's (the armed track's, every track's).
void AddRemoveActions(const AddAction& add, const SelectionFacts& facts)
{
	// Long names are cut to fit the buffer by snprintf; the button's action depends on its message
	// and not on the label.
	char label[300];
	if (facts.count == 1) {
		snprintf(label, sizeof(label), "Remove '%s'", facts.name);
		add(label, kRemoveSelectedPhrases, "Remove selected phrase");
	} else if (facts.count > 1) {
		snprintf(label, sizeof(label), "Remove %d Selected Phrases", facts.count);
		add(label, kRemoveSelectedPhrases, "Remove all selected phrases");
	}
	// The widest action goes to the first that exists of the clicked track, the first armed track
	// and all tracks. AddSelectActions uses the same order, so both groups on the page speak of
	// the same scope.
	if (facts.trackKind >= 0) {
		snprintf(label, sizeof(label), "Remove All Phrases In '%s'", facts.trackName);
		add(label, kRemoveAllPhrasesInTrack, "Remove all phrases in track");
	} else if (facts.hasArmed) {
		snprintf(label, sizeof(label), "Remove All Phrases In '%s'", facts.armedName);
		add(label, kRemoveAllPhrasesInArmedTrack, "Remove all phrases");
	} else
		add("Remove All Phrases In All Tracks", kRemoveAllPhrasesInAllTracks,
			"Remove all phrases in all tracks");
}

void AddSelectActions(const AddAction& add, const SelectionFacts& facts)
{
	char label[300];
	// Follows the order of AddRemoveActions; a change to the choice of track in one should be made
	// in the other.
	if (facts.trackKind >= 0) {
		snprintf(label, sizeof(label), "Select All Phrases In '%s'", facts.trackName);
		add(label, kSelectAllPhrasesInTrack, "Select all phrases in track");
	} else if (facts.hasArmed) {
		snprintf(label, sizeof(label), "Select All Phrases In '%s'", facts.armedName);
		add(label, kSelectAllPhrasesInArmedTrack, "Select all phrases in track");
	} else
		add("Select All Phrases In All Tracks", kSelectAllPhrasesInAllTracks,
			"Select all phrases in all tracks");
	// Left out when nothing is selected, as there would be nothing to deselect.
	if (facts.count > 0)
		add("Deselect All Phrases", kDeselectAllPhrases, "Deselect all phrases");
}

// Moving the selected phrases' notes in pitch and time.
void AddArrangeActions(const AddAction& add, const SelectionFacts& facts)
{
	// The first and last phrases stay put, so there must be at least one between them: with 3
	// selected, one can be moved.
	if (facts.count > 2)
		add("AutoTranspose", kAutoTransposePhrases,
			"Automatically transpose at least 3 phrases so that\nthe highest note of the "
			"first phrase is approaching the highest note of the last phrase.\nOnly the "
			"'middle' phrases are transposed, the first and last\nphrase does not change.");
	add("Align To Beats", kAlignPhrasesToBeats,
		"Offset phrase notes slightly so that their distance from whole notes is "
		"minimal.\nWhen there is no solution the note positions are not affected.");
	add("Detect And Adjust Interval", kDetectPhraseInterval,
		"Analyzing note positions in (recorded) phrases to determine the interval\nwhich "
		"will be adjusted to match one beat in the composition.");
}

// For phrases with no absolute notes: back to absolute notes, and rendering the variations.
void AddAbsoluteActions(const AddAction& add, const SelectionFacts& facts)
{
	// One phrase with resolved keys is enough to offer the restoring in place of the conversion,
	// even if the others have none.
	if (facts.anyResolved)
		add("Restore To Absolute Notes", kRestoreAbsoluteNotes,
			"In phrases that used to contain absolute notes but now have relative "
			"notes,\nthe original absolute notes can be restored.");
	else
		add("Convert To Absolute Notes", kConvertPhrasesToAbsolute,
			"Convert all phrase notes to absolute notes.");
	add("Render Phrase With Variations", kRenderPhrasesWithVariations,
		"The variations are applied to the phrase, and all notes are converted to "
		"absolute notes.");
}

// Dividing the selected phrases at the click, and gluing them or saving the one.
void AddDivideAndGlueActions(const AddAction& add, const SelectionFacts& facts, const char* where)
{
	char label[300];
	// A click that falls inside none of the selected phrases gives 0, and no divide button is
	// added.
	if (facts.divided == 1) {
		snprintf(label, sizeof(label), "Divide '%s' At %s", facts.dividedName, where);
		add(label, kDividePhrasesAtClick, "Split selected phrases at the click position");
	} else if (facts.divided > 1) {
		snprintf(label, sizeof(label), "Divide %d Selected Phrases At %s", facts.divided, where);
		add(label, kDividePhrasesAtClick, "Split selected phrases at the click position");
	}
	// The caller adds these actions only for a count above 0, so the other branch means exactly
	// one phrase, and facts.name is its name.
	if (facts.count > 1)
		add("Glue Selected Phrases", kGlueSelectedPhrases, "Glue selected phrases into one phrase");
	else {
		snprintf(label, sizeof(label), "Save '%s' To Browser", facts.name);
		add(label, kSavePhraseToBrowser, "Save selected phrase to phrase browser");
	}
}


}  // namespace

// Rebuilds the page from a fresh reading of the selection. Children appear in the order they are
// added, and each early return leaves the page with what has been added so far.
void UIPhraseInspector::_BuildPropertiesPage()
{
	_RetireChildren(fProperties);
	// The old field was one of the children just retired. The pointer stays null on the paths that
	// make no new field, and _HandleProperty checks it before reading the text.
	fNameField = nullptr;
	const SelectionFacts facts = ReadSelection(fTrackID, fPosition);
	if (facts.count == 0) {
		fProperties->AddChild(Text(
			"No phrase selected.\n• use the rubber-box or Shift-click for multiple selection\n• "
			"toggle phrase selection by Ctrl-click\n• make a copy using Alt+drag\n• make a ghost "
			"copy using Alt+Shift+drag"));
		return;
	}
	char text[512];
	DescribeSelection(facts, text, sizeof(text));
	fProperties->AddChild(Text(text));
	// Audio phrases and those with the second-pass flag get the description only, without any
	// editing fields.
	if ((facts.flags & (kPhraseAudio | kPhraseSecondPass)) != 0)
		return;
	// A line flag counts only together with the generator flag; without it the phrase gets the
	// ordinary fields.
	const bool line = (facts.flags & (kPhraseLine | kPhraseFreehandLine)) != 0
		&& (facts.flags & kPhraseGenerator) != 0;
	if (facts.ghost)
		fProperties->AddChild(GhostRow(facts));
	// Name and original length are shown for a single phrase that is neither a ghost nor a line. A
	// generator keeps the name field, but disabled.
	if (facts.count == 1 && !facts.ghost && !line) {
		const bool generator = (facts.flags & kPhraseGenerator) != 0;
		PMessage rename(kRenamePhrase);
		fNameField = new UITextControl(PRect(0, 0, 160, 0), "PHname", "Name:", 90,
			generator ? 0xCE3 : 0x4E3, &rename);
		fNameField->SetText(facts.name);
		fNameField->SetEnabled(!generator);
		Sized(fNameField, 10, 300)->SetHelpText("Phrase name. \nYou cannot rename a generator.");
		fProperties->AddChild(fNameField);
		fProperties->AddChild(LengthRow("Original Length:", "PHRlen", "PHRfraclen", facts.length,
			&UIPhraseInspector::OnLengthChanged, &UIPhraseInspector::OnLengthFractionChosen,
			"Set original unresized phrase length in beats.\nThe change is applied immediately.",
			"Fractional length", true));
	}
	if (!facts.ghost && !line)
		AddResizeFields(fProperties, facts);
	// A line with a linked original ends here, with no magnet or transpose fields.
	if (line && facts.linked)
		return;
	fProperties->AddChild(Separator());
	AddMagnetAndTranspose(fProperties, facts, line);
}

// The new value is read from the selector itself, so the second argument goes unused. The other
// callbacks work in the same way: find the inspector, open a notice, pass the control's value to
// the command.
void UIPhraseInspector::OnLengthChanged(UIMenuSelector* selector, int32)
{
	if (UIPhraseInspector* inspector = InspectorOf(selector)) {
		// The notice must be a named local made before the edit: it then lives through the command
		// and is destroyed right after it. An unnamed one would be gone before the edit began.
		ChangeNotice notice(inspector, false);
		(void)SetFirstPhraseLength(selector->IntValue());
	}
}

void UIPhraseInspector::OnResizedLengthChanged(UIMenuSelector* selector, int32)
{
	if (UIPhraseInspector* inspector = InspectorOf(selector)) {
		ChangeNotice notice(inspector, false);
		(void)SetFirstPhraseResizedLength(selector->IntValue());
	}
}

// The entry's index goes on as the number of eighths: "+Half Beat" is index 4, the entry that
// LengthRow marks for 128 ticks.
void UIPhraseInspector::OnLengthFractionChosen(UIMenuField* field, PMenuItem* item)
{
	if (UIPhraseInspector* inspector = InspectorOf(field)) {
		ChangeNotice notice(inspector, true);
		(void)SetFirstPhraseLengthFraction(field->Menu()->IndexOf(item));
	}
}

void UIPhraseInspector::OnResizedFractionChosen(UIMenuField* field, PMenuItem* item)
{
	if (UIPhraseInspector* inspector = InspectorOf(field)) {
		ChangeNotice notice(inspector, false);
		(void)SetFirstPhraseResizedFraction(field->Menu()->IndexOf(item));
	}
}

void UIPhraseInspector::OnResizeModeChosen(UIMenuField* field, PMenuItem* item)
{
	if (UIPhraseInspector* inspector = InspectorOf(field)) {
		ChangeNotice notice(inspector, true);
		(void)SetSelectedResizeMode(field->Menu()->IndexOf(item));
	}
}

// Passes on the index of the entry, not a magnet mode; AddMagnetAndTranspose translates in the
// other direction when it marks the entry.
void UIPhraseInspector::OnMagnetChosen(UIMenuField* field, PMenuItem* item)
{
	if (UIPhraseInspector* inspector = InspectorOf(field)) {
		ChangeNotice notice(inspector, true);
		(void)SetSelectedMagnet(field->Menu()->IndexOf(item));
	}
}

void UIPhraseInspector::OnTransposeModeChosen(UIMenuField* field, PMenuItem* item)
{
	if (UIPhraseInspector* inspector = InspectorOf(field)) {
		ChangeNotice notice(inspector, false);
		(void)SetSelectedTransposeMode(field->Menu()->IndexOf(item));
	}
}

// Returns true for the messages it handles and sets *passOn for each of them. For any other
// message it returns false and leaves *passOn untouched, so the caller must not rely on it then.
bool UIPhraseInspector::_HandleProperty(PMessage* message, bool* passOn)
{
	switch (message->what) {
		case kRenamePhrase:
			*passOn = false;
			// A rename message without "enterpressed" is still taken as handled, but changes
			// nothing.
			if (message->GetBool("enterpressed") && fNameField != nullptr) {
				ChangeNotice notice(this, false);
				(void)RenamePlacement(fPhrase, fNameField->Text());
			}
			return true;
		// The braces keep `notice` local to this case; without them the later case labels would
		// jump past its initialisation, which C++ does not allow.
		case kTransposePhrases: {
			*passOn = true;
			ChangeNotice notice(this, false);
			(void)TransposeSelected((int32)message->GetFloat("value"));
			return true;
		}
		case kSelectGhostOriginal:
			*passOn = true;
			// Only a successful selection is broadcast and may close the inspector. If it fails,
			// the inspector stays open as it was, and the message still counts as handled.
			if (SelectOriginal(static_cast<const PlacedPhrase*>(message->GetPointer("phrase")))) {
				_Broadcast();
				CloseIfOptionSet();
			}
			return true;
		default:
			return false;
	}
}

// Rebuilds the page for the current selection and the place clicked. Each helper adds its own
// group of buttons through `add`, so the order of the calls is the order on the page.
void UIPhraseInspector::_BuildActionsPage()
{
	_RetireChildren(fActions);
	// Pointed at one of the children just retired. It is set again only when _AddConversionOptions
	// runs, which not every selection leads to.
	fMappingField = nullptr;
	const SelectionFacts facts = ReadSelection(fTrackID, fPosition);
	char where[64];
	SongViewHost()->FormatTimecode(where, sizeof(where), fPosition,
		SongViewHost()->TimeFormat(true));
	// With no phrase chosen in the browser, the labels name the chord generator instead.
	const Phrase* browser = SelectedBrowserPhraseOnly();
	const char* browserName = browser != nullptr ? browser->Name() : "Chord Generator";
	const AddAction add = [this](const char* text, uint32 what, const char* help) {
		UIButton* button = CreateActionButton(text, what, 220);
		button->SetHelpText(help);
		// Adds the flag to those the button already has, so that a hidden button leaves no gap in
		// the page.
		button->SetFlags(button->Flags() | UI_FLAG_HIDDEN_TAKES_NO_SPACE);
		fActions->AddChild(button, -1, true);
	};
	// Depends on the clicked track and not on the selected phrases. An audio track gets the import
	// in place of inserting and pasting, and none of the note actions below; removing and
	// selecting stay.
	const bool audio = facts.trackKind == kTrackKindAudio;
	if (audio) {
		char label[300];
		snprintf(label, sizeof(label), "Import Audio File At %s", where);
		add(label, kImportAudioAtClick, "Load an audio file to the specified position.");
	} else
		AddInsertActions(add, facts, where, browserName, fClipboard.CountItems() > 0);
	AddRemoveActions(add, facts);
	AddSelectActions(add, facts);
	if (facts.count > 0 && !audio) {
		AddArrangeActions(add, facts);
		// One selected phrase with absolute notes is enough for the relative conversion; with
		// none, the actions back to absolute notes are offered. When the clicked track is a
		// percussion track, neither group appears.
		if (facts.trackKind != kTrackKindPercussion && facts.anyAbsolute) {
			add("Convert To Relative Form", kConvertPhrasesToRelative,
				"Convert absolute phrase notes to relative form using the mapping algorithm "
				"below.\nThis is done by matching phrase notes to the current chord and "
				"scale notes.\nThe phrase does not change but it will automatically "
				"recalculate\nitself when the chord or scale changes.");
			// Must follow the button directly, as its help text refers to the mapping "below".
			_AddConversionOptions();
		} else if (facts.trackKind != kTrackKindPercussion)
			AddAbsoluteActions(add, facts);
		add("Regenerate All Selected Generators", kRegenerateSelectedGenerators,
			"Regenerate all phrase generators in multiple selection");
		AddDivideAndGlueActions(add, facts, where);
	}
	fActions->AddChildren(new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 1, 1, 10, 10, -2, 0),
		AddCloseAfterSelectionOption());
}

// Adds the two settings of the relative conversion, each in a row set in by an empty element 10
// wide. Both show the values the inspector holds, so a rebuilt page keeps the earlier choice.
void UIPhraseInspector::_AddConversionOptions()
{
	UIElement* row = new UIElement(1, nullptr, 0, 0);
	row->AddChild(new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 10, 10, 1, 1, 0, 0));
	// The field has no callback of its own; each menu item carries a message with its mapping
	// number instead.
	fMappingField =
		new UIMenuField(PRect(0, 0, 0, 0), "RecMode", "Mapping:", "", -1, nullptr, 0, nullptr);
	const char* items[] = {"Scale Notes [+semitones]", "Chord Notes [+semitones]",
		"Chord Notes [+Scale Steps but use semitones for harmonic intervals]",
		"Chord Notes [+Scale Steps]"};
	// Runs parallel to `items`: entry i of both names mapping i. The long texts fill the menu and
	// the short ones fit the field's label.
	static const char* const kShortNames[] = {"Scale+semitones", "Chord+semitones",
		"Chord+Scale/semi", "Chord+Scale Steps"};
	// The 4 must match the length of both arrays, and i is the number sent as "value" as well as
	// the one compared with fMapping.
	for (int32 i = 0; i < 4; i++) {
		PMessage algo(kConversionMappingChosen);
		algo.AddInt32("value", i);
		auto* item = new PMenuItem(items[i], &algo);
		item->SetMarked(i == fMapping);
		fMappingField->Menu()->AddItem(item);
	}
	// Used as an array index without a check, so fMapping has to be between 0 and 3 whenever the
	// page is built.
	fMappingField->SetLabel(kShortNames[fMapping]);
	fMappingField->SetSizing(140, 200, 10, 50, -2, 0);
	fMappingField->SetHelpText("Set note conversion options.\nThere are 4 choices:\n"
							   "• Scale Notes [+semitones]\n• Chord Notes [+semitones]\n"
							   "• Chord Notes [+Scale Steps but use semitones for "
							   "harmonic intervals]\n• Chord Notes [+Scale Steps]");
	row->AddChild(fMappingField);
	fActions->AddChild(row);
	UIElement* replaceRow = new UIElement(1, nullptr, 0, 0);
	replaceRow->AddChild(new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 10, 10, 1, 1, 0, 0));
	auto* replace = new UICheckBox("Replace Master Track Chords", kConversionReplacesChords);
	replace->SetValue(fReplaceChords);
	replace->SetHelpText("Master track chords will be replaced\nby chords detected in "
						 "the phrase\nUse with caution.");
	replaceRow->AddChild(replace);
	fActions->AddChild(replaceRow);
	fActions->AddChild(new UIElement(PRect(0, 0, 1, 1), nullptr, 0, 1, 1, 1, 1, -2, 0));
}
