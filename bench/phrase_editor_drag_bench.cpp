// Time from a pointer move during a note drag to the repainted frame: the piano roll of the
// phrase editor window (1920 x 1080, in a headless window) over a phrase of 10,000 notes, and a
// song lane over a track holding the same phrase. Each reading of the pointer starts the clock;
// the pause after the frame was composited and copied stops it. Targets: under 8 ms for the
// phrase editor with one note and with a tenth of the notes selected (the median), and for the
// song lane, where every step also commits the edit and regenerates the placement, under 8 ms
// at every step (the worst). --quick drags for fewer steps and judges nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/controls/MouseTracking.h"
#include "app/phraseeditor/PhraseEditorElement.h"
#include "composition/Composition.h"
#include "composition/StructureUnit.h"
#include "composition/Track.h"
#include "phrases/Phrase.h"
#include "phrases/PhraseEvent.h"
#include "phrases/PlacedPhrase.h"
#include "platform/PlatWindow.h"
#include "ui/core/UIWindow.h"

#include "BenchSupport.h"

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;
constexpr int32 kBeats = 256;
constexpr int32 kNotes = 10000;
constexpr double kTargetMilliseconds = 8.0;

using Clock = std::chrono::steady_clock;

// The pointer of a drag: right by a pixel at each reading, a row up every fourth; the time from
// each reading to the pause that follows its frame.
class TimedDrag : public TrackingInput {
public:
	TimedDrag(PPoint press, float rowHeight, int32 steps) :
		fPress(press),
		fRowHeight(rowHeight),
		fSteps(steps)
	{
		SetTrackingInput(this);
	}
	~TimedDrag() override { SetTrackingInput(nullptr); }

	void GetMouse(UIWindow*, PPoint* point, UIMouseButton* buttons) override
	{
		*buttons = fStep < fSteps ? UIMouseButton::kPrimary : UIMouseButton::kNone;
		*point = PPoint(fPress.x + (float)fStep, fPress.y - fRowHeight * (float)(fStep / 4));
		fStep++;
		fSeen = Clock::now();
	}
	UIModifier ModifierKeys() override { return UIModifier::kNone; }
	void Pause(UIWindow*, int32) override
	{
		// The first reading is the press point itself: nothing changes there.
		if (fStep > 1)
			fTimes.push_back(
				std::chrono::duration<double, std::milli>(Clock::now() - fSeen).count());
	}

	double Median()
	{
		if (fTimes.empty())
			return 0;
		std::sort(fTimes.begin(), fTimes.end());
		return fTimes[fTimes.size() / 2];
	}
	double Worst() const
	{
		return fTimes.empty() ? 0 : *std::max_element(fTimes.begin(), fTimes.end());
	}

private:
	PPoint fPress;
	float fRowHeight;
	int32 fSteps;
	int32 fStep = 0;
	Clock::time_point fSeen;
	std::vector<double> fTimes;
};

// Notes every 64 ticks over the whole view, keys over five octaves; every step-th selected.
void FillNotes(Phrase* phrase, int32 selectEvery)
{
	phrase->ReserveEvents(kNotes);
	uint32 seed = 12345;
	for (int32 i = 0; i < kNotes; i++) {
		seed = seed * 1103515245 + 12345;
		PhraseEvent note;
		note.fStart = (int32)((int64)i * (kBeats * 256 - 512) / kNotes);
		note.fLength = 64 + (int32)((seed >> 8) % 192);
		note.fIndex = (int8)(36 + (seed >> 16) % 60);
		note.fKey = note.fIndex;
		note.fFlags = kEventAbsoluteForm | kEventOffsetSemitones
			| (i % selectEvery == selectEvery / 2 ? kEventSelected : 0);
		note.fLevel = 1.0f;
		note.fLevelCode = -1 - (int8)((seed >> 20) % 3);
		phrase->AddEvent(note);
	}
}

// The first selected note's middle, where the drag presses.
PPoint PressPoint(PhraseEditorElement* element, PlacedPhrase* placement)
{
	const Phrase* copy = placement->GetEditCopy();
	for (int32 i = 0; i < copy->CountEvents(); i++) {
		if ((copy->Events()[i].fFlags & kEventSelected) == 0)
			continue;
		float l, t, r, b;
		element->NoteRect(placement, copy->Events()[i], &l, &t, &r, &b);
		return PPoint(std::floor((l + r) / 2), std::floor((t + b) / 2));
	}
	return PPoint(kWidth / 2, kHeight / 2);
}

struct Figures {
	double median;
	double worst;
};

Figures DragOnce(UIWindow* window, PhraseEditorElement* element, PlacedPhrase* placement,
	int32 steps)
{
	Figures figures{0, 0};
	if (!window->Lock())
		return figures;
	const PPoint press = PressPoint(element, placement);
	TimedDrag drag(press, element->Zoom(), steps);
	(void)element->DragMoveNotes(press, element->GetEditMode() == kPEModePhraseEditor);
	window->Unlock();
	figures.median = drag.Median();
	figures.worst = drag.Worst();
	return figures;
}

// The phrase editor is judged on its median step, the song lane on its worst.
void Report(const char* name, Figures figures, bool worstJudged)
{
	if (!worstJudged) {
		printf("%-46s %7.2f ms median, %7.2f ms worst  (target: median < %.0f ms: %s)\n", name,
			figures.median, figures.worst, kTargetMilliseconds,
			bench::Verdict(figures.median < kTargetMilliseconds));
	} else
		printf("%-46s %7.2f ms median, %7.2f ms worst  (target: worst < %.0f ms: %s)\n", name,
			figures.median, figures.worst, kTargetMilliseconds,
			bench::Verdict(figures.worst < kTargetMilliseconds));
}

// Shows the element over the whole window, drags once and reports; the element goes again.
void Measure(UIWindow* window, PhraseEditorElement* element, PlacedPhrase* placement, int32 steps,
	const char* name, bool worstJudged)
{
	window->RootElement()->AddChild(element);
	if (window->LockHierarchy()) {
		element->MoveTo(PPoint(0, 0), false);
		element->ResizeTo(kWidth, kHeight, false);
		element->UpdateNoteRange();
		window->UnlockHierarchy();
	}
	window->InvalidateRect(element->Frame(), UIInvalidate::kNow, element);
	Report(name, DragOnce(window, element, placement, steps), worstJudged);
	window->RootElement()->RemoveChild(element);
	delete element;
}

// The phrase editor window's piano roll over its own phrase.
void PhraseEditorCase(UIWindow* window, int32 selectEvery, int32 steps, const char* name)
{
	Phrase phrase;
	phrase.SetLength(kBeats * 256);
	auto placement = std::make_unique<PlacedPhrase>(&phrase);
	FillNotes(placement->GetEditCopy(), selectEvery);
	auto* element = new PhraseEditorElement(kPEOptionsPhraseEditorWindow, kPEModePhraseEditor);
	element->ConfigureForHost(kPEHostPhraseEditorWindow);
	element->SetMaxZoom(16);
	element->SetMaxBeatWidth(200);
	element->SetTimeRange(0, kBeats * 256);
	element->AddPhrase(placement.get());
	Measure(window, element, placement.get(), steps, name, false);
}

// A song lane over a track holding the phrase: every step commits the edit and regenerates.
void SongLaneCase(UIWindow* window, int32 selectEvery, int32 steps, const char* name)
{
	Composition composition;
	StructureUnit* root = composition.RootUnit();
	StructureUnit* verse = new StructureUnit;
	verse->SetName("Verse1");
	root->AppendChild(verse);
	StructureUnit* line = new StructureUnit;
	line->SetName("Line1");
	line->fLength = kBeats * 256 + 4096;
	verse->AppendChild(line);
	composition.InvalidateStructure();
	composition.UpdateStructure();
	Track* track = new Track(-1, nullptr, &composition, false);
	if (composition.AppendTrack(track) != 0)
		return;
	Phrase phrase;
	phrase.SetLength(kBeats * 256);
	FillNotes(&phrase, selectEvery);
	PlacedPhrase* placement = new PlacedPhrase(&phrase);
	if (track->AddPhrase(placement, 0) == 0) {
		delete placement;
		return;
	}
	track->GeneratePhrases(0, kTrackRangeEnd);
	auto* element = new PhraseEditorElement(kPEOptionsSongLane, kPEModeSongNotes);
	element->ConfigureForHost(kPEHostSongLane);
	element->SetTimeRange(0, kBeats * 256);
	element->SetBeatWidth(kWidth / kBeats);
	element->SetHeight(kHeight);
	element->AddTrack(track);
	Measure(window, element, placement, steps, name, true);
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	const int32 steps = bench::Pick(60, 9);
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	auto* window = new UIWindow(PRect(0, 0, kWidth, kHeight), "dragbench", "Drag", 1, 0x33);
	if (window->InitCheck() != P_OK) {
		printf("no window\n");
		return 1;
	}
	window->Show();
	printf("pointer move to repainted frame, %d notes, %d x %d:\n", kNotes, kWidth, kHeight);
	PhraseEditorCase(window, kNotes, steps, "phrase editor, 1 note dragged");
	PhraseEditorCase(window, 10, steps, "phrase editor, 1,000 notes dragged");
	SongLaneCase(window, kNotes, steps, "song lane, 1 note dragged");
	SongLaneCase(window, 10, steps, "song lane, 1,000 notes dragged");
	window->Quit();
	return 0;
}
