// Placed phrases: construction and copying, lengths, links, variations and the key range.
#include "PlacedPhrase.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "music/VariableTable.h"

#include "Modificator.h"
#include "PlacementServices.h"

namespace {

constexpr uint32 kFreeSlot = 0xFFFFFFFF;
constexpr int32 kDefaultRelativeMode = kRelativeChordScaleOrSemitones;
constexpr int32 kDefaultTransposeMode = kTransposePhrase;

// The placements' store serials, from one counter of the process: never reused.
std::atomic<uint64> sStoreSerials{0};

uint64 NextStoreSerial()
{
	// fetch_add returns the old value, so the first serial is 1. Relaxed order is enough because
	// only uniqueness matters here.
	return sStoreSerials.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

PlacedPhrase::PlacedPhrase(const Phrase* phrase) :
	fRelativeMode(kDefaultRelativeMode),
	fLink(nullptr),
	fLinkKind(kLinkGhost),
	fSavedIdentity(0),
	fSavedLinkIdentity(0),
	fStreamIdentity(0),
	fStoreSerial(NextStoreSerial()),
	fPosition(0),
	fLength(0),
	fCustomLength(0),
	fResizeMode(kResizeOff),
	fTransposeAmount(0),
	fTransposeMode(kDefaultTransposeMode),
	fVariationTranspose(0),
	fSoundingCount{},
	fSoundingLive{},
	fMark(0),
	fEditorRow(0),
	fTrack(nullptr),
	fAnchorLine(nullptr),
	fAnchorOffset(0),
	fHighestKey(0),
	fLowestKey(0),
	fLinkIndex(-1),
	fLink1(0),
	fLink2(0),
	fLink3(0),
	fMagnetMode(0),
	fSavedTranspose(0)
{
	// Source and edit copy both start from the phrase, while the rendered copy stays empty. With
	// null, all three are empty and the length is 0.
	if (phrase != nullptr) {
		fSource.CopyFrom(*phrase);
		fEdit.CopyFrom(*phrase);
		fLength = phrase->Length();
	}
	InitSoundingNotes();
}

// Delegating first gives the copy its own store serial, empty sounding tables and null pointers,
// which _CopySettings relies on. Neither the rendered nor the edit copy is taken over.
PlacedPhrase::PlacedPhrase(const PlacedPhrase& other) : PlacedPhrase(nullptr)
{
	fSource.CopyFrom(other.fSource);
	_CopySettings(other);
}

PlacedPhrase& PlacedPhrase::operator=(const PlacedPhrase& other)
{
	// Without this test ClearVariations would delete the very variations that _CopySettings is
	// about to clone.
	if (this == &other)
		return *this;
	fSource.CopyFrom(other.fSource);
	fRendered.CopyFrom(other.fRendered);
	// _CopySettings appends its clones, so the old variations have to go first.
	ClearVariations();
	_CopySettings(other);
	// The rendered notes came from other, so notes recorded as sounding for the old ones no longer
	// apply.
	InitSoundingNotes();
	SetOutputSpan(0, 0);
	// By now fTrack is other's track, so that track gets this notice.
	_Changed();
	return *this;
}

PlacedPhrase::~PlacedPhrase()
{
	ClearVariations();
}

void PlacedPhrase::_CopySettings(const PlacedPhrase& other)
{
	// A repeat copy belongs to its section; only ghost links carry over to a copy (never one
	// that would lead back here, as assigning a ghost to its own original would).
	fLink = nullptr;
	fLinkKind = kLinkGhost;
	// This runs before fTrack is copied, so the notice SetLinkedOriginal sends goes to the track
	// held until now, or to none in the copy constructor. When the link is refused, fLink keeps
	// the null set above.
	if (other.fLinkKind == kLinkGhost)
		(void)SetLinkedOriginal(other.fLink, kLinkGhost);
	fPosition = other.fPosition;
	fLength = other.fLength;
	fCustomLength = other.fCustomLength;
	fResizeMode = other.fResizeMode;
	fRelativeMode = other.fRelativeMode;
	fMagnetMode = other.fMagnetMode;
	fSavedTranspose = other.fSavedTranspose;
	fTrack = other.fTrack;
	fTransposeAmount = other.fTransposeAmount;
	fTransposeMode = other.fTransposeMode;
	fHighestKey = other.fHighestKey;
	fLowestKey = other.fLowestKey;
	fLinkIndex = other.fLinkIndex;
	fLink1 = other.fLink1;
	fLink2 = other.fLink2;
	fLink3 = other.fLink3;
	fMark = other.fMark;
	fVariationTranspose = 0;
	// Index -1 appends, which keeps the order of application. Each variation is cloned, so the two
	// placements never share one.
	for (int32 i = 0; i < other.CountVariations(); i++)
		AddVariation(*other.GetVariation(i), -1);
}

void PlacedPhrase::InitSoundingNotes()
{
	// Resets both tables, the player's included: any note-off still owed through them is
	// forgotten.
	for (int32 table = 0; table < kSoundingTableCount; table++) {
		fSoundingCount[table] = kSoundingSlotsStep;
		fSoundingLive[table] = 0;
		fSoundingSlots[table] = std::make_unique<uint32[]>((size_t)kSoundingSlotsStep);
		// make_unique fills the slots with 0, which is not the free marker, so each one is set
		// explicitly.
		for (int32 i = 0; i < kSoundingSlotsStep; i++)
			fSoundingSlots[table][i] = kFreeSlot;
		fSoundingPositions[table].clear();
		fFreeSoundingSlots[table].clear();
	}
}

// #pragma mark - Fields

void PlacedPhrase::SetPhrase(const Phrase& phrase)
{
	fSource.CopyFrom(phrase);
	// A zero length on one side is taken from the other: a new placement given a 1024-tick phrase
	// becomes 1024 long, and a 512-tick placement given an empty-length phrase sets the phrase to
	// 512. When both are non-zero and differ, nothing changes here, and GetLength later adopts the
	// source's length if that is positive.
	if (fLength == 0 && fSource.Length() != 0)
		fLength = fSource.Length();
	if (fLength >= 1 && fSource.Length() == 0)
		fSource.SetLength(fLength);
	_Changed();
}

void PlacedPhrase::MarkStoreChanged() const
{
	// The release store pairs with the acquire load in StoreSerial.
	fStoreSerial.store(NextStoreSerial(), std::memory_order_release);
}

void PlacedPhrase::RestoreStoreSerial(uint64 serial) const
{
	fStoreSerial.store(serial, std::memory_order_release);
}

void PlacedPhrase::StoredChanged()
{
	// The serial is drawn before the track is told, so a track that reads it during the notice
	// already sees the new one. _Changed and _Rendered keep the same order and differ only in the
	// notice they send.
	MarkStoreChanged();
	if (fTrack != nullptr)
		fTrack->PlacementStoredChanged(this);
}

void PlacedPhrase::_Changed()
{
	MarkStoreChanged();
	if (fTrack != nullptr)
		fTrack->PlacementChanged(this);
}

void PlacedPhrase::_Rendered()
{
	MarkStoreChanged();
	if (fTrack != nullptr)
		fTrack->PlacementRendered(this);
}

bool PlacedPhrase::ClearEditSelection()
{
	if (!fEdit.ClearSelection())
		return false;
	_EditCopyTouched();
	return true;
}

void PlacedPhrase::_EditCopyTouched()
{
	if (fTrack != nullptr)
		fTrack->PlacementEditCopyTouched(this);
}

void PlacedPhrase::SetResizeMode(int32 mode)
{
	fResizeMode = (fSource.Flags() & kPhraseMorpher) != 0 ? kResizeRegenerate : mode;
	_Changed();
}

void PlacedPhrase::SetAnchor(StructureUnit* line, int32 offset)
{
	fAnchorLine = line;
	fAnchorOffset = offset;
	StoredChanged();
}

void PlacedPhrase::SetLink3(int32 value, int32 index)
{
	fLink3 = value;
	fLinkIndex = index;
	StoredChanged();
}

// #pragma mark - Links

bool PlacedPhrase::SetLinkedOriginal(PlacedPhrase* original, uint8 kind)
{
	// Follows the chain from the new original; reaching this placement would close a ring. If B
	// links to A, linking A to B steps from B to A and is refused, with A's old link kept. A null
	// original skips the walk and unlinks. The walk ends only because no ring exists beforehand,
	// which RootOriginal and GetEffectiveLength depend on too.
	for (PlacedPhrase* step = original; step != nullptr; step = step->fLink) {
		if (step == this)
			return false;
	}
	fLink = original;
	// Any non-zero kind counts as a repeat.
	fLinkKind = kind != 0 ? kLinkRepeat : kLinkGhost;
	_Changed();
	return true;
}

PlacedPhrase* PlacedPhrase::RootOriginal() const
{
	PlacedPhrase* root = fLink;
	while (root != nullptr && root->fLink != nullptr)
		root = root->fLink;
	return root;
}

void RestorePlacementLinks(const PList& placements)
{
	int32 count = placements.CountItems();
	// The first placement of the list with each saved identity.
	std::unordered_map<int32, int32> byIdentity;
	byIdentity.reserve((size_t)count);
	bool unlinked = true;
	for (int32 j = 0; j < count; j++) {
		const PlacedPhrase* placement = (const PlacedPhrase*)placements.ItemAt(j);
		// emplace leaves an existing key alone, so the first placement with an identity wins over
		// later duplicates.
		byIdentity.emplace(placement->GetSavedIdentity(), j);
		// One link made earlier is enough to turn off the fast check, since its chain is not in
		// the forest.
		unlinked = unlinked && placement->fLink == nullptr;
	}
	// The links made so far as a forest over the list, each placement's tree named by its
	// root, found with path halving. A link closes a ring exactly when the original's chain
	// leads to the placement, which, as the placement links nothing yet, is when the placement
	// is the root of the original's tree: the same refusal as SetLinkedOriginal's walk.
	std::vector<int32> parent((size_t)count);
	for (int32 i = 0; i < count; i++)
		parent[(size_t)i] = i;
	auto root = [&](int32 at) {
		while (parent[(size_t)at] != at) {
			// Points each visited entry at its grandparent, which shortens later searches without
			// changing any root.
			parent[(size_t)at] = parent[(size_t)parent[(size_t)at]];
			at = parent[(size_t)at];
		}
		return at;
	};
	for (int32 i = 0; i < count; i++) {
		PlacedPhrase* placement = (PlacedPhrase*)placements.ItemAt(i);
		int32 wanted = placement->GetSavedLinkIdentity();
		// 0 means no link was read, so placements filed under identity 0 are never looked up.
		if (wanted == 0)
			continue;
		auto found = byIdentity.find(wanted);
		if (found == byIdentity.end())
			continue;
		PlacedPhrase* original = (PlacedPhrase*)placements.ItemAt(found->second);
		if (!unlinked) {
			// Links that were there before may lead anywhere: each is checked by walking.
			(void)placement->SetLinkedOriginal(original, placement->GetLinkKind());
			continue;
		}
		// Suppose A (index 0) wants B (index 1) and B wants A. A links first, making parent[0] 1;
		// for B, root(0) is then 1, B's own index, so B stays unlinked. A placement that names
		// itself is refused the same way.
		if (root(found->second) == i)
			continue;
		// The fields are set directly, so unlike SetLinkedOriginal this path draws no new serial
		// and sends the track no notice.
		placement->fLink = original;
		placement->fLinkKind = placement->GetLinkKind() != 0 ? kLinkRepeat : kLinkGhost;
		// Must mirror the link just made, or later root searches would miss a ring through it.
		parent[(size_t)i] = found->second;
	}
}

// #pragma mark - Lengths

int32 PlacedPhrase::SetLength(int32 ticks)
{
	fLength = ticks;
	// The source has to follow, because GetLength replaces fLength with any positive source length
	// that differs. The rendered copy is not touched.
	fSource.SetLength(ticks);
	fEdit.SetLength(ticks);
	_EditCopyTouched();
	_Changed();
	return fLength;
}

void PlacedPhrase::SetCustomLength(int32 ticks)
{
	StoredChanged();
	// The natural length is stored as 0, meaning no custom length: for a 1024-tick phrase, asking
	// for 1024 clears an earlier 2048. This comes before the range test, and any other value below
	// 1 leaves the old custom length in place.
	if (ticks == GetLength()) {
		fCustomLength = 0;
		return;
	}
	if (ticks < 1)
		return;
	fCustomLength = ticks < kMaxPlacementTicks ? ticks : kMaxPlacementTicks;
	if (fResizeMode == kResizeRegenerate && fSource.IsGenerator()) {
		// The generator makes the phrase at the new length; nothing is left to fit.
		fSource.AddFlags(kPhraseRegenerate);
		SetLength(ticks);
		fCustomLength = 0;
	}
	if (fTrack != nullptr)
		fTrack->ValidatePhrases();
}

// #pragma mark - Variations

Modificator* PlacedPhrase::AddVariation(const Modificator& variation, int32 index)
{
	// The placement owns the clone. The returned pointer is valid until the variation is removed
	// or cleared, or the placement is assigned to or destroyed.
	Modificator* clone = new Modificator;
	clone->Assign(variation);
	// An index equal to the count also appends.
	if (index < 0 || index >= fVariations.CountItems())
		fVariations.AddItem(clone);
	else
		fVariations.AddItemAt(clone, index);
	return clone;
}

Modificator* PlacedPhrase::GetVariation(int32 index) const
{
	return (Modificator*)fVariations.ItemAt(index);
}

int32 PlacedPhrase::IndexOfVariation(const Modificator* variation) const
{
	return fVariations.IndexOf(variation);
}

void PlacedPhrase::RemoveVariation(int32 index)
{
	if (index < 0 || index >= fVariations.CountItems())
		return;
	delete (Modificator*)fVariations.RemoveItemAt(index);
}

void PlacedPhrase::MoveVariationUp(int32 index)
{
	if (index < 1 || index >= fVariations.CountItems())
		return;
	// Only the pointer moves, so the variation survives: moving index 2 of A, B, C up gives A, C,
	// B.
	void* item = fVariations.RemoveItemAt(index);
	fVariations.AddItemAt(item, index - 1);
}

void PlacedPhrase::MoveVariationDown(int32 index)
{
	if (index < 0 || index >= fVariations.CountItems() - 1)
		return;
	void* item = fVariations.RemoveItemAt(index);
	// The removal shifted the next item down to index, so index + 1 lies just behind it: moving
	// index 0 of A, B, C leaves B, C and then gives B, A, C. The last item is excluded above, so
	// the insertion goes at most to the end.
	fVariations.AddItemAt(item, index + 1);
}

void PlacedPhrase::ClearVariations()
{
	// The list holds untyped pointers, so the variations are deleted here before it is emptied.
	for (int32 i = 0; i < fVariations.CountItems(); i++)
		delete (Modificator*)fVariations.ItemAt(i);
	fVariations.MakeEmpty();
}

void PlacedPhrase::ApplyVariations(const uint32* tags, const uint32* values)
{
	for (int32 i = 0; i < fVariations.CountItems(); i++) {
		Modificator* variation = (Modificator*)fVariations.ItemAt(i);
		// A processor that works on a track's whole placement list cannot take one placement.
		if ((variation->fFlags & kModificatorTargetIsList) != 0)
			continue;
		variation->Apply(this, tags, values);
	}
}

// #pragma mark - Key range

void PlacedPhrase::ResetKeyRange()
{
	// The empty range is inverted, highest -256 and lowest 256, so that ordinary keys replace both
	// ends when ranges are merged.
	fHighestKey = kEmptyRangeHighest;
	fLowestKey = kEmptyRangeLowest;
	_Rendered();
}

void PlacedPhrase::ExtendKeyRange(int16* lowest, int16* highest) const
{
	if (*lowest == kNoKeyRecorded || fLowestKey < *lowest)
		*lowest = fLowestKey;
	// The marker 255 needs its own test, as a key of 72 is not above it. Starting from 255/255, an
	// empty placement gives lowest 256 and highest -256, and a next one spanning 60 to 72 then
	// gives 60 and 72.
	if (*highest == kNoKeyRecorded || fHighestKey > *highest)
		*highest = fHighestKey;
}

int16 LowestKey(int32 count, const int16* keys, int32* index)
{
	int16 lowest = 1000;
	int32 at = 0;
	for (int32 i = 0; i < count; i++) {
		// The strict comparison keeps the first of equal keys: 64, 60, 60 gives 60 at index 1.
		if (keys[i] < lowest) {
			lowest = keys[i];
			at = i;
		}
	}
	if (index != nullptr)
		*index = at;
	return lowest;
}

int16 HighestKey(int32 count, const int16* keys, int32* index)
{
	// Starts far below zero so that negative keys can win as well.
	int16 highest = -1000;
	int32 at = 0;
	for (int32 i = 0; i < count; i++) {
		if (keys[i] > highest) {
			highest = keys[i];
			at = i;
		}
	}
	if (index != nullptr)
		*index = at;
	return highest;
}

// #pragma mark - Other

void PlacedPhrase::ResetEventMarks()
{
	fSource.ResetConnectionMarks();
	// Uses fEdit directly rather than GetEditCopy, so the track is not told of an edit.
	fEdit.ResetConnectionMarks();
}

void PlacedPhrase::WriteNameLength(VariableTable* table) const
{
	if (table == nullptr)
		return;
	char beats[16];
	// A beat is 256 ticks and the division drops a started beat: 1000 ticks give "3".
	snprintf(beats, sizeof(beats), "%d", (int)(fSource.Length() / 256));
	(void)table->Set("name", fSource.Name());
	(void)table->Set("length", beats);
}
