// One row of the structure inspector's list: a structure unit's start, its name (with its length
// when asked for) and a line of the unit's own scale, tempo and signature.
#pragma once

#include "ui/containers/UIListItem.h"
#include "ui/core/UITheme.h"

class PText2;
class StructureUnit;

// The structure inspector's state names of its two display modes (StructureTimeFormat numbers;
// the length's may be -1, hidden).
extern const char* const kPositionModeState;  // "show_timecode"
extern const char* const kLengthModeState;    // "show_length"

// Drawn and sized on the window thread under the hierarchy lock; it reads the unit, the open
// composition's structure and tempo map without the song lock, and draws nothing for a unit that
// is no longer in the composition. The display modes come from its target, the structure
// inspector's context.
class UIStructureListItem : public UIListItem {
public:
	static constexpr uint32 kActiveViewColour = 0xFF59ADEA;
	static constexpr uint32 kActiveViewSelectedColour = 0xFF005C9E;

	// The unit is not owned.
	explicit UIStructureListItem(StructureUnit* unit);
	~UIStructureListItem() override;

	void Draw(PBitmap* bitmap) override;
	void CalcPreferredSize() override;

	StructureUnit* Unit() const { return fUnit; }
	// What the last drawing wrote (the annotation as sized, until a drawing rebuilds it).
	const char* NameText() const;
	const char* PositionText() const;
	const char* AnnotationText() const;
	float NameOffset() const { return fNameOffset; }
	float AnnotationOffset() const { return fAnnotationOffset; }

private:
	void _Modes(int32* position, int32* length) const;

	StructureUnit* fUnit;
	ColorCode fTextColour;
	ColorCode fSelectedTextColour;
	ColorCode fSelectionColour;
	PText2* fNameText;
	float fNameOffset;
	PText2* fAnnotationText;
	PText2* fPositionText;
	float fAnnotationOffset;
};

// The annotation of a unit's own values, parts joined by ", ": its scale's full name, its tempo
// ("%.0f BPM", "%.2f BPM" when not whole; "Host Tempo(...)" for -2 with the inherited tempo) and
// its beats per bar ("%d/X"; "Host Sig(%d/X)" for -2). Without hosts the first annotation reads
// only set values; the drawing's reads the hosts too.
void BuildUnitAnnotation(StructureUnit* unit, bool withHosts, char* out, size_t size);
