// Instance, group and preset menus over the registry and the instrument database.
#include "VstInstrumentMenus.h"

#include <stdio.h>
#include <string.h>

#include "framework/PMenu.h"
#include "music/Instrument.h"
#include "music/InstrumentDB.h"
#include "playback/VstHost.h"
#include "playback/VstInstance.h"

namespace {

// Any kind other than VST and MIDI is shown as SF2.
const char* _KindText(int32 kind)
{
	if (kind == kInstrumentKindVST)
		return "VSTi";
	if (kind == kInstrumentKindMIDI)
		return "MIDI";
	return "SF2";
}

// Keeps the registry entries of the open composition whose tag is negative. Owners are compared as
// plain pointers, so a null composition matches the entries without an owner.
bool _TakesPart(const void* entryOwner, int32 ownerTag, const void* openComposition)
{
	return entryOwner == openComposition && ownerTag < 0;
}

// Groups the instances by plug-in: for each unique ID, the existing instances come first, then the
// item for a new one, then a separator. With entries A, B, A the menu reads A, A, New Instance Of
// A, separator, B, New Instance Of B, separator.
void _AddInstanceItems(PMenu* menu, VstHost* host, const void* openComposition)
{
	// Held over both walks below, whose loops leave by break so that the unlock at the end is
	// reached. When the lock can't be had, the menu gets no instance items.
	if (!host->LockInstances())
		return;
	PList handled;
	for (int32 i = 0;; i++) {
		const void* owner = nullptr;
		int32 tag = 0;
		VstInstance* instance = host->GetInstanceAt(i, &owner, &tag);
		if (instance == nullptr)
			break;
		if (!_TakesPart(owner, tag, openComposition))
			continue;
		// The ID is stored as a pointer value only to fit the list; it is never dereferenced.
		void* id = reinterpret_cast<void*>((intptr_t)instance->UniqueID());
		if (handled.HasItem(id))
			continue;
		handled.AddItem(id);
		char label[kVstNameSize + 32];
		snprintf(label, sizeof(label), "New Instance Of %s", instance->EffectName());
		PMessage create(FourCC('N', 'e', 'w', '!'));
		create.AddString("dllname", instance->Name());
		// Made before the inner loop, which reuses label, but added to the menu after the
		// instances that loop finds.
		PMenuItem* newItem = new PMenuItem(label, &create);
		// This walk covers the whole registry again and so meets the outer instance too, which
		// gets its own item here.
		for (int32 j = 0;; j++) {
			const void* otherOwner = nullptr;
			int32 otherTag = 0;
			VstInstance* other = host->GetInstanceAt(j, &otherOwner, &otherTag);
			if (other == nullptr)
				break;
			if (!_TakesPart(otherOwner, otherTag, openComposition)
				|| other->UniqueID() != instance->UniqueID())
				continue;
			int32 number = host->InstanceNumber(other, openComposition);
			// A number below 1 gives the plain effect name without a number.
			if (number >= 1)
				snprintf(label, sizeof(label), "%s Instance %d", other->EffectName(), (int)number);
			else
				snprintf(label, sizeof(label), "%s", other->EffectName());
			PMessage use(FourCC('I', 'n', 's', '!'));
			use.AddString("dllname", other->Name());
			use.AddString("group", other->Name());
			// Instances of one plug-in can share the same name in dllname and group, so the
			// pointer is what tells them apart.
			use.AddPointer("vsti", other);
			menu->AddItem(new PMenuItem(label, &use));
		}
		menu->AddItem(newItem);
		menu->AddSeparator();
	}
	host->UnlockInstances();
}

}  // namespace

int32 BuildVSTiInstanceMenu(PMenu* menu, bool withInstances, const void* openComposition)
{
	if (menu == nullptr)
		return 0;
	VstHost* host = VstHost::Existing();
	if (withInstances && host != nullptr)
		_AddInstanceItems(menu, host, openComposition);
	if (gInstrumentDB == nullptr)
		return 0;
	int32 groups = gInstrumentDB->GetGroupCount();
	for (int32 i = 0; i < groups; i++) {
		const char* group = gInstrumentDB->GetGroupName(i);
		const Instrument* first =
			group != nullptr ? gInstrumentDB->GetInstrumentInGroup(group, 0) : nullptr;
		// A group takes its kind from its first instrument; one without a name or without
		// instruments gets no item.
		if (first == nullptr)
			continue;
		char label[512];
		snprintf(label, sizeof(label), "%s: %s", _KindText(first->fKind), group);
		PMessage choose(FourCC('T', 'R', 'I', 'n'));
		choose.AddString("group", group);
		menu->AddItem(new PMenuItem(label, &choose));
	}
	// Counts the groups in the database, including those skipped above, and not the items added.
	return groups;
}

int32 BuildInstrumentGroupMenu(PMenu* menu, PMessageCallback callback, void* cookie,
	const char* selected)
{
	if (menu == nullptr || gInstrumentDB == nullptr)
		return 0;
	int32 groups = gInstrumentDB->GetGroupCount();
	for (int32 i = 0; i < groups; i++) {
		const char* group = gInstrumentDB->GetGroupName(i);
		const Instrument* first =
			group != nullptr ? gInstrumentDB->GetInstrumentInGroup(group, 0) : nullptr;
		// Only the first instrument is looked at, so a group that starts with another kind is left
		// out as a whole.
		if (first == nullptr || first->fKind != kInstrumentKindSoundFont)
			continue;
		char label[512];
		snprintf(label, sizeof(label), "SF2: %s", group);
		PMessage choose(FourCC('T', 'R', 'I', 'n'));
		// The cookie serves twice, as the callback's argument and as "context" in the message;
		// either the callback or the cookie may be given without the other.
		if (callback != nullptr)
			choose.SetCallback(callback, cookie);
		if (cookie != nullptr)
			choose.AddPointer("context", cookie);
		choose.AddString("group", group);
		PMenuItem* item = new PMenuItem(label, &choose);
		if (selected != nullptr && strcmp(group, selected) == 0)
			item->SetMarked(true);
		menu->AddItem(item);
	}
	return groups;
}

int32 BuildVSTiPresetMenu(PMenu* menu, const char* group, const char* currentPreset,
	bool withAddItem)
{
	if (menu == nullptr)
		return 0;
	if (withAddItem) {
		menu->AddItem(
			new PMenuItem("Add Current VSTi State As New Preset", FourCC('V', 'S', 'T', 'a')));
		menu->AddSeparator();
	}
	bool marked = false;
	int32 count = 0;
	// Without a database or a group the loop never starts, and the menu falls through to the
	// placeholder item below.
	for (int32 i = 0; gInstrumentDB != nullptr && group != nullptr; i++) {
		const Instrument* instrument = gInstrumentDB->GetInstrumentInGroup(group, i);
		if (instrument == nullptr)
			break;
		PMessage choose(FourCC('T', 'R', 'P', 'r'));
		choose.AddString("preset", instrument->fName);
		PMenuItem* item = new PMenuItem(instrument->fName, &choose);
		// Names may repeat within a group; only the first match is marked, so the menu shows at
		// most one current preset.
		if (!marked && currentPreset != nullptr && strcmp(instrument->fName, currentPreset) == 0) {
			item->SetMarked(true);
			marked = true;
		}
		menu->AddItem(item);
		count++;
	}
	if (count == 0)
		menu->AddItem(new PMenuItem("<no instruments found>", nullptr));
	return 0;
}
