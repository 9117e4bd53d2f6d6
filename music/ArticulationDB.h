// The controller and articulation database: named controller sets from the "*.mvCTRL" files of
// the database folder, with per set its controllers and its grouped articulations.
#pragma once

#include "framework/PList.h"
#include "music/Database.h"

class PMenu;

constexpr int32 kControllerNameSize = 64;
// The switch word of an articulation without key switch and controller.
constexpr uint32 kNoArticulationSwitch = 0xFFFFFFFF;
// A switch word field (key, controller number) that is not used holds this.
constexpr uint8 kNoSwitchValue = 255;

// Records are the articulations (payload Articulation); the sets, controllers and groups are
// lists of their own that only grow while files are read.
class ArticulationDB : public Database {
public:
	struct Articulation {
		char fName[kControllerNameSize];
		int32 fSetId;
		int32 fGroupId;
		// Bits 24..31 key switch note, 8..15 controller number, 0..7 controller value.
		uint32 fSwitch;
	};

	explicit ArticulationDB(const char* folder);
	~ArticulationDB() override;

	int32 ParseRecord(DBRecord* record, RecordFile* reader) override;
	void WriteRecord(DBRecord* record, RecordFile* writer) override;
	void WriteHeader(RecordFile* writer) override;
	bool RewritesField(const char* key) const override;
	void DeletePayload(DBRecord* record) override;

	// Getters by index in list or record order; 1 when found, 0 when not (outs untouched).
	// Names point into the database, which keeps them as long as it lives.
	int32 GetControllerSet(int32 index, const char** name, int32* id) const;
	int32 CountControllerSets() const { return fSets.CountItems(); }
	// number is 255 for a controller defined by its status byte, status 255 for a control
	// change.
	int32 GetController(int32 index, int32 setId, const char** name, int32* number,
		int32* defaultValue, int32* status, int32* byteCount) const;
	// Groups as the set's articulations meet them in record order: each change of group id
	// starts one.
	int32 GetArticulationGroup(int32 index, int32 setId, const char** name, int32* groupId) const;
	int32 GetArticulation(int32 index, int32 setId, int32 groupId, const char** name, int32* id,
		uint32* switchWord) const;
	// The set named "General MIDI" or "GeneralMIDI" in any letter case; -1 when none.
	int32 FindGeneralMIDISet() const;

	// Empties the menu and fills it with "None" and one item per set, each carrying a message
	// of the what code with "controllerset" = the set id (0 for "None"); the current set is
	// marked.
	void BuildControllerSetMenu(PMenu* menu, uint32 what, int32 currentSetId) const;

private:
	struct ControllerSet;
	struct Controller;
	struct Group;

	const ControllerSet* _SetById(int32 id) const;
	const Group* _GroupById(int32 id) const;

	PList fSets;
	PList fControllers;
	PList fGroups;
	// The set that lines read next belong to; it carries over from file to file.
	char fCurrentSet[kControllerNameSize];
};

extern ArticulationDB* gArticulationDB;
