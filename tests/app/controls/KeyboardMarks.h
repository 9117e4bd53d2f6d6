// The notes a piano keyboard has marked, for the tests of the controls that show one.
#pragma once

#include <vector>

#include "app/controls/UIKeyboard.h"
#include "framework/PList.h"

// Ascending.
inline std::vector<int32> MarkedNotes(const UIKeyboard* keyboard)
{
	PList list;
	keyboard->CollectMarked(&list);
	std::vector<int32> notes;
	for (int32 i = 0; i < list.CountItems(); i++)
		notes.push_back((int32)(intptr_t)list.ItemAt(i));
	return notes;
}
