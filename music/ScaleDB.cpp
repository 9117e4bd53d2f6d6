// The scale database: the "DB\Scales.mvSCAL" record format and the scale finders.
#include "ScaleDB.h"

#include <cstring>

#include "framework/PList.h"
#include "framework/PStringUtils.h"
#include "music/AttributeList.h"
#include "music/Chord.h"
#include "music/ChordProgression.h"
#include "music/RecordFile.h"
#include "music/Scale.h"

ScaleDB* gScaleDB = nullptr;

namespace {

constexpr uint32 kScaleDBFlags = 0x2070;
constexpr int64 kNoScore = (int64)1 << 52;

bool IsSpecialScale(const Scale* scale)
{
	return strcmp(scale->fName, "None") == 0 || strcmp(scale->fName, "Chromatic") == 0;
}

// Appends a copy of scale on every root 0..11 on which it holds the chord.
void AppendRootsWithChord(const Scale& scale, const Chord& chord, PList* out)
{
	for (int32 root = 0; root < 12; root++) {
		Scale candidate(scale);
		candidate.SetRoot(root);
		if (candidate.ContainsChord(chord))
			out->AddItem(new Scale(candidate));
	}
}

void DeleteScales(PList* list)
{
	for (int32 i = 0; i < list->CountItems(); i++)
		delete (Scale*)list->ItemAt(i);
	list->MakeEmpty();
}

}  // namespace

ScaleDB::ScaleDB(const char* path) : Database(path, kScaleDBFlags)
{
	InitAndLoad();
}

ScaleDB::~ScaleDB()
{
	Close();
}

// #pragma mark - Record format

int32 ScaleDB::ParseRecord(DBRecord* record, RecordFile* reader)
{
	Database::ParseRecord(record, reader);

	Scale* scale = new Scale();
	if (reader->GetString("name", scale->fName) != P_OK) {
		delete scale;
		return kParseFailed;
	}

	int16 intervals[kScaleMaxIntervals];
	int32 count = 0;
	int32 value = 0;
	if (reader->FindKey("notes") != nullptr) {
		while (count < kScaleMaxIntervals && reader->GetInt("notes", &value, count) == P_OK) {
			intervals[count] = (int16)value;
			count++;
		}
	} else {
		// Running sums of the steps from 0; the sum that reaches the octave is not a note, and
		// neither is the last sum of a list that never reaches it. Wide, so that no step a file
		// holds can wrap it.
		int64 sum = 0;
		intervals[0] = 0;
		while (reader->GetInt("intervals", &value, count) == P_OK) {
			sum += value;
			count++;
			if (count >= kScaleMaxIntervals || sum >= 12)
				break;
			intervals[count] = (int16)sum;
		}
	}
	scale->SetIntervals(count, intervals);

	record->fPayload = scale;
	StrCopy(record->fName, scale->fName);
	return kParseKeep;
}

void ScaleDB::WriteRecord(DBRecord* record, RecordFile* writer)
{
	const Scale* scale = (const Scale*)record->fPayload;
	if (scale != nullptr) {
		writer->AddString("name", scale->fName);
		for (int32 i = 0; i < scale->fCount && i < kScaleMaxIntervals; i++)
			writer->AddInt("notes", scale->fIntervals[i]);
	}
	if (record->fTags != nullptr) {
		record->fTags->Remove("name");
		record->fTags->Remove("notes");
		record->fTags->Remove("intervals");
	}
	Database::WriteRecord(record, writer);
}

// A step list is read into notes and written as them.
bool ScaleDB::RewritesField(const char* key) const
{
	return strcmp(key, "intervals") == 0;
}

void ScaleDB::WriteHeader(RecordFile* writer)
{
	writer->AddComment("Scale Database");
	writer->AddComment(
		"format: name=<scale name>; [notes=<list of notes 0..11]|[intervals=<list of intervals>]");
}

void ScaleDB::DeletePayload(DBRecord* record)
{
	delete (Scale*)record->fPayload;
	record->fPayload = nullptr;
}

// #pragma mark - Lookups

status_t ScaleDB::GetScaleByName(const char* name, Scale* out) const
{
	if (name == nullptr)
		return P_ERROR;
	DBRecord* record = FindRecordByName(name);
	if (record == nullptr && strcmp(name, "None") == 0)
		record = FindRecordByName("Chromatic");
	if (record == nullptr || record->fPayload == nullptr)
		return P_ERROR;
	if (out != nullptr)
		*out = *(const Scale*)record->fPayload;
	return P_OK;
}

Scale* ScaleDB::ScaleAt(int32 index) const
{
	DBRecord* record = RecordAt(index);
	return record != nullptr ? (Scale*)record->fPayload : nullptr;
}

DBRecord* ScaleDB::AddScale(const Scale& scale, const char* group)
{
	if (scale.fCount < 2)
		return nullptr;

	Scale* copy = new Scale(scale);
	if (copy->fName[0] == '\0')
		copy->SetName("New Scale");
	return AddPayloadRecord(copy->fName, copy, group);
}

// #pragma mark - Finders

void ScaleDB::FindBestScale(const int64* histogram, Scale* out, const int32* rootPreference) const
{
	if (histogram == nullptr)
		return;

	int64 bestScore = kNoScore;
	Scale best;
	bool found = false;
	for (int32 index = 0; index < CountRecords(); index++) {
		const Scale* scale = ScaleAt(index);
		if (scale == nullptr || IsSpecialScale(scale) || scale->fCount != 7)
			continue;
		for (int32 root = 0; root < 12; root++) {
			Scale candidate(*scale);
			candidate.SetRoot(root);
			int64 score = 0;
			for (int32 pc = 0; pc < 12; pc++) {
				if (!candidate.Contains(pc))
					score += histogram[pc];
			}
			// The lowest score wins. The root preference only decides between equal scores
			// (a strictly preferred root replaces the best); without one the last of them
			// wins. The first candidate always replaces the empty scale.
			bool better = !found || score < bestScore;
			if (found && score == bestScore) {
				better = rootPreference == nullptr
					|| rootPreference[root] > rootPreference[best.GetRoot() % 12];
			}
			if (!better)
				continue;
			found = true;
			bestScore = score;
			best = candidate;
		}
	}
	if (out != nullptr)
		*out = best;
}

void ScaleDB::ListScalesWithChord(const Chord& chord, PList* out, bool majorAndMinorOnly,
	bool noneWhenEmpty) const
{
	if (out == nullptr)
		return;

	int32 before = out->CountItems();
	if (majorAndMinorOnly) {
		Scale scale;
		if (GetScaleByName("Major", &scale) == P_OK)
			AppendRootsWithChord(scale, chord, out);
		if (GetScaleByName("Minor", &scale) == P_OK)
			AppendRootsWithChord(scale, chord, out);
	} else {
		for (int32 index = 0; index < CountRecords(); index++) {
			const Scale* scale = ScaleAt(index);
			if (scale != nullptr && !IsSpecialScale(scale))
				AppendRootsWithChord(*scale, chord, out);
		}
	}
	if (out->CountItems() == before && noneWhenEmpty)
		_AppendNoneScale(out);
}

void ScaleDB::ListScalesWithChords(const ChordProgression* progression, PList* out,
	bool majorAndMinorOnly, bool noneWhenEmpty) const
{
	if (out == nullptr || progression == nullptr || progression->CountChords() == 0)
		return;

	// The candidates are collected apart, so that scales already in the caller's list stay.
	PList found;
	ListScalesWithChord(*progression->ChordAt(0), &found, majorAndMinorOnly, false);
	for (int32 c = 1; c < progression->CountChords() && !found.IsEmpty(); c++) {
		PList next;
		ListScalesWithChord(*progression->ChordAt(c), &next, majorAndMinorOnly, false);
		for (int32 i = found.CountItems() - 1; i >= 0; i--) {
			Scale* scale = (Scale*)found.ItemAt(i);
			bool kept = false;
			for (int32 j = 0; j < next.CountItems() && !kept; j++) {
				const Scale* other = (const Scale*)next.ItemAt(j);
				kept = strcmp(scale->fName, other->fName) == 0 && scale->fRoot == other->fRoot;
			}
			if (!kept) {
				found.RemoveItemAt(i);
				delete scale;
			}
		}
		DeleteScales(&next);
	}

	for (int32 i = 0; i < found.CountItems(); i++)
		out->AddItem(found.ItemAt(i));
	if (found.IsEmpty() && noneWhenEmpty)
		_AppendNoneScale(out);
}

void ScaleDB::_AppendNoneScale(PList* out) const
{
	Scale scale;
	if (GetScaleByName("None", &scale) == P_OK)
		out->AddItem(new Scale(scale));
}
