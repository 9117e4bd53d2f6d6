// The generator page's working copy and its commands.
#include "GeneratorCommands.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/edits/EditorServices.h"
#include "app/edits/SongEvents.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "framework/PStringUtils.h"
#include "generators/PhraseDB.h"
#include "generators/PseudoGenerators.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/DatabaseRegistry.h"
#include "music/Instrument.h"
#include "music/Scale.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "phrases/PlacementServices.h"
#include "phrases/TickGrid.h"
#include "playback/AudioRenderer.h"
#include "playback/MidiDevices.h"
#include "playback/RTSongRenderer.h"

#include "InspectorModel.h"

namespace {

// The first selected placement still in the song, null for none.
PlacedPhrase* Reference(Composition* song, Track** track)
{
	// Placements are gathered track by track, then in phrase order, so with one marked on the
	// second track and one on the fifth, the second track's wins. The caller holds the song lock,
	// since both the placement and the track handed back are the song's own objects.
	std::vector<PlacedPhrase*> selected;
	CollectSelectedPlacements(song, &selected);
	for (PlacedPhrase* placement : selected) {
		if ((*track = LiveTrackOf(song, placement)) != nullptr)
			return placement;
	}
	*track = nullptr;
	return nullptr;
}

// The units whose chord and scale a preview of the placement takes.
void PreviewUnits(Composition* song, PlacedPhrase* placement, int32 generatorPosition,
	StructureUnit** chordUnit, StructureUnit** scaleUnit)
{
	// Either unit may be null. The one that exists then supplies both chord and scale, and both
	// results are null only when neither position has a unit.
	StructureUnit* own = song->UnitAt(placement->GetPosition(), -1);
	StructureUnit* cursor = song->UnitAt(generatorPosition, -1);
	if (own != nullptr && cursor != nullptr) {
		// Take a placement at 1024 with effective length 1024, and another unit beginning at 2048.
		// A cursor at 2048 is already in that next unit, yet the chord still comes from the
		// placement's own unit, while the scale comes from the next one. With the cursor at 2304,
		// still in that next unit, both come from there.
		const bool atEnd =
			generatorPosition == placement->GetPosition() + placement->GetEffectiveLength();
		*chordUnit = own == cursor || atEnd ? own : cursor;
	} else
		*chordUnit = own != nullptr ? own : cursor;
	*scaleUnit = cursor != nullptr ? cursor : own;
}

// Accepts null units. Without an inherited chord the keyboard chord set up here stands in, and
// without a unit the scale passed on is null. The chord is held in a local object, so the unit's
// own chord is only read.
void ResolveAgainst(PlacedPhrase* working, StructureUnit* chordUnit, StructureUnit* scaleUnit)
{
	Chord chord;
	chord.Set("tmp", 0, nullptr, kKeyboardChord, kChordNoBass, false);
	if (chordUnit != nullptr && chordUnit->InheritedChord() != nullptr)
		chord = *chordUnit->InheritedChord();
	const Scale* scale = scaleUnit != nullptr ? scaleUnit->InheritedScale() : nullptr;
	working->ResetKeyRange();
	working->ResolveNotes(0, working->GetLength(), &chord, scale, false, false, false);
}

// Null is accepted, so callers can hand over a phrase's generator straight from its getter.
void FixSeeds(Modificator* modificator, bool fixed)
{
	if (modificator != nullptr)
		(void)modificator->SetSeedsFixed(fixed);
}

}  // namespace

std::unique_ptr<PlacedPhrase> MakeWorkingCopy(const PlacedPhrase* placement)
{
	// The pointer may be out of date, so it is looked up among the song's tracks before the copy
	// reads through it. With no song the lookup finds nothing, which gives the null result.
	SongRead read;
	if (!IsLivePlacement(read.Song(), placement))
		return nullptr;
	auto working = std::make_unique<PlacedPhrase>(*placement);
	(void)working->SetLinkedOriginal(nullptr, kLinkGhost);
	// Link, track, anchor and mark are all cleared before Generate runs, so the copy is generated
	// as a standalone phrase with no tie to the song.
	working->SetTrack(nullptr);
	working->SetAnchor(nullptr, 0);
	working->SetMark(0);
	working->SetPosition(0);
	working->Generate(nullptr, nullptr);
	return working;
}

void ResolveWorkingCopy(PlacedPhrase* working, const PlacedPhrase* placement,
	int32 generatorPosition)
{
	SongRead read;
	if (working == nullptr || read.Song() == nullptr)
		return;
	StructureUnit* chordUnit = nullptr;
	StructureUnit* scaleUnit = nullptr;
	if (IsLivePlacement(read.Song(), placement))
		PreviewUnits(read.Song(), const_cast<PlacedPhrase*>(placement), generatorPosition,
			&chordUnit, &scaleUnit);
	ResolveAgainst(working, chordUnit, scaleUnit);
}

void RegenerateWorkingCopy(PlacedPhrase* working, bool keepSeeds)
{
	if (working == nullptr)
		return;
	// The working copy is the page's, never the song's: reading the song is enough.
	SongRead read;
	if (read.Song() == nullptr)
		return;
	Phrase* phrase = working->GetPhrase();
	// The flag and the seed state are set ahead of both Generate calls below, because generation
	// is what acts on them.
	phrase->AddFlags(kPhraseRegenerate);
	FixSeeds(phrase->GetGenerator(), keepSeeds);
	if ((phrase->Flags() & kPhraseHasRhythmGenerator) != 0)
		FixSeeds(phrase->GetRhythmGenerator(), keepSeeds);
	working->ResetKeyRange();
	Track* track = nullptr;
	PlacedPhrase* reference = Reference(read.Song(), &track);
	if (reference != nullptr) {
		// The track fills in the tags and values pointers, so its lock is kept until Generate has
		// used them. It is taken inside the song lock, the same order as in the other commands
		// here.
		PAutoLocker trackLock(track->Locker());
		const uint32* tags = nullptr;
		const uint32* values = nullptr;
		track->BuildContextForPlacement(reference, &tags, &values);
		working->Generate(tags, values);
		// Chord and scale both come from the reference's own unit; the cursor plays no part here,
		// unlike in ResolveWorkingCopy.
		StructureUnit* unit = read.Song()->UnitAtClamped(reference->GetPosition(), -1);
		ResolveAgainst(working, unit, unit);
	} else {
		working->Generate(nullptr, nullptr);
		ResolveAgainst(working, nullptr, nullptr);
	}
}

bool ChooseWorkingRhythm(PlacedPhrase* working, const char* name)
{
	// Picking the name already in use returns false, which spares the caller a needless
	// generation. This comparison is case-sensitive, while the database lookup is not.
	Modificator* rhythm = working != nullptr ? working->GetPhrase()->GetRhythmGenerator() : nullptr;
	if (rhythm == nullptr || name == nullptr || strcmp(rhythm->GetName(), name) == 0)
		return false;
	const Phrase* found =
		gPhraseDB != nullptr ? gPhraseDB->FindRhythmGeneratorNoCase(name) : nullptr;
	if (found != nullptr && found->GetGenerator() != nullptr) {
		// The rhythm generator is assigned from a local copy, so the database's phrase is only
		// read.
		Phrase copy;
		copy.CopyFrom(*found);
		rhythm->Assign(*copy.GetGenerator());
	} else if (strcmp(name, kManualEditingGeneratorName) == 0) {
		// Reached only when the database offers no generator under this name. The definition is
		// put in place first, then the current notes are stored into it.
		DefineManualEditing(rhythm);
		StoreRhythmInModificator(rhythm, working);
	} else
		return false;
	// The name is read back from the generator rather than taken from the argument, whose letter
	// case may differ from the database's spelling.
	working->GetPhrase()->SetRhythmGeneratorName(rhythm->GetName());
	return true;
}

void RecordWorkingCopyStep(const char* text)
{
	SongEdit edit;
	edit.Record(text);
}

void RegenerateSelectedGenerators()
{
	SongEdit edit;
	std::vector<PlacedPhrase*> selected;
	if (edit.IsOpen())
		CollectSelectedPlacements(edit.Song(), &selected);
	// Tracks are rendered in a second pass, after every selected generator has been flagged and
	// its seeds released, so a track with several of them never renders half prepared.
	std::vector<Track*> touched;
	for (PlacedPhrase* placement : selected) {
		Track* track = LiveTrackOf(edit.Song(), placement);
		Phrase* phrase = placement->GetPhrase();
		if (track == nullptr || !phrase->IsGenerator())
			continue;
		// Ends with each loop step, so no track lock is held when the rendering pass begins.
		PAutoLocker trackLock(track->Locker());
		phrase->AddFlags(kPhraseRegenerate);
		placement->GetRendered()->AddFlags(kPhraseRegenerate);
		FixSeeds(phrase->GetGenerator(), false);
		if ((phrase->Flags() & kPhraseHasRhythmGenerator) != 0)
			FixSeeds(phrase->GetRhythmGenerator(), false);
		track->InvalidateAll();
		touched.push_back(track);
	}
	for (Track* track : touched)
		track->Render(0, kWholeSongEnd, nullptr, false);
	edit.Tell(kTrackContentsChanged);
	edit.Record("Selected phrase generators regenerated");
}

bool ApplyWorkingCopy(const PlacedPhrase* working, bool parametersOnly, int32* lengthBeats)
{
	int32 position = 0;
	bool copied = false;
	SongEdit edit;
	Track* track = nullptr;
	PlacedPhrase* target = edit.IsOpen() ? Reference(edit.Song(), &track) : nullptr;
	if (target == nullptr || working == nullptr)
		return false;
	{
		PlacedPhrase* source = const_cast<PlacedPhrase*>(working);
		// Covers the inner block only; it is released before Render is called on the same track.
		PAutoLocker trackLock(track->Locker());
		Phrase* phrase = target->GetPhrase();
		phrase->AddFlags(kPhraseRegenerate);
		target->GetRendered()->AddFlags(kPhraseRegenerate);
		const int32 length = source->GetLength();
		target->GetRendered()->SetLength(length);
		(void)target->SetLength(length);
		Modificator* generator = phrase->GetGenerator();
		const Modificator* from = source->GetPhrase()->GetGenerator();
		if (generator != nullptr && from != nullptr) {
			// Parameters are copied one by one, bounded by both the source's count and the array
			// limit.
			for (int32 i = 0; i < from->fCount && i < kModificatorMaxParams; i++) {
				generator->SetParamDefinition(i, from->GetParam(i));
				// Fixed seeds make the placement repeat the working copy's random choices when it
				// generates again, instead of drawing new ones.
				generator->fParams[i].fFlags |= kParamSeedFixed;
				// Appending adds to what is there, so the old envelope goes first; otherwise its
				// points would mix with the copied ones.
				generator->ClearEnvelope(i);
				const ParamEnvelope& envelope = from->Envelope(i);
				for (int32 p = 0; p < envelope.fCount; p++)
					(void)generator->AppendEnvelopePoint(i, envelope.fPoints[p].fTick,
						envelope.fPoints[p].fValue);
			}
			// The count only grows: copying 5 parameters over 3 gives 5, while copying 3 over 5
			// keeps 5 and leaves the last two as they were.
			if (generator->fCount < from->fCount)
				generator->fCount = from->fCount;
			const Phrase* sourcePhrase = source->GetPhrase();
			if ((sourcePhrase->Flags() & kPhraseHasRhythmGenerator) != 0
				&& sourcePhrase->GetRhythmGenerator() != nullptr
				&& phrase->GetRhythmGenerator() != nullptr) {
				phrase->GetRhythmGenerator()->Assign(*sourcePhrase->GetRhythmGenerator());
				FixSeeds(phrase->GetRhythmGenerator(), true);
			}
			track->InvalidateAll();
			copied = true;
		}
		position = target->GetPosition();
		// There are 256 ticks to a beat and the shift rounds down: 1024 ticks give 4, and 1000
		// give 3.
		if (lengthBeats != nullptr)
			*lengthBeats = target->GetLength() >> 8;
	}
	if (copied)
		track->Render(0, kWholeSongEnd, nullptr, false);
	// The parametersOnly flag does not narrow what was copied above; it selects the history text
	// and makes sure a step is recorded.
	if (copied || parametersOnly) {
		edit.Tell(kTrackContentsChanged);
		if (parametersOnly)
			edit.RecordFormat("Generator parameters applied @%.2f", HistoryBeats(position));
		else
			edit.RecordFormat("Generator copied to phrase @%.2f", HistoryBeats(position));
	}
	return true;
}

bool SaveWorkingCopyAsPreset(const PlacedPhrase* working, const char* name)
{
	if (working == nullptr || name == nullptr || name[0] == '\0' || gPhraseDB == nullptr)
		return false;
	auto* phrase = new Phrase;
	phrase->CopyFrom(*working->GetPhrase());
	// The group for a phrase that is not a generator; generators replace it below with a group
	// named after them.
	char group[256] = "Saved";
	if (phrase->IsGenerator() && phrase->GetGenerator() != nullptr) {
		Modificator* generator = phrase->GetGenerator();
		// Fixed in the new phrase only, so the working copy on the page keeps its own seed state.
		FixSeeds(generator, true);
		snprintf(group, sizeof(group), "Generator Presets/%s", generator->GetName());
		char explanation[128];
		snprintf(explanation, sizeof(explanation), "'%s' Preset", generator->GetName());
		phrase->SetExplanation(explanation);
	}
	phrase->SetName(name);
	auto* record = new DBRecord;
	StrCopy(record->fName, name, sizeof(record->fName));
	// The phrase and the tag list are handed to the record, and the record to the database;
	// nothing is freed here.
	record->fPayload = phrase;
	record->fTags = new AttributeList(nullptr);
	record->fTags->Set("group", group);
	gPhraseDB->UpdateGroupPath(record);
	gPhraseDB->AddRecord(record);
	return true;
}

PreviewResult PreviewWorkingCopy(PlacedPhrase* working, int32 generatorPosition)
{
	AudioRenderer* engine = Editor() != nullptr ? Editor()->AudioEngine() : nullptr;
	if (working == nullptr || engine == nullptr)
		return kPreviewNothing;
	// Declared outside the block so that the song lock is given up before program changes are sent
	// and the player starts.
	Composition* preview = nullptr;
	{
		SongRead read;
		Track* track = nullptr;
		PlacedPhrase* reference = read.Song() != nullptr ? Reference(read.Song(), &track) : nullptr;
		if (reference == nullptr)
			return kPreviewNothing;
		StructureUnit* chordUnit = nullptr;
		StructureUnit* unused = nullptr;
		// Only the chord unit is used: the preview takes its scale from that unit too, not from
		// the one under the cursor.
		PreviewUnits(read.Song(), reference, generatorPosition, &chordUnit, &unused);
		if (chordUnit == nullptr)
			return kPreviewNothing;
		const Instrument* instrument = track->GetInstrument();
		// A track without an instrument borrows the MIDI input's target; the missing-instrument
		// result is returned only when that is null as well.
		if (instrument == nullptr)
			instrument = GetMidiInputTarget(nullptr);
		if (instrument == nullptr)
			return kPreviewNoInstrument;
		Phrase* rendered = working->GetRendered();
		// The preview is built from the rendered phrase alone, so that phrase must first carry the
		// working copy's current length.
		rendered->SetLength(working->GetLength());
		rendered->SetFlags(0);
		preview = Composition::CreatePhrasePreview(rendered,
			read.Song()->TempoAt(reference->GetPosition()), chordUnit->InheritedChord(),
			chordUnit->InheritedScale(), instrument, 1, track->Kind() == kTrackKindGuitarChords);
	}
	if (preview == nullptr)
		return kPreviewNothing;
	Editor()->SendMidiProgramChanges(preview);
	auto* player = new RTSongRenderer(preview, true, true, true);
	(void)engine->AddSource(player);
	player->Start(0, 0, -1, false);
	return kPreviewPlaying;
}
