// The phrase browser's view over 10,000 records, grouped and sorted as the phrase panel shows
// them: the time from a keystroke in the tag filter to the panel drawn again (the list filled
// anew, laid out and painted), for each letter of a word typed and deleted, beside the 16 ms
// target; the worst keystroke is the one that brings every record back. --quick: 2,000 records,
// judged on nothing.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/PContext.h"
#include "framework/PStringUtils.h"
#include "graphics/PBitmap.h"
#include "graphics/PNativeFont.h"
#include "music/AttributeList.h"
#include "music/Database.h"
#include "platform/PlatWindowHeadless.h"
#include "ui/containers/UIList.h"
#include "ui/controls/UIPopupMenu.h"
#include "ui/core/UIToolkitServices.h"
#include "ui/core/UIWindow.h"

#include "BenchSupport.h"
#include "DatabaseView.h"

namespace {

constexpr double kTargetMs = 16.0;
constexpr float kWidth = 170;
constexpr float kHeight = 1000;

// Record i takes style i % 8 and mood (i / 8) % 5, so the pairs repeat after 40 records.
const char* const kStyles[] = {"ballad", "rock", "pop", "funk", "latin", "swing", "waltz", "blues"};
const char* const kMoods[] = {"calm", "dark", "bright", "sad", "tense"};

// Records like the phrase database's: a name, a group of twenty, a style and a mood.
class BenchDB : public Database {
public:
	explicit BenchDB(const std::string& path) : Database(path.c_str(), 0x20 | kDBNoAutoSave)
	{
		// Called from this constructor's body, where virtual calls already reach the ParseRecord
		// below; from the base constructor they would reach only the base's version.
		InitAndLoad();
	}
	~BenchDB() override { Close(); }
	int32 ParseRecord(DBRecord* record, RecordFile* reader) override
	{
		const int32 result = Database::ParseRecord(record, reader);
		// The base has parsed the record by now. A record without tags keeps the name it had, and
		// its group path is still updated.
		if (record->fTags != nullptr)
			record->fTags->GetString("name", record->fName);
		UpdateGroupPath(record);
		return result;
	}
};

std::string WriteRecords(const bench::TempFolder& folder, int32 count)
{
	const std::string path = folder.File("Phrases.txt");
	FILE* file = fopen(path.c_str(), "w");
	if (file == nullptr)
		return path;
	fputs("#Phrases\n", file);
	for (int32 i = 0; i < count; i++) {
		// 7919 shares no factor with 10,000 or 2,000, so each name number comes once but out of
		// order, which leaves the sort real work: with 10,000 records, i = 1 gives 07919 and i = 2
		// gives 05838. Every eighth record is a ballad, 1,250 of 10,000, and these fall only in
		// groups 00, 04, 08, 12 and 16.
		fprintf(file, "name=\"Phrase %05d\"; group=\"Group %02d\"; style=%s; mood=%s;\n",
			(i * 7919) % count, i % 20, kStyles[i % 8], kMoods[(i / 8) % 5]);
	}
	fclose(file);
	return path;
}

// Takes a copy, so the caller's times keep their order. An even count gives the upper of the two
// middle values: 60 times give the 31st smallest.
double Median(std::vector<double> values)
{
	std::sort(values.begin(), values.end());
	return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
	(void)bench::TakeQuick(&argc, argv);
	PNativeFont::SetFaceFile("Segoe UI", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	PNativeFont::SetFaceFile("Tahoma", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	InstallToolkitServices();
	(void)UIControlsInit();
	// Chosen before the window is made, so that the run needs no screen.
	PlatWindowSetBackend(kPlatWindowHeadless, nullptr);
	const int32 records = bench::Pick(10000, 2000);
	// Declared before the database and so destroyed after it: the database closes while the folder
	// object still exists.
	bench::TempFolder folder("phrase-browser");
	BenchDB database(WriteRecords(folder, records));

	UIWindow* window =
		new UIWindow(PRect(0, 0, kWidth, kHeight), "bench", "Browser bench", 1, 0x33);
	window->Show();
	Context owner(nullptr, "PhraseDB", false);
	UIElement* container =
		new UIElement(PRect(0, 0, kWidth, kHeight), "root", 0, 60, 500, 1, 4096, 1, 0.5f);
	UIElement* header = new UIElement(UI_LAYOUT_ROW, nullptr, 0, 0);
	header->AddChildren(new UIElement(PRect(0, 0, 20, 20), "close", 0, 20, 20, 20, 20, -2, 0),
		new UIElement(PRect(0, 0, 20, 20), "title", 0, 1, 4096, 1, 4096, -2, 0.5f),
		new UIElement(PRect(0, 0, 32, 20), "options", 0, 32, 32, 20, 20, -2, 0));
	container->AddChild(header);
	DatabaseView* view = CreateDatabaseView(&database, kViewReportSelected, window, container,
		&owner, kWidth, 0, 0, FourCC('P', 'h', '!', '!'), "group", "name", nullptr, nullptr);
	(void)window->LockHierarchy();
	window->RootElement()->AddChild(container);
	container->MoveTo(PPoint(0, 0), false);
	container->ResizeTo(kWidth, kHeight, false);
	container->CalcSizeLimits(true);
	container->Layout(kWidth, kHeight, false);
	window->UnlockHierarchy();

	std::vector<uint32> pixels((size_t)kWidth * (size_t)kHeight, 0);
	PBitmap target(PRect(0, 0, kWidth, kHeight), 4, pixels.data());
	// One keystroke: the filter changes, the list is filled anew and the panel drawn.
	auto keystroke = [&](const std::string& filter) {
		// The clock starts before the locks are taken and is read after they are released, so both
		// count towards the keystroke.
		const double start = bench::Seconds();
		(void)window->Lock();
		// An empty filter has to switch the mode off too, as this is the step that brings every
		// record back.
		view->filterMode = filter.empty() ? kFilterNone : kFilterHasTag;
		StrCopy(view->filterText, filter.c_str());
		FillRecordList(view);
		(void)window->LockHierarchy();
		// The refill may have changed what the list needs, so the limits are worked out again
		// before the layout uses them.
		container->CalcSizeLimits(true);
		container->Layout(kWidth, kHeight, false);
		window->DrawTree(container, PRect(0, 0, kWidth, kHeight), &target);
		window->UnlockHierarchy();
		window->Unlock();
		return (bench::Seconds() - start) * 1000.0;
	};

	const std::string word = "style=ballad";
	std::vector<std::string> typed;
	// "style=" has six letters, so typing starts at "style=b", the first filter with a letter of
	// the value.
	for (size_t length = 7; length <= word.size(); length++)
		typed.push_back(word.substr(0, length));
	for (size_t length = word.size() - 1; length >= 7; length--)
		typed.push_back(word.substr(0, length));
	// Six filters typed, five deleted and this empty one make 12 keystrokes a round, 60 in the
	// five full rounds. Later rounds therefore start from the full list.
	typed.push_back("");
	const int32 rounds = bench::Pick(5, 1);
	std::vector<double> all, everything;
	double worst = 0;
	int32 shownAll = 0, shownWord = 0;
	for (int32 round = 0; round < rounds; round++) {
		for (const std::string& filter : typed) {
			const double ms = keystroke(filter);
			all.push_back(ms);
			worst = std::max(worst, ms);
			if (filter.empty()) {
				// These times are in the overall figures as well; the separate list gives the full
				// refill a median of its own.
				everything.push_back(ms);
				shownAll = view->recordList->CountItems();
			} else if (filter == word)
				shownWord = view->recordList->CountItems();
		}
	}
	printf("phrase browser over %d records (grouped by \"group\", sorted by name), %d keystrokes "
		   "typing and deleting \"%s\":\n",
		records, (int32)all.size(), word.c_str());
	printf("  keystroke to drawn panel, median   %8.3f ms   target < %.0f ms: %s\n", Median(all),
		kTargetMs, bench::Verdict(Median(all) < kTargetMs));
	printf("  keystroke to drawn panel, worst    %8.3f ms   target < %.0f ms: %s\n", worst,
		kTargetMs, bench::Verdict(worst < kTargetMs));
	printf("  the keystroke that shows every record (%d rows)   %8.3f ms median\n", shownAll,
		Median(everything));
	printf("  rows with \"%s\": %d\n", word.c_str(), shownWord);

	// The view goes first, while the container, window, owner and database it was made with still
	// exist.
	DestroyDatabaseView(view);
	(void)window->LockHierarchy();
	// Detached before it is deleted, so that the window's root is not left holding a deleted
	// child.
	window->RootElement()->RemoveChild(container);
	window->UnlockHierarchy();
	delete container;
	window->Quit();
	return 0;
}
