// The controller and articulation database: the "*.mvCTRL" record format and the getters of
// sets, controllers, groups and articulations.
#include "ArticulationDB.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/PMessage.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/NoteNames.h"
#include "music/RecordFile.h"

ArticulationDB* gArticulationDB = nullptr;

namespace {

constexpr uint32 kArticulationDBFlags = 0x71;
const char* const kPattern = "*.mvCTRL";
const char* const kUnknown = "<unknown>";
const char* const kNotFound = "<not found>";

// Ids are hashes of the names and are not stored in the files, so the same name gives the same id
// wherever it is read.
int32 IdOf(const char* name)
{
	return (int32)PMessage::HashName(name);
}

uint8 SwitchKey(uint32 word)
{
	return (uint8)(word >> 24);
}

uint8 SwitchController(uint32 word)
{
	return (uint8)(word >> 8);
}

}  // namespace

struct ArticulationDB::ControllerSet {
	char fName[kControllerNameSize];
	int32 fId;
};

// A controller has either a number 0..127 with fStatus 255, or fNumber 255 with a status byte.
// WriteRecord tells the two forms apart by fNumber alone.
struct ArticulationDB::Controller {
	int32 fSetId;
	char fName[kControllerNameSize];
	uint8 fNumber;
	uint8 fStatus;
	uint8 fByteCount;
	int16 fDefault;
};

// A group carries no set id: articulations of different sets that name the same group share one
// entry.
struct ArticulationDB::Group {
	char fName[kControllerNameSize];
	int32 fId;
};

ArticulationDB::ArticulationDB(const char* folder) :
	Database(folder, kPattern, kArticulationDBFlags)
{
	fCurrentSet[0] = '\0';
	// Loading starts here and not in the base constructor, where virtual calls would not yet reach
	// this class's overrides. fCurrentSet must be terminated before it, since ParseRecord hashes
	// it.
	InitAndLoad();
}

ArticulationDB::~ArticulationDB()
{
	// Called while this class's overrides can still be reached; once the base destructor runs,
	// virtual calls no longer get to them. The lists hold untyped items, so each is cast back to
	// its own type for the delete.
	Close();
	for (int32 i = 0; i < fSets.CountItems(); i++)
		delete (ControllerSet*)fSets.ItemAt(i);
	for (int32 i = 0; i < fControllers.CountItems(); i++)
		delete (Controller*)fControllers.ItemAt(i);
	for (int32 i = 0; i < fGroups.CountItems(); i++)
		delete (Group*)fGroups.ItemAt(i);
}

// #pragma mark - Record format

int32 ArticulationDB::ParseRecord(DBRecord* record, RecordFile* reader)
{
	// Tags are freed and the pointer cleared ahead of every return, so no outcome leaves the
	// record with a stale pointer.
	delete record->fTags;
	record->fTags = nullptr;
	if (reader == nullptr)
		return kParseDrop;

	// A record is one of three kinds, tested in this order: a set name, a block of controllers, or
	// an articulation. The first two go to lists of their own and return kParseDrop; only an
	// articulation becomes the record's payload. The set name stays in fCurrentSet and applies to
	// the records that follow.
	if (reader->GetString("controllerset", fCurrentSet) == P_OK) {
		ControllerSet* set = new ControllerSet();
		StrCopy(set->fName, fCurrentSet);
		set->fId = IdOf(fCurrentSet);
		fSets.AddItem(set);
		return kParseDrop;
	}

	int32 currentId = IdOf(fCurrentSet);
	RecordFile sub;
	if (reader->GetSubRecord("controller", &sub, 0) == P_OK) {
		for (int32 n = 0; reader->GetSubRecord("controller", &sub, n) == P_OK; n++) {
			Controller controller = {};
			controller.fSetId = currentId;
			(void)sub.GetString("name", controller.fName);
			int32 value = -1;
			// A number within 0..127 wins over a status byte. One outside that range, such as 200,
			// is ignored and the status is tried instead.
			if (sub.GetInt("num", &value) == P_OK && value >= 0 && value <= 127) {
				controller.fNumber = (uint8)value;
				controller.fStatus = kNoSwitchValue;
			} else if (sub.GetInt("status", &value) == P_OK) {
				controller.fNumber = kNoSwitchValue;
				controller.fStatus = (uint8)value;
			} else {
				// Neither a controller number nor a status byte: nothing to send.
				continue;
			}
			// Preset to 1, which stands when the field is absent.
			int32 byteCount = 1;
			(void)sub.GetInt("numbytes", &byteCount);
			controller.fByteCount = (uint8)byteCount;
			int32 defaultValue = 0;
			(void)sub.GetInt("default", &defaultValue);
			controller.fDefault = (int16)defaultValue;
			fControllers.AddItem(new Controller(controller));
		}
		return kParseDrop;
	}

	char groupName[kControllerNameSize];
	if (reader->GetString("group", groupName) != P_OK)
		return kParseStop;
	const Group* group = nullptr;
	// Groups are matched by name and added only once, in contrast to sets, which are appended each
	// time they are read. The group stays in the list even if the articulation name below turns
	// out to be missing.
	for (int32 i = 0; i < fGroups.CountItems() && group == nullptr; i++) {
		const Group* candidate = (const Group*)fGroups.ItemAt(i);
		if (strcmp(candidate->fName, groupName) == 0)
			group = candidate;
	}
	if (group == nullptr) {
		Group* added = new Group();
		StrCopy(added->fName, groupName);
		added->fId = IdOf(groupName);
		fGroups.AddItem(added);
		group = added;
	}

	Articulation* articulation = new Articulation();
	articulation->fSetId = currentId;
	articulation->fGroupId = group->fId;
	if (reader->GetString("articulation", articulation->fName) != P_OK) {
		delete articulation;
		return kParseStop;
	}
	// All bits set marks every field as unused; the fields found below replace only their own
	// bits. Key 60, controller 7 and value 64 take the word from 0xFFFFFFFF through 0x3CFFFFFF to
	// 0x3CFF0740.
	articulation->fSwitch = kNoArticulationSwitch;
	char key[32];
	// Text that starts with a digit is a note number, so "200" becomes 127; anything else goes to
	// ParseNoteName. The cast to uint8 turns a result of -1 into 255, the unused value.
	if (reader->GetString("keyswitch", key) == P_OK) {
		// A number out of range saturates rather than overflows.
		int32 note = key[0] >= '0' && key[0] <= '9'
			? (int32)std::min(strtol(key, nullptr, 10), 127L)
			: ParseNoteName(key);
		articulation->fSwitch = (articulation->fSwitch & 0x00FFFFFF) | ((uint32)(uint8)note << 24);
	}
	int32 controller = 0;
	int32 value = 0;
	// Both fields must be present. With only one of them the lower half keeps its 0xFFFF and the
	// articulation has no controller.
	if (reader->GetInt("ctrl", &controller) == P_OK && reader->GetInt("ctrlval", &value) == P_OK) {
		articulation->fSwitch = (articulation->fSwitch & 0xFFFF0000)
			| ((uint32)(uint8)controller << 8) | (uint32)(uint8)value;
	}

	// From here the record holds the articulation, and DeletePayload frees it.
	record->fPayload = articulation;
	StrCopy(record->fName, articulation->fName);
	return kParseKeep;
}

void ArticulationDB::WriteRecord(DBRecord* record, RecordFile* writer)
{
	const Articulation* articulation = (const Articulation*)record->fPayload;
	if (articulation == nullptr)
		return;

	// The set and its controllers go out once, ahead of the first articulation, because
	// ParseRecord assigns each record to the set named last. The set name needs a record of its
	// own: ParseRecord returns as soon as it finds one and would not look at further fields.
	if ((fFlags & kDBHeaderWritten) == 0) {
		const ControllerSet* set = _SetById(articulation->fSetId);
		writer->AddString("controllerset", set != nullptr ? set->fName : kUnknown);
		writer->EndRecord();

		bool any = false;
		RecordFile sub;
		for (int32 i = 0; i < fControllers.CountItems(); i++) {
			const Controller* controller = (const Controller*)fControllers.ItemAt(i);
			if (controller->fSetId != articulation->fSetId)
				continue;
			sub.AddString("name", controller->fName);
			if (controller->fNumber < 128)
				sub.AddInt("num", controller->fNumber);
			else {
				sub.AddInt("status", controller->fStatus);
				sub.AddInt("numbytes", controller->fByteCount);
			}
			// Written unsigned: a default of -1 becomes 65535, and the cast to int16 on reading
			// makes it -1 again.
			sub.AddInt("default", (uint16)controller->fDefault);
			writer->AddSubRecord("controller", &sub);
			// The same sub-record serves every controller, so it is emptied to keep one
			// controller's fields out of the next.
			sub.Reset();
			any = true;
		}
		if (any)
			writer->EndRecord();
		SetFlag(kDBHeaderWritten, true);
	}

	const Group* group = _GroupById(articulation->fGroupId);
	writer->AddString("group", group != nullptr ? group->fName : kUnknown);
	writer->AddString("articulation", articulation->fName);
	uint8 key = SwitchKey(articulation->fSwitch);
	// An unused key holds 255 and is left out; reading a record without the field gives 255 again.
	// The controller below follows the same rule.
	if (key < 128) {
		char name[kNoteNameSize];
		writer->AddString("keyswitch", FormatNoteNameWithOctave(key, name));
	}
	uint8 controller = SwitchController(articulation->fSwitch);
	if (controller < 128) {
		writer->AddInt("ctrl", controller);
		writer->AddInt("ctrlval", (uint8)articulation->fSwitch);
	}
}

// A key switch by number is written as the note's name; a controller without its value is
// none and left out.
bool ArticulationDB::RewritesField(const char* key) const
{
	return strcmp(key, "keyswitch") == 0 || strcmp(key, "ctrl") == 0;
}

void ArticulationDB::WriteHeader(RecordFile* writer)
{
	writer->AddComment(" Controller and articulation definitions");
}

void ArticulationDB::DeletePayload(DBRecord* record)
{
	// The pointer is cleared so that a second call deletes null, which does nothing.
	delete (Articulation*)record->fPayload;
	record->fPayload = nullptr;
}

// #pragma mark - Getters

const ArticulationDB::ControllerSet* ArticulationDB::_SetById(int32 id) const
{
	// A set read more than once has several entries with the same id; the first one is returned,
	// and its name is the same.
	for (int32 i = 0; i < fSets.CountItems(); i++) {
		const ControllerSet* set = (const ControllerSet*)fSets.ItemAt(i);
		if (set->fId == id)
			return set;
	}
	return nullptr;
}

const ArticulationDB::Group* ArticulationDB::_GroupById(int32 id) const
{
	for (int32 i = 0; i < fGroups.CountItems(); i++) {
		const Group* group = (const Group*)fGroups.ItemAt(i);
		if (group->fId == id)
			return group;
	}
	return nullptr;
}

int32 ArticulationDB::GetControllerSet(int32 index, const char** name, int32* id) const
{
	// The index is passed on unchecked; a null item is taken as the not-found answer.
	const ControllerSet* set = (const ControllerSet*)fSets.ItemAt(index);
	if (set == nullptr)
		return 0;
	if (name != nullptr)
		*name = set->fName;
	if (id != nullptr)
		*id = set->fId;
	return 1;
}

int32 ArticulationDB::GetController(int32 index, int32 setId, const char** name, int32* number,
	int32* defaultValue, int32* status, int32* byteCount) const
{
	// Needed because the countdown below stops at any index not above 0, so a negative one would
	// return the first match.
	if (index < 0)
		return 0;
	for (int32 i = 0; i < fControllers.CountItems(); i++) {
		const Controller* controller = (const Controller*)fControllers.ItemAt(i);
		// The index is counted down only for controllers of the wanted set, as the set test comes
		// first. With index 1 the first match is skipped and lowers it to 0, and the second is
		// returned.
		if (controller->fSetId != setId || index-- > 0)
			continue;
		if (name != nullptr)
			*name = controller->fName;
		if (number != nullptr)
			*number = controller->fNumber;
		if (defaultValue != nullptr)
			*defaultValue = controller->fDefault;
		if (status != nullptr)
			*status = controller->fStatus;
		if (byteCount != nullptr)
			*byteCount = controller->fByteCount;
		return 1;
	}
	return 0;
}

int32 ArticulationDB::GetArticulationGroup(int32 index, int32 setId, const char** name,
	int32* groupId) const
{
	if (index < 0)
		return 0;
	int32 previous = 0;
	int32 seen = 0;
	for (int32 i = 0; i < CountRecords(); i++) {
		const Articulation* articulation = (const Articulation*)RecordAt(i)->fPayload;
		if (articulation == nullptr || articulation->fSetId != setId
			|| articulation->fGroupId == previous) {
			continue;
		}
		// Only the group just before is remembered, so a group that comes back later counts again:
		// articulations in groups A, A, B, A give index 0 = A, 1 = B, 2 = A. Records of other sets
		// in between do not start a new group.
		previous = articulation->fGroupId;
		if (seen++ != index)
			continue;
		const Group* group = _GroupById(previous);
		// A group id without an entry still counts as found: the name is the placeholder, the id
		// is the real one, and the result is 1.
		if (name != nullptr)
			*name = group != nullptr ? group->fName : kNotFound;
		if (groupId != nullptr)
			*groupId = previous;
		return 1;
	}
	return 0;
}

int32 ArticulationDB::GetArticulation(int32 index, int32 setId, int32 groupId, const char** name,
	int32* id, uint32* switchWord) const
{
	if (index < 0)
		return 0;
	for (int32 i = 0; i < CountRecords(); i++) {
		const Articulation* articulation = (const Articulation*)RecordAt(i)->fPayload;
		// As in GetController, the countdown comes last in the test, so only articulations
		// matching both set and group use up the index.
		if (articulation == nullptr || articulation->fSetId != setId
			|| articulation->fGroupId != groupId || index-- > 0) {
			continue;
		}
		if (name != nullptr)
			*name = articulation->fName;
		if (id != nullptr)
			*id = IdOf(articulation->fName);
		if (switchWord != nullptr)
			*switchWord = articulation->fSwitch;
		return 1;
	}
	return 0;
}

int32 ArticulationDB::FindGeneralMIDISet() const
{
	// Sets are tried in list order, so if both spellings exist the one read first wins.
	for (int32 i = 0; i < fSets.CountItems(); i++) {
		const ControllerSet* set = (const ControllerSet*)fSets.ItemAt(i);
		if (CompareNoCase(set->fName, "General MIDI") == 0
			|| CompareNoCase(set->fName, "GeneralMIDI") == 0) {
			return set->fId;
		}
	}
	return -1;
}
