// The drag messages of the browser panels: a what code naming the kind of record and two
// pointers into the database, the record ("record") and its payload (the kind field). The
// message owns neither; a drop is meaningful only inside this process while the record lives.
#pragma once

#include "app/controls/DragCodes.h"
#include "framework/PTypes.h"

class PMessage;
class UIList;
class UIListItem;


// The kind field of each code ("chord", "scale", ...), or null for another code.
const char* DragKindField(uint32 what);

// The list's drag-message hooks: each empties the message, sets its code and appends "record"
// and the kind field of the row's record; a row without a record leaves the message empty.
void BuildChordDragMessage(UIList* list, UIListItem* row, PMessage* message);
void BuildScaleDragMessage(UIList* list, UIListItem* row, PMessage* message);
void BuildInstrumentDragMessage(UIList* list, UIListItem* row, PMessage* message);
void BuildProgressionDragMessage(UIList* list, UIListItem* row, PMessage* message);
void BuildPhraseDragMessage(UIList* list, UIListItem* row, PMessage* message);
void BuildVariationDragMessage(UIList* list, UIListItem* row, PMessage* message);
