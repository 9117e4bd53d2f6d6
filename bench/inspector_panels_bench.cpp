// Time of one rebuild of the phrase inspector's generator page for the largest built-in generator
// (of the note generators with each rhythm generator the user may pair them with, and of the
// rhythm generators alone, the page of most rows): the old page taken down, both panels built
// into a new column in a headless window and the page measured and laid out; beside it, the same
// rebuild with one paint of the window, measured in the same run. Target: the rebuild under
// 10 ms. --quick: a few rebuilds, judged on nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/inspectors/GeneratorPanels.h"
#include "app/inspectors/RetiredRows.h"
#include "framework/PList.h"
#include "generators/GeneratorServices.h"
#include "generators/PhraseDB.h"
#include "graphics/PNativeFont.h"
#include "music/DatabaseRegistry.h"
#include "phrases/Modificator.h"
#include "phrases/Phrase.h"
#include "phrases/PlacedPhrase.h"
#include "platform/PlatWindow.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIBackground.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "BenchSupport.h"

namespace {

constexpr double kTargetMilliseconds = 10.0;

using Clock = std::chrono::steady_clock;

int32 VisibleRows(const Modificator* modificator)
{
	int32 rows = 0;
	for (int32 i = 0; modificator != nullptr && i < modificator->fCount; i++) {
		const int32 kind = modificator->ParamDefinition(i).fKind;
		if ((modificator->fParams[i].fFlags & kParamHidden) == 0 && kind != kParamKindNone
			&& kind < kParamKindFunctionDisplay)
			rows++;
	}
	return rows;
}

int32 PageRows(const Phrase* phrase)
{
	const bool rhythm = (phrase->Flags() & kPhraseHasRhythmGenerator) != 0;
	return VisibleRows(phrase->GetGenerator())
		+ (rhythm ? VisibleRows(phrase->GetRhythmGenerator()) : 0);
}

// The page as the phrase inspector builds it.
UIElement* BuildPage(UIWindow* window, PlacedPhrase* placement)
{
	auto* page = new UIBackground(PRect(0, 0, 300, 600), "page", kColorBase, 0);
	page->SetLayoutMode(UI_LAYOUT_COLUMN);
	page->SetSpacing(6);
	BuildRhythmGeneratorParameterPanel(page, placement, nullptr, nullptr);
	BuildGeneratorParameterPanel(page, placement, nullptr, nullptr);
	window->RootElement()->AddChild(page);
	if (window->LockHierarchy()) {
		page->MoveTo(PPoint(10, 10), false);
		page->CalcSizeLimits(true);
		float w = 0, h = 0;
		page->GetPreferredSize(&w, &h);
		page->ResizeTo(300, h, false);
		page->Layout(300, h, true);
		window->UnlockHierarchy();
	}
	return page;
}

// Milliseconds per rebuild, the median of the rounds.
double RebuildMilliseconds(UIWindow* window, PlacedPhrase* placement, bool paint, int32 rounds)
{
	std::vector<double> times;
	UIElement* page = nullptr;
	for (int32 i = 0; i < rounds; i++) {
		if (!window->Lock())
			break;
		const auto start = Clock::now();
		if (page != nullptr)
			RetireElement(page);
		page = BuildPage(window, placement);
		window->Unlock();
		if (paint)
			window->UpdateNow();
		times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
	}
	if (page != nullptr && window->Lock()) {
		RetireElement(page);
		window->Unlock();
	}
	if (times.empty())
		return 0;
	std::sort(times.begin(), times.end());
	return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	PNativeFont::SetFaceFile("Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	InstallToolkitServices();
	UIControlsInit();
	UIPopupMenu::SetHeadless(true);
	InstallGeneratorServices();
	gRhythmGenerators = new PList;
	bench::TempFolder folder("inspector-panels");
	auto database = std::make_unique<PhraseDB>(folder.File("Phrases.mvPHRS").c_str());
	database->SetFlag(kDBNoAutoSave, true);

	// Every note generator with each rhythm generator the user may choose for it, and every
	// rhythm generator placed as a phrase of its own (its generator panel alone).
	std::vector<std::unique_ptr<Phrase>> pages;
	for (int32 i = 0; i < database->CountRecords(); i++) {
		const Phrase* phrase = database->PhraseAt(i);
		if (phrase == nullptr || phrase->GetGenerator() == nullptr)
			continue;
		for (int32 r = 0; r < database->CountRhythmGenerators(); r++) {
			const Phrase* rhythm = database->RhythmGeneratorAt(r);
			pages.push_back(std::make_unique<Phrase>());
			pages.back()->CopyFrom(*phrase);
			pages.back()->AdoptRhythmGenerator(new Modificator(*rhythm->GetGenerator()));
			pages.back()->AddFlags(kPhraseHasRhythmGenerator);
		}
	}
	for (int32 i = 0; i < database->CountRhythmGenerators(); i++) {
		pages.push_back(std::make_unique<Phrase>());
		pages.back()->CopyFrom(*database->RhythmGeneratorAt(i));
	}
	const Phrase* largest = nullptr;
	for (const auto& phrase : pages) {
		if (largest == nullptr || PageRows(phrase.get()) > PageRows(largest))
			largest = phrase.get();
	}
	if (largest == nullptr) {
		printf("no built-in generator found\n");
		return 1;
	}
	PlacedPhrase placement(largest);

	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	auto* window = new UIWindow(PRect(0, 0, 340, 700), "bench", "Generator page", 1, 0x33);
	window->Show();
	window->UpdateNow();
	const int32 rounds = bench::Pick(200, 5);
	const double rebuild = RebuildMilliseconds(window, &placement, false, rounds);
	const double painted = RebuildMilliseconds(window, &placement, true, rounds);
	const bool withRhythm = (largest->Flags() & kPhraseHasRhythmGenerator) != 0;
	printf("largest built-in generator page: \"%s\" with the rhythm generator \"%s\", %d rows; "
		   "median of %d rebuilds\n",
		largest->Name(), withRhythm ? largest->GetRhythmGenerator()->GetName() : "(none)",
		PageRows(largest), rounds);
	printf("%-44s %8.3f ms  (target < %.0f ms: %s)\n", "rebuild of the generator page", rebuild,
		kTargetMilliseconds, bench::Verdict(rebuild < kTargetMilliseconds));
	printf("%-44s %8.3f ms  (beside it, not judged)\n", "rebuild and one paint of the window",
		painted);
	ReleaseRetiredElements(window);
	window->Quit();
	database.reset();
	delete gRhythmGenerators;
	gRhythmGenerators = nullptr;
	return 0;
}
